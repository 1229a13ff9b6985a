// The help library: source parser, compiled-file writer and reader.
#include "platform/help/library.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

#include "platform/help/links.h"

namespace help {

namespace {

// Converts help panels between a hand-written source, panels in memory and a checksummed binary
// file. CompileLibrary chains ParseLibrarySource and WriteLibrary, while ReadLibrary turns the
// bytes back into panels under the same limits and CheckText rules as the parser. Both the parser
// and the reader leave the panels in ascending order, which the binary search in Find needs. They
// clear the output first and again on failure, so a caller gets a complete library or an empty
// one. WriteLibrary emits the entry fields in sequence and ReadLibrary fetches them by fixed
// offsets, so the two must change together.
constexpr char kMagic[8] = {'B', 'R', 'V', 'H', 'L', 'P', '1', '\0'};
constexpr std::size_t kHeader = 16;
// Two 16-bit and three 32-bit fields: 2 + 2 + 4 + 4 + 4 bytes.
constexpr std::size_t kEntry = 16;

// Checks UTF-8 and counts the characters. Control characters are refused, except '\n' when
// `newlines` is set. Answers false on a fault.
bool CheckText(std::string_view s, bool newlines, std::size_t& chars) {
    chars = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // This must precede the loop below, which reads the continuation bytes without a bounds
        // check of its own.
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 80, for example, decode to 0, which is below the two-byte minimum of 0x80,
        // and are refused.
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            if (!(newlines && cp == '\n')) return false;
        }
        i += len;
        ++chars;
    }
    return true;
}

// Shifts put the low byte first whatever the byte order of the host. Bits above the sixteenth are
// dropped, so the caller must pass a value that fits.
void Put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// There is no bounds check here: the caller must know that two bytes exist at `at`. The cast to
// unsigned char keeps bytes of 0x80 and above from being sign-extended.
std::uint32_t Get16(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
std::uint32_t Get32(std::string_view b, std::size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

std::uint32_t Crc(std::string_view b) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; a library is far below that.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size()));
    return static_cast<std::uint32_t>(crc);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Turns tabs into blanks up to the next multiple of eight columns (for '|' lines).
