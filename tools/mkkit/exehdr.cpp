// Executable headers for the kit's module files.
#include "tools/mkkit/exehdr.h"

#include <algorithm>
#include <cstring>

namespace mkkit {

namespace {

void Put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

constexpr std::string_view kStub = "This module runs under VYR.\r\n$";

// Old header: "MZ", a plausible set of load fields, the new-header offset at 0x3C.
void WriteOldHeader(std::string& b) {
    b[0] = 'M';
    b[1] = 'Z';
    Put16(b, 0x02, 0x0080);   // bytes on the last page of the stub image
    Put16(b, 0x04, 0x0001);   // pages in the stub image
    Put16(b, 0x08, 0x0004);   // header size in paragraphs
    Put16(b, 0x0C, 0xFFFF);   // maximum extra paragraphs
    Put16(b, 0x10, 0x00B8);   // initial stack pointer
    Put16(b, 0x18, 0x0040);   // relocation table offset: a new-style executable
    Put32(b, 0x3C, kNewHeaderOffset);
    std::memcpy(b.data() + 0x40, kStub.data(), kStub.size());
}

// 32-bit linear header, 196 bytes from the new-header offset.
void WriteLinearHeader(std::string& b, std::uint32_t tableOffset, std::uint32_t tableSize) {
    const std::size_t h = kNewHeaderOffset;
    b[h] = 'L';
    b[h + 1] = 'X';
    Put16(b, h + 0x08, 2);       // processor: 386
    Put16(b, h + 0x0A, 1);       // target system
    Put32(b, h + 0x10, 0x200);   // module flags: a library-style module
    Put32(b, h + 0x28, 0x1000);  // page size
    Put32(b, h + 0x88, tableOffset);
    Put32(b, h + 0x8C, tableSize);
}

// 16-bit header from the new-header offset.
void WriteSegmentedHeader(std::string& b, std::uint32_t tableOffset, std::uint32_t tableSize) {
    const std::size_t h = kNewHeaderOffset;
    b[h] = 'N';
    b[h + 1] = 'E';
    b[h + 2] = 5;                  // linker version
    b[h + 3] = 1;
    Put16(b, h + 0x20, static_cast<std::uint16_t>(tableSize));
    Put16(b, h + 0x32, 4);         // segment alignment shift
    Put32(b, h + 0x2C, tableOffset);
    b[h + 0x36] = 1;               // target system
}

}  // namespace

std::string RevisionText(std::string_view revision) {
    std::string t = "Internal revision ";
    t += revision;
    t += ".0";
    return t;
}

std::size_t ExecutableBodyOffset(const ExeImage& image) {
    std::size_t at = kNamesTableOffset;
    if (!image.description.empty()) at += image.description.size() + 4;
    if (!image.revision.empty()) at += RevisionText(image.revision).size() + 1;
    return at;
}

bool BuildExecutable(const ExeImage& image, std::string& out, std::string& error) {
    if (image.description.size() > kMaxDescription) {
        error = "module description longer than 255 characters";
        return false;
    }
    if (image.description.find('\0') != std::string::npos) {
        error = "module description holds a NUL";
        return false;
    }
    std::string b(kNamesTableOffset, '\0');
    WriteOldHeader(b);

    std::uint32_t tableOffset = 0, tableSize = 0;
    std::string table;
    if (!image.description.empty()) {
        table += static_cast<char>(image.description.size());
        table += image.description;
        table += '\0';   // ordinal 0
        table += '\0';
        table += '\0';   // end of the table
        tableOffset = kNamesTableOffset;
        tableSize = static_cast<std::uint32_t>(table.size());
    }
    if (image.header == NewHeader::Linear32) WriteLinearHeader(b, tableOffset, tableSize);
    else WriteSegmentedHeader(b, tableOffset, tableSize);

    b += table;
    if (!image.revision.empty()) {
        b += RevisionText(image.revision);
        b += '\0';
    }
    b += image.body;
    if (b.size() < std::max(image.minSize, kMinExecutableSize))
        b.resize(std::max(image.minSize, kMinExecutableSize), '\0');
    out = std::move(b);
    return true;
}

bool ReadDescription(std::string_view bytes, std::string& description, NewHeader& header) {
    description.clear();
    if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    std::uint32_t nh = Get32(bytes, 0x3C);
    if (nh > bytes.size() || bytes.size() - nh < 196) return false;
    std::uint32_t table = 0;
    if (bytes[nh] == 'L' && bytes[nh + 1] == 'X') {
        header = NewHeader::Linear32;
        table = Get32(bytes, nh + 0x88);
    } else if (bytes[nh] == 'N' && bytes[nh + 1] == 'E') {
        header = NewHeader::Segmented16;
        table = Get32(bytes, nh + 0x2C);
    } else {
        return false;
    }
    if (table == 0) return true;
    if (table >= bytes.size()) return false;
    std::size_t n = static_cast<unsigned char>(bytes[table]);
    if (bytes.size() - table - 1 < n) return false;
    description.assign(bytes.substr(table + 1, n));
    return true;
}

}  // namespace mkkit
