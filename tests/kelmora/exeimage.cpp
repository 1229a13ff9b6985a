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

std::string MakeExe(const ExeSpec& spec) {
    std::string s(spec.newHeader + 196, '\0');
    PutText(s, 0, "MZ");
    Put32(s, 0x3C, spec.newHeader);
    PutText(s, 0x40, "This program cannot be run here.");
    std::uint32_t table = spec.namesTable ? spec.table : 0;
    switch (spec.kind) {
    case Kind::Linear:
        PutText(s, spec.newHeader, "LX");
        Put32(s, spec.newHeader + 0x88, table);
        break;
    case Kind::Segmented:
        PutText(s, spec.newHeader, "NE");
        Put32(s, spec.newHeader + 0x2C, table);
        break;
    case Kind::OtherHeader:
        PutText(s, spec.newHeader, "PE");
        break;
    }
    std::size_t end = s.size();
    if (spec.namesTable) {
        std::string entry(1, static_cast<char>(spec.description.size()));
        entry += spec.description;
        entry += std::string("\0\0\0", 3);
        PutText(s, spec.table, entry);
        end = spec.table + entry.size();
    }
    PutText(s, end, spec.body);
    if (s.size() < spec.minSize) s.resize(spec.minSize, '\0');
    return s;
}

std::string WithTextAt(std::size_t size, std::size_t offset, std::string_view text) {
    std::string s(size, 'x');
    PutText(s, offset, text);
    return s;
}

}  // namespace kelmtest
