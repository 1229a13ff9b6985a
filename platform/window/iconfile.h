// Icon files: the pictures the kit's objects name in their setup string's ICONFILE.
//
// Layout: "VYRICO", then u16 width, u16 height and u16 bits a pixel (4), little-endian; a
// palette of sixteen u32 colours 0xRRGGBB; the rows from the top, two pixels a byte (the left
// one in the high nibble); then a mask of one bit a pixel (the left one in the high bit),
// 0 for a pixel that shows.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gx {

inline constexpr int kMaxIconSide = 64;

struct IconPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;   // 0xRRGGBB, row by row from the top
    std::vector<bool> shows;          // false where the mask hides the pixel
};

// The picture of an icon file's bytes; none for a wrong magic, bits a pixel other than 4, a
// side of 0 or over kMaxIconSide, or a file shorter than its sizes ask for.
std::optional<IconPicture> ReadIconPicture(std::string_view bytes);

}  // namespace gx