std::string ExpandTabs(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\t') {
            // The first blank is added unconditionally, so a tab that already stands at a multiple
            // of eight still moves on by eight.
            out.push_back(' ');
            while (out.size() % 8 != 0) out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Collapses runs of blanks and tabs into single blanks (for paragraph text).
std::string Collapse(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        // A blank is written only once a further character follows and something precedes it, so
        // leading and trailing runs vanish: "  a \t b " becomes "a b".
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

}  // namespace

// The panels must be sorted by number. The answer points into the vector, so it lasts only until
// the panels are changed, and is null when the number is missing.
const Panel* Library::Find(std::uint32_t number) const {
    auto it = std::lower_bound(panels.begin(), panels.end(), number,
                               [](const Panel& p, std::uint32_t n) { return p.number < n; });
    return it != panels.end() && it->number == number ? &*it : nullptr;
}

bool ParseLibrarySource(std::string_view source, Library& out, std::string& error,
                        std::string_view sourceName) {
    out.panels.clear();
    const std::string name = sourceName.empty() ? std::string("help source") : std::string(sourceName);
    std::size_t lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNo) + ": " + what;
        out.panels.clear();
        return false;
    };

    std::map<std::uint32_t, std::size_t> seen;   // number -> line of its ".panel"
    std::vector<std::pair<std::uint32_t, std::size_t>> links;   // target, line of the link
    std::vector<TextRun> runs;
    std::vector<std::string> lines;               // the current panel's lines
    enum class Block { None, Para, Item, Verbatim } block = Block::None;
    bool pendingBreak = false;
    bool inPanel = false;
    std::size_t panelLine = 0;

    auto finishPanel = [&]() -> bool {
        if (!inPanel) return true;
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) text.push_back('\n');
            text += lines[i];
        }
        if (text.empty()) {
            lineNo = panelLine;
            return fail("panel " + std::to_string(out.panels.back().number) + " has no text");
        }
        if (text.size() > kMaxPanelText) {
            lineNo = panelLine;
            return fail("panel " + std::to_string(out.panels.back().number) + " has more than " +
                        std::to_string(kMaxPanelText) + " bytes of text");
        }
        out.panels.back().text = std::move(text);
        lines.clear();
        return true;
    };

    std::size_t pos = 0;
    while (pos < source.size()) {
        std::size_t nl = source.find('\n', pos);
        std::string_view line = source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? source.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::size_t chars;
        // Tabs are allowed in the source; every other control character is a fault.
        std::string noTabs(line);
        std::replace(noTabs.begin(), noTabs.end(), '\t', ' ');
        if (!CheckText(noTabs, false, chars)) return fail("not valid UTF-8 text, or a control character");

        if (!line.empty() && line[0] == '#') continue;

        if (!line.empty() && line[0] == '.') {
            std::string_view rest = line.substr(1);
            std::size_t sp = rest.find_first_of(" \t");
            std::string_view word = rest.substr(0, sp);
            if (word != "panel") return fail("unknown directive \"." + std::string(word) + "\"");
            rest = sp == std::string_view::npos ? std::string_view() : Trim(rest.substr(sp));
            std::size_t numEnd = rest.find_first_of(" \t");
            std::string_view num = rest.substr(0, numEnd);
            std::uint32_t number = 0;
            auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), number);
            if (num.empty() || ec != std::errc() || p != num.data() + num.size())
                return fail("\".panel\" needs a panel number");
            if (number < 1 || number > kMaxPanelNumber)
                return fail("panel number " + std::string(num) + " is outside 1 to " +
                            std::to_string(kMaxPanelNumber));
            std::string_view title = numEnd == std::string_view::npos ? std::string_view() : Trim(rest.substr(numEnd));
            std::string collapsed = Collapse(title);
            if (collapsed.empty()) return fail("panel " + std::to_string(number) + " has no title");
            CheckText(collapsed, false, chars);
            if (chars > kMaxTitle)
                return fail("the title of panel " + std::to_string(number) + " is longer than " +
                            std::to_string(kMaxTitle) + " characters");
            if (auto it = seen.find(number); it != seen.end())
                return fail("panel " + std::to_string(number) + " is defined twice (first on line " +
                            std::to_string(it->second) + ")");
            std::size_t here = lineNo;
            if (!finishPanel()) return false;
            if (out.panels.size() >= kMaxPanels) {
                lineNo = here;
                return fail("more than " + std::to_string(kMaxPanels) + " panels");
            }
            seen[number] = here;
            out.panels.push_back(Panel{number, collapsed, {}});
            inPanel = true;
            panelLine = here;
            block = Block::None;
            pendingBreak = false;
            continue;
        }

        std::string_view trimmed = Trim(line);
        if (trimmed.empty()) {
            if (block != Block::None) pendingBreak = true;
            block = Block::None;
            continue;
        }
        if (!inPanel) return fail("text before the first \".panel\"");
        // Links end on the line they start on, so each is checked here and its target once
        // every panel is known.
        std::string why;
        if (!SplitLinks(line, runs, &why)) return fail(why);
        for (const TextRun& r : runs)
            if (r.link) links.emplace_back(r.link, lineNo);

        auto startLine = [&](std::string text) {
            if (pendingBreak && !lines.empty()) lines.emplace_back();
            pendingBreak = false;
            lines.push_back(std::move(text));
        };
        bool indented = line[0] == ' ' || line[0] == '\t';
        if (line[0] == '|') {
            std::string v = ExpandTabs(line.substr(1));
            while (!v.empty() && v.back() == ' ') v.pop_back();
            startLine("|" + v);
            block = Block::Verbatim;
        } else if (!indented && (line == "-" || line.substr(0, 2) == "- " || line.substr(0, 2) == "-\t")) {
            startLine("- " + Collapse(line.substr(1)));
            block = Block::Item;
        } else if (block == Block::Para || (block == Block::Item && indented)) {
            lines.back() += ' ';
            lines.back() += Collapse(trimmed);
        } else {
            startLine(Collapse(trimmed));
            block = Block::Para;
        }
    }
    if (!finishPanel()) return false;
    if (out.panels.empty()) {
        lineNo = 0;
        return fail("no panels");
    }
    for (const auto& [target, line] : links) {
        if (seen.count(target)) continue;
        lineNo = line;
        return fail("a link to panel " + std::to_string(target) + ", which is not in the library");
    }
    std::sort(out.panels.begin(), out.panels.end(),
              [](const Panel& a, const Panel& b) { return a.number < b.number; });
    return true;
}

