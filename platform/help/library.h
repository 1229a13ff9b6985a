// The help library: a compiled file of numbered panels, and the text source it is made from.
//
// Source (UTF-8 text, edited by hand; the kit's is kit/help/BKINSTAL.txt):
//
//   # A line that starts with '#' is a comment.
//   .panel 2100 Brenvik Installation
//   A paragraph runs over as many lines as it likes; the lines are joined
//   with single blanks and wrapped to the help window when shown.
//
//   A blank line starts a new paragraph.
//   - A line that starts with "- " is a list item of its own.
//     Lines indented under it continue the item.
//   |Lines that start with '|' are shown as they stand (after the '|'),
//   |for tables of keys.
//   A link to another panel is written [[2110|shown text]] inside any text line (links.h).
//
// Every panel starts with ".panel NUMBER TITLE"; numbers are 1 to 65279 (the help manager keeps
// the numbers above for its own panels) and unique; the title is one line of 1 to 120
// characters. Text before the first ".panel" other than comments and blank lines is an error, as
// is a malformed link or a link to a panel the library lacks.
//
// Compiled file, all numbers little-endian:
//
//   offset 0   8 bytes  magic "BRVHLP1\0"
//   offset 8   u32      number of panels N (1 to 4096)
//   offset 12  u32      CRC-32 (zlib) of every byte from offset 16 to the end
//   offset 16  N entries of 16 bytes, sorted by panel number:
//              u16 number, u16 title length, u32 title offset, u32 text offset, u32 text length
//   then       the titles and texts the entries point at (offsets from the start of the file)
//
// A panel's text is a sequence of lines separated by '\n': a paragraph per line (wrapped when
// shown), "- " lines as list items, lines starting with '|' kept as they stand, and empty lines
// between paragraphs. The reader checks the magic, the count, the checksum, every offset and
// length against the file, that the titles and texts follow the entries in their order with
// no gap and fill the file (the checksum leaves out the count, this catches a changed one),
// the order and uniqueness of the numbers, and that titles and texts are valid UTF-8 without
// control characters other than '\n' in texts. So a file that reads is exactly the file the
// writer makes of what was read.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace help {

inline constexpr std::uint32_t kMaxPanelNumber = 65279;
inline constexpr std::uint32_t kMaxPanels = 4096;
inline constexpr std::uint32_t kMaxTitle = 120;            // characters
inline constexpr std::uint32_t kMaxPanelText = 64 * 1024;  // bytes
inline constexpr std::uint32_t kMaxLibrary = 8 * 1024 * 1024;   // bytes of a compiled file

struct Panel {
    std::uint32_t number = 0;
    std::string title;
    std::string text;   // lines separated by '\n' (see above)
};

struct Library {
    std::vector<Panel> panels;   // sorted by number
    const Panel* Find(std::uint32_t number) const;
};

// Compiles a library source. Answers the file's bytes, or "" with *error (when given) set to
// "NAME:LINE: what is wrong" (NAME is sourceName, or "help source").
std::string CompileLibrary(std::string_view source, std::string* error = nullptr,
                           std::string_view sourceName = {});

// Parses a source into panels without writing a file (the compiler's first half).
bool ParseLibrarySource(std::string_view source, Library& out, std::string& error,
                        std::string_view sourceName = {});

// Writes the compiled file of a library (its panels must be valid and sorted).
std::string WriteLibrary(const Library& library);

// Reads a compiled file. Answers false with `error` set when the bytes are not a valid library;
// never reads outside `bytes`.
bool ReadLibrary(std::string_view bytes, Library& out, std::string& error);

}  // namespace help
