// Contents the kill test and its writer helper both make: `size` bytes that do not compress,
// the same for the same `seed`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace brv::test {

inline std::string Pattern(std::size_t size, std::uint32_t seed) {
    std::string s(size, '\0');
    std::mt19937 random(seed);
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

}  // namespace brv::test
