// Executable headers for the kit's module files (kernels, drivers, libraries, tools).
//
// A file made here reads like a VYR executable to anything that walks its headers:
//
//   0x0000  old header: "MZ", the usual fields, and at 0x3C the offset of the new header (0x80)
//   0x0040  a short stub text
//   0x0080  new header: "LX" (32-bit linear; the non-resident names table offset at +0x88)
//           or "NE" (16-bit; the table offset at +0x2C); 196 bytes or more
//   0x0200  non-resident names table: length byte, the description, ordinal 0, a zero byte
//           (absent when the description is empty: the table offset is then 0)
//   after   the body: "Internal revision MAJOR.MINOR.0" when a revision is given, the
//           caller's body bytes, zero padding up to the minimum size (1024 or more)
//
// All numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mkkit {

enum class NewHeader { Linear32, Segmented16 };

inline constexpr std::uint32_t kNewHeaderOffset = 0x80;
inline constexpr std::uint32_t kNamesTableOffset = 0x200;
inline constexpr std::size_t kMinExecutableSize = 1024;
inline constexpr std::size_t kMaxDescription = 255;

struct ExeImage {
    NewHeader header = NewHeader::Linear32;
    std::string description;   // the module description; "" writes no names table
    std::string revision;      // "2.45" writes "Internal revision 2.45.0"; "" writes none
    std::string body;          // further bytes behind the table and the revision text
    std::size_t minSize = kMinExecutableSize;
};

// Builds the bytes of the file into `out`. Answers false with `error` set when the
// description is longer than 255 characters or holds a NUL.
bool BuildExecutable(const ExeImage& image, std::string& out, std::string& error);

// Where the caller's body starts in the file BuildExecutable makes of `image`: behind the
// headers, the names table and the revision text.
std::size_t ExecutableBodyOffset(const ExeImage& image);

// The revision text written into a file for `revision`: "Internal revision 2.45.0".
std::string RevisionText(std::string_view revision);

// Reads back what BuildExecutable wrote, walking the headers the way a level check does:
// answers true with the description (possibly empty when the table offset is 0) and which new
// header the file has; false when the bytes are no such executable.
bool ReadDescription(std::string_view bytes, std::string& description, NewHeader& header);

}  // namespace mkkit
