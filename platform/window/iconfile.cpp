// Icon files read into pictures.
#include "platform/window/iconfile.h"

namespace gx {

namespace {

constexpr std::string_view kMagic = "VYRICO";

// The cast matters because plain char may be signed: a byte of 0x80 or more would spread its sign
// bits over the value. The caller must already know that the bytes read lie inside b.
std::uint32_t Byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
std::uint32_t U16(std::string_view b, std::size_t at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
std::uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

}  // namespace

std::optional<IconPicture> ReadIconPicture(std::string_view bytes) {
    const std::size_t header = kMagic.size() + 6, palette = 16 * 4;
    // At least 12 + 64 = 76 bytes must be there before any size or colour is read.
    if (bytes.size() < header + palette || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    const int w = static_cast<int>(U16(bytes, 6)), h = static_cast<int>(U16(bytes, 8));
    if (U16(bytes, 10) != 4 || w <= 0 || h <= 0 || w > kMaxIconSide || h > kMaxIconSide) return std::nullopt;
    // Rows end on whole bytes, so both divisions round up: a width of 5 takes 3 bytes of pixels
    // and 1 byte of mask.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 1) / 2, maskRow = (static_cast<std::size_t>(w) + 7) / 8;
    const std::size_t pixels = header + palette, mask = pixels + rowBytes * static_cast<std::size_t>(h);
    if (bytes.size() < mask + maskRow * static_cast<std::size_t>(h)) return std::nullopt;
    IconPicture p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t pair = Byte(bytes, pixels + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) / 2);
            const std::uint32_t index = x % 2 ? pair & 0xF : pair >> 4;
            p.rgb.push_back(U32(bytes, header + index * 4) & 0xFFFFFF);
            const std::uint32_t bits = Byte(bytes, mask + static_cast<std::size_t>(y) * maskRow + static_cast<std::size_t>(x) / 8);
            // For x = 10 this tests bit 0x20 of the row's second mask byte.
            p.shows.push_back(!(bits & (0x80u >> (x % 8))));
        }
    return p;
}

}  // namespace gx
