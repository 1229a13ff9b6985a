// Statement files of the kit's product data.
#include "tools/mkkit/kittext.h"

namespace mkkit {

// Breaks statement text into lines and words in one pass and supplies the small checks applied to
// such words. ParseStatements empties its output, counts lines from 1 and stores the number in
// each Statement, from which Where builds the prefix of a message. ParseCount and ValidLevel judge
// single words. LevelDirectory only swaps dots for underscores and checks nothing itself.
bool ParseStatements(std::string_view text, std::string_view fileName, std::vector<Statement>& out,
                     std::string& error) {
    out.clear();
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        Statement s;
        s.line = lineNo;
        std::string word;
        bool inWord = false, quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\r') continue;
            if (quoted) {
                if (c == '"') quoted = false;
                else word += c;
                continue;
            }
            if (c == '"') {
                quoted = true;
                // Set by the quote itself, so that "" yields an empty word, and a"b c"d joins into
                // the one word ab cd.
                inWord = true;
            } else if (c == ' ' || c == '\t') {
                if (inWord) s.words.push_back(std::move(word));
                word.clear();
                inWord = false;
            } else if (c == '#' && !inWord) {
                // Inside a word, as in A#1, the sign is an ordinary character.
                break;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (quoted) {
            error = std::string(fileName) + ":" + std::to_string(lineNo) + ": unclosed quote";
            return false;
        }
        if (inWord) s.words.push_back(std::move(word));
        if (!s.words.empty()) out.push_back(std::move(s));
        if (end == text.size()) break;
    }
    return true;
}

std::string Where(std::string_view fileName, const Statement& s) {
    return std::string(fileName) + ":" + std::to_string(s.line) + ": ";
}

std::optional<std::uint64_t> ParseCount(std::string_view word) {
    // Ten digits reach at most 9999999999, far inside 64 bits, so the sum below cannot overflow.
    if (word.empty() || word.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

bool ValidLevel(std::string_view level) {
    std::size_t dot = level.find('.');
    if (dot == std::string_view::npos) return false;
    auto digits = [](std::string_view s) {
        if (s.empty() || s.size() > 3) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    // Only the first dot splits, so 2.4.5 fails on its second part, 4.5.
    return digits(level.substr(0, dot)) && digits(level.substr(dot + 1));
}

std::string LevelDirectory(std::string_view level) {
    std::string d(level);
    for (char& c : d)
        if (c == '.') c = '_';
    return d;
}

}  // namespace mkkit
