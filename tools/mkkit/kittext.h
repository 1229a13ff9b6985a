// The statement files of the kit's product data (kit/*/KIT.txt): one statement a line, words
// separated by blanks or tabs, a text with blanks in double quotes (backslashes are ordinary
// characters, for VYR paths), "#" outside quotes starting a comment.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mkkit {

struct Statement {
    int line = 0;
    std::vector<std::string> words;   // words[0] is the keyword
};

// Splits `text` into statements. Answers false with `error` = "FILE:LINE: what is wrong" for
// an unclosed quote.
bool ParseStatements(std::string_view text, std::string_view fileName, std::vector<Statement>& out,
                     std::string& error);

// "FILE:LINE: " for messages about a statement.
std::string Where(std::string_view fileName, const Statement& s);

// A decimal count of at most 10 digits ("1457664"); nullopt when `word` is none.
std::optional<std::uint64_t> ParseCount(std::string_view word);

// A kernel level "MAJOR.MINOR" of one to three digits each ("2.45"); false when it is none.
bool ValidLevel(std::string_view level);

// "2.45" -> "2_45": the name of a level's subdirectory in a directory source.
std::string LevelDirectory(std::string_view level);

}  // namespace mkkit
