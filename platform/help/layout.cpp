// Word wrapping of panel text, with the links it holds.
#include "platform/help/layout.h"

#include "platform/help/links.h"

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

// A line of panel text with its links taken out: the shown text and, for every byte of it,
// the index of the link it belongs to (-1 for plain text).
struct Flat {
    std::string text;
    std::vector<int> linkOf;
};

Flat Flatten(std::string_view line, bool links, std::vector<std::uint32_t>& targets) {
    Flat f;
    if (!links) {
        f.text.assign(line);
        f.linkOf.assign(line.size(), -1);
        return f;
    }
    std::vector<TextRun> runs;
    SplitLinks(line, runs);
    for (const TextRun& r : runs) {
        int index = -1;
        if (r.link) {
            index = static_cast<int>(targets.size());
            targets.push_back(r.link);
        }
        f.text.append(r.text);
        f.linkOf.insert(f.linkOf.end(), r.text.size(), index);
    }
    return f;
}

// Builds the output lines, keeping for each character the link it shows.
class LineBuilder {
public:
    explicit LineBuilder(std::vector<LaidOutLine>& out) : out_(out) {}
    void Start(std::string_view prefix) {
        line_.assign(prefix);
        cols_.assign(TextChars(prefix), -1);
    }
    // Appends bytes [from, from + n) of the flat text.
    void Append(const Flat& f, std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n; ++i)
            if (IsLead(f.text[i])) cols_.push_back(f.linkOf[i]);
        line_.append(f.text, from, n);
    }
    // A blank between words; part of a link when both neighbours are of the same one.
    void Blank(int link) {
        line_.push_back(' ');
        cols_.push_back(link);
    }
    std::size_t Chars() const { return cols_.size(); }
    int LastLink() const { return cols_.empty() ? -1 : cols_.back(); }
    void Finish() {
        LaidOutLine l;
        l.text = std::move(line_);
        for (int c = 0; c < static_cast<int>(cols_.size()); ++c) {
            const int link = cols_[static_cast<std::size_t>(c)];
            if (link < 0) continue;
            if (!l.links.empty() && l.links.back().link == static_cast<std::size_t>(link) &&
                l.links.back().column + l.links.back().chars == c)
                ++l.links.back().chars;
            else
                l.links.push_back(LinkSpan{c, 1, static_cast<std::size_t>(link)});
        }
        out_.push_back(std::move(l));
        line_.clear();
        cols_.clear();
    }

private:
    std::vector<LaidOutLine>& out_;
    std::string line_;
    std::vector<int> cols_;
};

void Wrap(const Flat& f, std::size_t width, std::string_view firstPrefix, std::string_view nextPrefix,
          std::vector<LaidOutLine>& out) {
    LineBuilder line(out);
    line.Start(firstPrefix);
    const std::size_t startSize = out.size();
    bool lineHasWord = false;
    const std::string_view text = f.text;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        std::size_t from = pos, len = end - pos;
        const int wordLink = f.linkOf[from];
        pos = end;
        std::size_t wc = TextChars(text.substr(from, len));
        if (lineHasWord && line.Chars() + 1 + wc > width) {
            line.Finish();
            line.Start(nextPrefix);
            lineHasWord = false;
        }
        if (lineHasWord) line.Blank(line.LastLink() == wordLink ? wordLink : -1);
        // A word wider than the room left on an empty line is cut into pieces.
        while (line.Chars() + wc > width && width > line.Chars()) {
            std::size_t room = width - line.Chars();
            std::size_t cut = BytesOf(text.substr(from, len), room);
            line.Append(f, from, cut);
            line.Finish();
            line.Start(nextPrefix);
            from += cut;
            len -= cut;
            wc -= room;
        }
        line.Append(f, from, len);
        lineHasWord = wc > 0 || lineHasWord;
    }
    if (lineHasWord || out.size() == startSize) line.Finish();
}

}  // namespace

std::size_t TextChars(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if (IsLead(c)) ++n;
    return n;
}

LaidOutPanel LayoutPanel(std::string_view text, int width, bool links) {
    const std::size_t w = static_cast<std::size_t>(width < 4 ? 4 : width);
    LaidOutPanel out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (line.empty()) {
            out.lines.emplace_back();
        } else if (line[0] == '|') {
            Flat f = Flatten(line.substr(1), links, out.links);
            const std::size_t cut = BytesOf(f.text, w);
            f.text.resize(cut);
            f.linkOf.resize(cut);
            LineBuilder b(out.lines);
            b.Start("");
            b.Append(f, 0, cut);
            b.Finish();
        } else if (line.substr(0, 2) == "- ") {
            Wrap(Flatten(line.substr(2), links, out.links), w, "- ", "  ", out.lines);
        } else {
            Wrap(Flatten(line, links, out.links), w, "", "", out.lines);
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return out;
}

std::string SpanText(const LaidOutLine& line, const LinkSpan& span) {
    std::string out;
    int at = -1;
    for (char c : line.text) {
        if (IsLead(c)) ++at;
        if (at >= span.column && at < span.column + span.chars) out.push_back(c);
    }
    return out;
}

int LineOfLink(const LaidOutPanel& panel, std::size_t link) {
    for (std::size_t i = 0; i < panel.lines.size(); ++i)
        for (const LinkSpan& s : panel.lines[i].links)
            if (s.link == link) return static_cast<int>(i);
    return 0;
}

std::vector<std::string> LayoutPanelText(std::string_view text, int width) {
    LaidOutPanel p = LayoutPanel(text, width);
    std::vector<std::string> out;
    out.reserve(p.lines.size());
    for (LaidOutLine& l : p.lines) out.push_back(std::move(l.text));
    return out;
}

}  // namespace help
