// The unpack utility's output as the installer reads it: bytes into lines (a carriage return
// ends a line, a line feed is skipped), and each line's meaning by its first characters.
#pragma once
#include <cstdint>

// Lines are collected in buffers of this size; longer lines are cut to LineSize - 1 bytes.
inline constexpr int UnpackLineSize = 260;

enum class UnpackLine {
    Progress,      // "-" first: the utility is writing the file named in it
    End,           // a blank first: the run is over
    Information,   // ":" second: nothing to show
    Error,         // anything else: three letters and a four-digit system message number
};

// Classifies a line (NUL-terminated), testing "-", then a leading blank, then ":" second.
UnpackLine ClassifyUnpackLine(const char* line);

// The error number of an error line: characters 4 to 7 read as a decimal number (leading
// blanks and a sign allowed, digits up to the first other character); 0 when none.
std::uint16_t UnpackErrorNumber(const char* line);

// The full path a progress line names: from the character before its first ":" to its end;
// nullptr when the line has no ":" behind its first character.
const char* ProgressFilePath(const char* line);
// The file name of a progress line (the text after its last backslash), upper-cased in place;
// nullptr when the line has no backslash.
char* ProgressFileName(char* line);

// Collects bytes into lines.
struct UnpackLineReader {
    char line[UnpackLineSize] = {};
    int length = 0;
    // Takes one byte; answers true when it ended a line, which is then in `line`. The next
    // byte starts a new line.
    bool Take(char byte);
};
