/*
 * Picks one blank-separated number out of a short text and turns it into a 16-bit diskette count,
 * with 1 standing in for whatever cannot be used.
 */
#include "install/diskcount.h"

#include <cctype>

std::int64_t DiskNumField(const char* text, int length, int field) {
    if (text == nullptr || length <= 0 || field < 1) return 0;
    int at = 0;
    // Field n begins behind the (n - 1)th blank.
    for (int f = 1; f < field; ++f) {
        while (at < length && text[at] != ' ') ++at;
        if (at >= length) return 0;
        ++at;
    }
    // A field ends at the very next blank, so two blanks in a row enclose an empty field, which
    // reads as 0.
    int end = at;
    while (end < length && text[end] != ' ') ++end;
    int p = at;
    while (p < end && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < end && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    std::int64_t value = 0;
    for (; p < end && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        // Stopping here keeps the 64-bit value from overflowing on a long run of digits.
        if (value > 0xFFFFFFFFll) break;   // far past 16 bits already
    }
    return negative ? -value : value;
}

std::uint16_t DiskCountFromText(const char* text, int length, std::uint8_t mediaType) {
    if (mediaType != 0 && mediaType != 1) return 1;
    const std::int64_t count = DiskNumField(text, length, mediaType == 1 ? 1 : 2);
    if (count < 1 || count > 0xFFFF) return 1;
    return static_cast<std::uint16_t>(count);
}
