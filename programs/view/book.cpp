// The book model: books on the shelf, contents, links, search and history.
#include "programs/view/book.h"

#include <cctype>
#include <cstring>

#include "platform/help/library.h"
#include "platform/help/links.h"

namespace view {

namespace {

// Keeps the opened books as one flat list of topics and answers questions about it by topic index.
// AddBook turns a library's panels, or a whole text file after cleaning, into topics marked with
// their book's index; contents, links, search and layout then read that list. Books are appended,
// so adding one leaves earlier indexes valid. History stores the same indexes on a back and a
// forward stack, with kNoTopic standing for none.
constexpr char kLibraryMagic[] = "BRVHLP1";

std::string BaseName(const std::string& path) {
    // The colon counts as a separator too, so "C:README.TXT" gives "README.TXT".
    const std::size_t slash = path.find_last_of("\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Length of the valid UTF-8 sequence at s[i] (not a control character), 0 when there is none.
std::size_t Utf8At(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
    // The lead byte tells the length. A stray continuation byte, or one of 0xF8 and above, gives
    // 0.
    std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    char32_t cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 would decode to 0, below the two-byte minimum of 0x80),
    // surrogates, values past the Unicode range and the control characters 0x80 to 0x9F.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0)) return 0;
    return len;
}

// A plain text file as the viewer shows it: line ends as '\n' (CR LF and CR alike), tabs to
// the next multiple of eight columns, every other control character and every byte that is not
// UTF-8 shown as '?'.
std::string CleanText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out.push_back('\n');
            column = 0;
            i += c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (c == '\t') {
            // Writes at least one blank: a tab at column 3 gives five, up to column 8, and one at
            // column 8 gives a full eight.
            do {
                out.push_back(' ');
            } while (++column % 8 != 0);
            ++i;
            continue;
        }
        std::size_t len = Utf8At(bytes, i);
        if (len == 0) {
            out.push_back('?');
            // Only one byte is skipped, so reading resumes at the very next byte and a broken
            // sequence shows one '?' for each bad byte.
            len = 1;
        } else {
            out.append(bytes.substr(i, len));
        }
        ++column;
        i += len;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// Bytes with the high bit set count as letters, so a word does not seem to start after an accented
// letter in UTF-8.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80); }

// Whether `text` holds `word` (lower case) at the start of a word, ignoring case.
bool HoldsWord(std::string_view text, std::string_view word) {
    if (word.empty() || text.size() < word.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        // Skips places inside a word: "art" is found in "artist" but not in "start". A search text
        // that begins with punctuation may match anywhere.
        if (i > 0 && IsWordChar(text[i - 1]) && IsWordChar(word[0])) continue;
        std::size_t k = 0;
        while (k < word.size() && Lower(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

}  // namespace

// Books that start with the magic are read as libraries, the rest as plain text. The shelf changes
// only after everything has succeeded, so a failed call leaves it as it was and explains itself in
// `error`.
bool Shelf::AddBook(const std::string& file, std::string_view bytes, std::string& error) {
    BookInfo info;
    info.file = file;
    std::vector<Topic> topics;
    const std::size_t book = books_.size();
    if (bytes.substr(0, std::strlen(kLibraryMagic)) == kLibraryMagic) {
        help::Library lib;
        std::string why;
        if (!help::ReadLibrary(bytes, lib, why)) {
            error = file + " is not a valid book: " + why;
            return false;
        }
        // Copied before the loop below moves the titles out of the panels.
        info.title = lib.panels.front().title;
        for (help::Panel& p : lib.panels)
            topics.push_back(Topic{book, p.number, std::move(p.title), std::move(p.text), false});
    } else {
        // A NUL byte is taken as the sign of a binary file.
        if (bytes.find('\0') != std::string_view::npos) {
            error = file + " is neither a book nor a text file";
            return false;
        }
        info.plain = true;
        info.title = BaseName(file);
        topics.push_back(Topic{book, 1, info.title, CleanText(bytes), true});
    }
    books_.push_back(std::move(info));
    for (Topic& t : topics) topics_.push_back(std::move(t));
    return true;
}

std::string Shelf::Title() const {
    if (books_.empty()) return "";
    std::string t = books_.front().title;
    if (books_.size() == 2) t += " and 1 more book";
    if (books_.size() > 2) t += " and " + std::to_string(books_.size() - 1) + " more books";
    return t;
}

std::vector<ContentsEntry> Shelf::Contents() const {
    std::vector<ContentsEntry> out;
    out.reserve(topics_.size());
    for (std::size_t i = 0; i < topics_.size(); ++i) {
        const Topic& t = topics_[i];
        // Panels whose number is a multiple of 100 stand at the outer level: 200 is at level 0,
        // 215 at level 1.
        out.push_back(ContentsEntry{i, t.plain || t.panel % 100 == 0 ? 0 : 1});
    }
    return out;
}

std::size_t Shelf::FindPanel(std::size_t from, std::uint32_t panel) const {
    if (from >= topics_.size()) return kNoTopic;
    // The search stays within the book of `from`, because two books may use the same panel number.
    const std::size_t book = topics_[from].book;
    for (std::size_t i = 0; i < topics_.size(); ++i)
        if (topics_[i].book == book && topics_[i].panel == panel && !topics_[i].plain) return i;
    return kNoTopic;
}

// The words are matched as one phrase, with inner blanks kept, and have to stand together on one
// line. They are lowered here because HoldsWord lowers only the text it searches.
std::vector<std::size_t> Shelf::Search(std::string_view words) const {
    while (!words.empty() && words.front() == ' ') words.remove_prefix(1);
    while (!words.empty() && words.back() == ' ') words.remove_suffix(1);
    std::string word;
    for (char c : words) word.push_back(Lower(c));
    std::vector<std::size_t> hits;
    if (word.empty()) return hits;
    for (std::size_t i = 0; i < topics_.size(); ++i) {
        const Topic& t = topics_[i];
        bool found = HoldsWord(t.title, word);
        std::size_t pos = 0;
        // With <=, an empty text still gets one round; after the last line pos is one past the
        // size, which ends the loop.
        while (!found && pos <= t.text.size()) {
            std::size_t nl = t.text.find('\n', pos);
            if (nl == std::string::npos) nl = t.text.size();
            std::string_view line = std::string_view(t.text).substr(pos, nl - pos);
            found = t.plain ? HoldsWord(line, word) : HoldsWord(help::ShownText(line), word);
            pos = nl + 1;
        }
        if (found) hits.push_back(i);
    }
    return hits;
}

help::LaidOutPanel Shelf::Layout(std::size_t topic, int width) const {
    if (topic >= topics_.size()) return {};
    const Topic& t = topics_[topic];
    if (!t.plain) return help::LayoutPanel(t.text, width);
    // Plain text keeps its lines as they stand; only those too wide are wrapped at blanks.
    help::LaidOutPanel out;
    std::size_t pos = 0;
    while (pos <= t.text.size()) {
        std::size_t nl = t.text.find('\n', pos);
        if (nl == std::string::npos) nl = t.text.size();
        std::string_view line = std::string_view(t.text).substr(pos, nl - pos);
        pos = nl + 1;
        // Measured in characters, not bytes, so a line with accented letters is not wrapped too
        // early.
        if (static_cast<int>(help::TextChars(line)) <= width) {
            out.lines.push_back(help::LaidOutLine{std::string(line), {}});
            continue;
        }
        // A leading blank keeps the layout from reading "|" or "- " at its start.
        help::LaidOutPanel wrapped = help::LayoutPanel(" " + std::string(line), width, false);
        for (help::LaidOutLine& l : wrapped.lines) out.lines.push_back(std::move(l));
    }
    return out;
}

void History::Visit(std::size_t topic) {
    // Visiting the current topic again adds no step to go back over.
    if (topic == current_) return;
    if (current_ != kNoTopic) back_.push_back(current_);
    // A new visit drops the way forward: after topics 1, 2, 3 and one step back, visiting 5 leaves
    // 1 and 2 behind it and nothing ahead.
    forward_.clear();
    current_ = topic;
}

std::size_t History::Back() {
    if (back_.empty()) return kNoTopic;
    // The topic being left goes onto the other stack, so Forward can undo this step. With nothing
    // to go back to, the current topic stays and kNoTopic is returned.
    forward_.push_back(current_);
    current_ = back_.back();
    back_.pop_back();
    return current_;
}

std::size_t History::Forward() {
    if (forward_.empty()) return kNoTopic;
    back_.push_back(current_);
    current_ = forward_.back();
    forward_.pop_back();
    return current_;
}

}  // namespace view
