/*
 * Collects output bytes into NUL-terminated lines, then tells a finished line's kind and picks the
 * error number, path or file name out of it.
 */
#include "install/transfer/unpackline.h"

#include <cctype>
#include <cstring>

UnpackLine ClassifyUnpackLine(const char* line) {
    if (line[0] == '-') return UnpackLine::Progress;
    if (line[0] == ' ') return UnpackLine::End;
    if (line[0] != 0 && line[1] == ':') return UnpackLine::Information;
    return UnpackLine::Error;
}

std::uint16_t UnpackErrorNumber(const char* line) {
    char digits[5] = {};
    const std::size_t length = std::strlen(line);
    // "ABC0032" gives "0032" and so 32; the fifth byte of `digits` stays 0 and ends the text.
    if (length > 3) std::strncpy(digits, line + 3, 4);
    const char* p = digits;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    unsigned value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
    return static_cast<std::uint16_t>(negative ? 0u - value : value);
}

const char* ProgressFilePath(const char* line) {
    const char* colon = std::strchr(line, ':');
    // A colon in first place has no character before it to step back to.
    if (colon == nullptr || colon == line) return nullptr;
    return colon - 1;
}

char* ProgressFileName(char* line) {
    char* slash = std::strrchr(line, '\\');
    if (slash == nullptr) return nullptr;
    for (char* p = slash + 1; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return slash + 1;
}

bool UnpackLineReader::Take(char byte) {
    if (byte == '\n') return false;
    if (byte == '\r') {
        // The text stays readable only until the next stored byte overwrites its start.
        line[length] = 0;
        length = 0;
        return true;
    }
    // The last byte is kept free for the NUL.
    if (length < UnpackLineSize - 1) line[length++] = byte;
    return false;
}
