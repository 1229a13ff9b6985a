// Writes packed files byte by byte, with valid check values, for members the packer would
// refuse or get right (hostile names, wrong sizes): the tests and fuzz seeds of the format.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/pack.h"

namespace testpack {

struct RawMember {
    std::string name;
    std::uint8_t method = pack::kStored;
    std::uint32_t attributes = 0;
    std::uint32_t time = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::string packed;
};

inline void Put(std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A member holding `data`, stored or deflated, with right sizes and check value.
inline RawMember Raw(const std::string& name, const std::string& data, std::uint8_t method = pack::kStored) {
    RawMember m;
    m.name = name;
    m.method = method;
    m.size = data.size();
    m.crc = pack::Crc32(0, data.data(), data.size());
    if (method == pack::kStored) {
        m.packed = data;
    } else {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        m.packed.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(m.packed.data());
        z.avail_out = static_cast<uInt>(m.packed.size());
        deflate(&z, Z_FINISH);
        m.packed.resize(z.total_out);
        deflateEnd(&z);
    }
    return m;
}

// A whole packed file of `members`, each header with its right check value.
inline std::string File(const std::vector<RawMember>& members, std::uint8_t version = pack::kVersion) {
    std::string s(pack::kSignature, sizeof pack::kSignature);
    s.push_back('\x1A');
    s.push_back(static_cast<char>(version));
    Put(s, members.size(), 4);
    for (const auto& m : members) {
        std::string h;
        h.push_back(static_cast<char>(m.method));
        h.push_back('\0');
        Put(h, m.name.size(), 2);
        Put(h, m.attributes, 4);
        Put(h, m.time, 4);
        Put(h, m.size, 8);
        Put(h, m.packed.size(), 8);
        Put(h, m.crc, 4);
        h += m.name;
        Put(s, pack::Crc32(0, h.data(), h.size()), 4);
        s += h;
        s += m.packed;
    }
    return s;
}

}  // namespace testpack
