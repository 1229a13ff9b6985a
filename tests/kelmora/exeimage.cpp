/*
 * Builds small executable files in memory as byte strings. MakeExe puts an old header, a new
 * header of the chosen kind, a names table and a body into one buffer, and WithTextAt makes plain
 * filler with no header at all. Both rest on helpers that write at absolute offsets and lengthen
 * the buffer with zero bytes when a write would pass its end.
 */
#include "tests/kelmora/exeimage.h"

namespace kelmtest {

namespace {
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    if (s.size() < at + 4) s.resize(at + 4, '\0');
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& s, std::size_t at, std::string_view t) {
    if (s.size() < at + t.size()) s.resize(at + t.size(), '\0');
    s.replace(at, t.size(), t);
}
}  // namespace

std::string MakeExe(const ExeLayout& layout) {
    std::string s(layout.newHeader + 196, '\0');
    PutText(s, 0, "MZ");
    Put32(s, 0x3C, layout.newHeader);
    PutText(s, 0x40, "This program cannot be run here.");
    std::uint32_t table = layout.namesTable ? layout.table : 0;
    switch (layout.kind) {
    case Kind::Linear:
        PutText(s, layout.newHeader, "LX");
        Put32(s, layout.newHeader + 0x88, table);
        break;
    case Kind::Segmented:
        PutText(s, layout.newHeader, "NE");
        Put32(s, layout.newHeader + 0x2C, table);
        break;
    case Kind::OtherHeader:
        PutText(s, layout.newHeader, "PE");
        break;
    }
    std::size_t end = s.size();
    if (layout.namesTable) {
        // The length goes into a single byte, so a description must not exceed 255 characters. The
        // three zero bytes behind it are the entry's ordinal and the empty length that ends the
        // table; their count is given explicitly because a plain literal would stop at the first
        // zero.
        std::string entry(1, static_cast<char>(layout.description.size()));
        entry += layout.description;
        entry += std::string("\0\0\0", 3);
        PutText(s, layout.table, entry);
        end = layout.table + entry.size();
    }
    PutText(s, end, layout.body);
    if (s.size() < layout.minSize) s.resize(layout.minSize, '\0');
    return s;
}

std::string WithTextAt(std::size_t size, std::size_t offset, std::string_view text) {
    std::string s(size, 'x');
    PutText(s, offset, text);
    return s;
}

}  // namespace kelmtest
