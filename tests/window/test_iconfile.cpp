// Icon files read into pictures (good and bad files), and a window's picture painted by the
// pixel display at the window's place.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/display/pixelfont.h"
#include "platform/window/display/pixelpaint.h"
#include "platform/window/iconfile.h"

namespace {

void Put16(std::string& b, std::uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

// An icon file of w x h: colour index (x + y) % 16 from a palette of 0x10101 * index, and the
// mask hiding the pixels of the first column.
std::string IconFile(int w, int h, std::uint32_t bits = 4, std::string_view magic = "VYRICO") {
    std::string b(magic);
    Put16(b, static_cast<std::uint32_t>(w));
    Put16(b, static_cast<std::uint32_t>(h));
    Put16(b, bits);
    for (std::uint32_t i = 0; i < 16; ++i) {
        Put16(b, (0x10101 * i) & 0xFFFF);
        Put16(b, (0x10101 * i) >> 16);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) b += static_cast<char>(((x + y) % 16) << 4 | ((x + 1 + y) % 16));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 8) b += static_cast<char>(x == 0 ? 0x80 : 0);
    return b;
}

TEST(IconFile, AGoodFileGivesItsPixelsColoursAndMask) {
    for (int side : {8, 32, 64}) {
        SCOPED_TRACE(side);
        const auto p = gx::ReadIconPicture(IconFile(side, side / 2));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, side);
        EXPECT_EQ(p->height, side / 2);
        ASSERT_EQ(p->rgb.size(), static_cast<std::size_t>(side * side / 2));
        for (int y = 0; y < side / 2; ++y)
            for (int x = 0; x < side; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * side + x);
                EXPECT_EQ(p->rgb[at], 0x10101u * static_cast<std::uint32_t>((x + y) % 16)) << x << "," << y;
                EXPECT_EQ(p->shows[at], x != 0) << x << "," << y;
            }
    }
}

TEST(IconFile, ABadFileGivesNoPicture) {
    const std::string good = IconFile(32, 32);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the magic alone", "VYRICO"},
        {"a wrong magic", IconFile(32, 32, 4, "VYRBMP")},
        {"8 bits a pixel", IconFile(32, 32, 8)},
        {"wider than 64", IconFile(72, 32)},
        {"taller than 64", IconFile(32, 72)},
        {"no width", IconFile(0, 32)},
        {"a side of 65535", std::string(good).replace(6, 2, "\xFF\xFF")},
        {"cut in the palette", good.substr(0, 40)},
        {"cut in the pixels", good.substr(0, 76 + 100)},
        {"cut in the mask", good.substr(0, good.size() - 1)},
    };
    for (const auto& c : cases) EXPECT_FALSE(gx::ReadIconPicture(c.bytes)) << c.what;
}

TEST(IconFile, ThePixelDisplayDrawsAWindowsPictureAtItsPlaceShrunkToItsHeight) {
    namespace px = gx::detail::pixel;
    px::Font font;
    std::string why;
    ASSERT_TRUE(font.Open(why)) << why;
    auto picture = gx::ReadIconPicture(IconFile(32, 32));
    ASSERT_TRUE(picture);
    px::Scene scene;
    scene.width = 200;
    scene.height = 100;
    px::Piece w;
    w.part = px::Part::User;
    w.rect = w.clip = px::Box{40, 30, 120, 16};   // one row of cells, as a desktop icon
    w.cols = 15;
    w.rows = 1;
    // A mark and a blank under the picture, which draw no text there.
    w.cells.assign(15, gx::detail::Cell{});
    w.cells[0].ch = U'X';
    w.picture = std::make_shared<const gx::IconPicture>(std::move(*picture));
    scene.pieces.push_back(w);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, scene.width, scene.height, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_TRUE(s);
    px::Paint(scene, s, font);
    auto at = [&](int x, int y) {
        std::uint8_t r, g, b;
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
        return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    };
    // The picture's first column is masked: the window's face, without the mark's text.
    const std::uint32_t face = at(40, 30);
    EXPECT_NE(face, 0u);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(at(40, 30 + y), face) << y;
    // 32 x 32 in a 16-pixel row: every second pixel, from the window's top left.
    for (int y = 0; y < 16; ++y)
        for (int x = 1; x < 16; ++x)
            EXPECT_EQ(at(40 + x, 30 + y), 0x10101u * static_cast<std::uint32_t>((2 * x + 2 * y) % 16)) << x << "," << y;
    // Beside and below the picture, the window and the desk, not the picture.
    EXPECT_EQ(at(40 + 16, 31), face);
    EXPECT_EQ(at(41, 30 + 16), at(5, 5));
    SDL_FreeSurface(s);
}

}  // namespace
