// The number of diskettes of the kit, from the text of DISK.NUM on diskette 1: decimal numbers
// separated by single blanks, the first for diskettes smaller than 1,457,664 bytes, the second
// for 1,457,664-byte diskettes.
#pragma once
#include <cstdint>

// Only the first 16 bytes of DISK.NUM are read.
inline constexpr int DiskNumBytes = 16;

// Field `field` (1 or 2) of `text` (`length` bytes, no NUL needed) read as a decimal number:
// leading white space skipped, an optional sign, the digits up to the first other character;
// no digits give 0. A field that is missing gives 0. The value is not cut to 16 bits.
std::int64_t DiskNumField(const char* text, int length, int field);

// The diskette count for a source medium of type `mediaType` (0: 1,457,664 bytes, 1: smaller,
// anything else: 1). A count of 0, or one that does not fit 16 bits (negative or above
// 65,535), gives 1: the set then consists of the diskette in the drive.
std::uint16_t DiskCountFromText(const char* text, int length, std::uint8_t mediaType);
