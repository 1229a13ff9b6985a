// Executable files for the level-check tests: an old header pointing at a 32-bit linear or
// 16-bit header whose non-resident names table holds a description, and any bytes behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelmtest {

enum class Kind { Linear, Segmented, OtherHeader };

struct ExeLayout {
    Kind kind = Kind::Linear;
    std::string description;         // the names table's first entry
    bool namesTable = true;          // false: the table offset is 0
    std::uint32_t newHeader = 0x80;  // offset of the new header
    std::uint32_t table = 0x200;     // offset of the names table
    std::string body;                // written after the table
    std::size_t minSize = 1024;      // padded with zero bytes up to this size
};

std::string MakeExe(const ExeLayout& layout);

// Bytes of `size` filler with `text` placed at `offset`.
std::string WithTextAt(std::size_t size, std::size_t offset, std::string_view text);

}  // namespace kelmtest
