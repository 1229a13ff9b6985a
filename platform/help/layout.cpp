// Word wrapping of panel text.
#include "platform/help/layout.h"

namespace help {

namespace {

// Breaks panel text into display lines, measuring in UTF-8 characters. LayoutPanelText splits the
// text at newlines and chooses a treatment by how a line begins; paragraphs and list items go
// through Wrap, which appends finished lines to the shared output vector. A byte that is not a
// continuation byte (10xxxxxx) counts as the start of a character, so cuts fall between
// characters.
bool IsLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The byte length of the first `chars` characters of s.
std::size_t BytesOf(std::string_view s, std::size_t chars) {
    std::size_t i = 0, n = 0;
    while (i < s.size()) {
        if (IsLead(s[i])) {
            // Stopping at the next lead byte keeps the continuation bytes of the last wanted
            // character: for "éa" and one character the answer is 2.
            if (n == chars) break;
            ++n;
        }
        ++i;
    }
    return i;
}

void Wrap(std::string_view text, std::size_t width, std::string_view firstPrefix,
          std::string_view nextPrefix, std::vector<std::string>& out) {
    std::string line(firstPrefix);
    std::size_t lineChars = TextChars(firstPrefix);
    const std::size_t startSize = out.size();
    bool lineHasWord = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        pos = end;
        std::size_t wc = TextChars(word);
        if (lineHasWord && lineChars + 1 + wc > width) {
            out.push_back(std::move(line));
            line.assign(nextPrefix);
            lineChars = TextChars(nextPrefix);
            lineHasWord = false;
        }
        if (lineHasWord) {
            line.push_back(' ');
            ++lineChars;
        }
        // A word wider than the room left on an empty line is cut into pieces.
        while (lineChars + wc > width && width > lineChars) {
            // At width 10 a 20-character word in a list item comes out as pieces of 8, 8 and 4,
            // since both prefixes take 2.
            std::size_t room = width - lineChars;
            std::size_t cut = BytesOf(word, room);
            line.append(word.substr(0, cut));
            out.push_back(std::move(line));
            line.assign(nextPrefix);
            lineChars = TextChars(nextPrefix);
            word.remove_prefix(cut);
            wc -= room;
        }
        line.append(word);
        lineChars += wc;
        lineHasWord = wc > 0 || lineHasWord;
    }
    // Text without a word still gives one line holding the prefix.
    if (lineHasWord || out.size() == startSize) out.push_back(std::move(line));
}

}  // namespace

std::size_t TextChars(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if (IsLead(c)) ++n;
    return n;
}

std::vector<std::string> LayoutPanelText(std::string_view text, int width) {
    // A negative width would convert to a huge one. The minimum also leaves room beside the
    // two-character list prefix, which the cutting loop in Wrap needs to advance.
    const std::size_t w = static_cast<std::size_t>(width < 4 ? 4 : width);
    std::vector<std::string> out;
    std::size_t pos = 0;
    // The end position is visited too, so a final newline gives a last empty line and empty text
    // gives one.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (line.empty()) {
            out.emplace_back();
        } else if (line[0] == '|') {
            line.remove_prefix(1);
            out.emplace_back(line.substr(0, BytesOf(line, w)));
        } else if (line.substr(0, 2) == "- ") {
            Wrap(line.substr(2), w, "- ", "  ", out);
        } else {
            Wrap(line, w, "", "", out);
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return out;
}

}  // namespace help