std::string WriteLibrary(const Library& library) {
    std::string body;
    std::string entries;
    // The entry table's size follows from the panel count, so final offsets are known before any
    // text is placed. With two panels the data starts at 16 + 32 = 48; a 4-byte title then puts
    // the first text at 52.
    const std::size_t dataStart = kHeader + kEntry * library.panels.size();
    for (const Panel& p : library.panels) {
        std::uint32_t titleAt = static_cast<std::uint32_t>(dataStart + body.size());
        body += p.title;
        std::uint32_t textAt = static_cast<std::uint32_t>(dataStart + body.size());
        body += p.text;
        Put16(entries, p.number);
        Put16(entries, static_cast<std::uint32_t>(p.title.size()));
        Put32(entries, titleAt);
        Put32(entries, textAt);
        Put32(entries, static_cast<std::uint32_t>(p.text.size()));
    }
    std::string tail = entries + body;
    // The explicit length keeps the closing zero byte of the magic, which construction from a
    // plain C string would drop.
    std::string out(kMagic, sizeof kMagic);
    Put32(out, static_cast<std::uint32_t>(library.panels.size()));
    Put32(out, Crc(tail));
    out += tail;
    return out;
}

std::string CompileLibrary(std::string_view source, std::string* error, std::string_view sourceName) {
    Library lib;
    std::string err;
    if (!ParseLibrarySource(source, lib, err, sourceName)) {
        if (error) *error = err;
        return {};
    }
    std::string bytes = WriteLibrary(lib);
    // ReadLibrary refuses files above the same limit, so an oversized result is reported here
    // instead of at loading.
    if (bytes.size() > kMaxLibrary) {
        if (error) *error = "the compiled library would be larger than " + std::to_string(kMaxLibrary) + " bytes";
        return {};
    }
    if (error) error->clear();
    return bytes;
}

bool ReadLibrary(std::string_view bytes, Library& out, std::string& error) {
    out.panels.clear();
    auto fail = [&](std::string what) {
        error = std::move(what);
        out.panels.clear();
        return false;
    };
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a help library");
    if (bytes.size() > kMaxLibrary) return fail("the help library is too large");
    std::uint32_t count = Get32(bytes, 8);
    if (count == 0 || count > kMaxPanels) return fail("the help library has a bad panel count");
    const std::size_t dataStart = kHeader + kEntry * static_cast<std::size_t>(count);
    if (bytes.size() < dataStart) return fail("the help library is cut short");
    if (Get32(bytes, 12) != Crc(bytes.substr(kHeader))) return fail("the help library is damaged (checksum)");

    // The checksum does not cover the count, so the entries must also lay the data out exactly
    // as the writer does: each title, then its text, one after the other from the end of the
    // entries to the end of the file. A changed count, or an entry pointing at data that is
    // not its own, then fails here as a changed byte of the data fails the checksum.
    out.panels.reserve(count);
    std::size_t next = dataStart;
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t e = kHeader + kEntry * i;
        std::uint32_t number = Get16(bytes, e);
        std::uint32_t titleLen = Get16(bytes, e + 2);
        std::uint32_t titleAt = Get32(bytes, e + 4);
        std::uint32_t textAt = Get32(bytes, e + 8);
        std::uint32_t textLen = Get32(bytes, e + 12);
        std::string where = "panel entry " + std::to_string(i + 1);
        if (number < 1 || number > kMaxPanelNumber) return fail(where + " has a bad panel number");
        if (number <= last) return fail(where + ": panel numbers out of order or repeated");
        last = number;
        // Offsets are checked in 64 bits so that no sum can wrap.
        auto inside = [&](std::uint64_t at, std::uint64_t len) {
            return at >= dataStart && at <= bytes.size() && len <= bytes.size() - at;
        };
        if (titleLen == 0 || !inside(titleAt, titleLen)) return fail(where + " has a bad title");
        if (textLen == 0 || textLen > kMaxPanelText || !inside(textAt, textLen))
            return fail(where + " has a bad text");
        if (titleAt != next || textAt != static_cast<std::uint64_t>(titleAt) + titleLen)
            return fail("the help library is damaged (" + where + " does not match the panel count and data)");
        next = static_cast<std::size_t>(textAt) + textLen;
        Panel p;
        p.number = number;
        p.title.assign(bytes.substr(titleAt, titleLen));
        p.text.assign(bytes.substr(textAt, textLen));
        std::size_t chars;
        if (!CheckText(p.title, false, chars) || chars > kMaxTitle) return fail(where + " has a bad title");
        if (!CheckText(p.text, true, chars)) return fail(where + " has a bad text");
        out.panels.push_back(std::move(p));
    }
    if (next != bytes.size()) return fail("the help library is damaged (data beyond its panels)");
    return true;
}

}  // namespace help
