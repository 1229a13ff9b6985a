// The pixel display's pieces that decide without a display server: where a frame taken by the
// pointer goes, and how text is broken into lines in the pixel font.
#include <gtest/gtest.h>

#include <string>

#include "platform/window/display/display.h"
#include "platform/window/display/pixelfont.h"
#include "platform/window/display/pixelpaint.h"

namespace {

using gx::detail::DraggedPlacement;
using gx::detail::FrameGrab;
namespace edge = gx::detail::edge;

TEST(PixelDrag, AFrameFollowsThePointerAndKeepsItsLeastSize) {
    struct Case {
        const char* what;
        bool move;
        int edges, dx, dy;
        std::int32_t x, y, width, height;   // expected (y up)
    } cases[] = {
        {"moved by its title bar", true, 0, 40, -30, 140, 70, 300, 200},
        {"the right edge out", false, edge::Right, 25, 0, 100, 100, 325, 200},
        {"the left edge in: the right edge stays", false, edge::Left, 50, 0, 150, 100, 250, 200},
        {"the bottom edge down: the top stays", false, edge::Bottom, 0, -20, 100, 80, 300, 220},
        {"the top edge up", false, edge::Top, 0, 15, 100, 100, 300, 215},
        {"the corner, both at once", false, edge::Right | edge::Bottom, 10, 10, 100, 110, 310, 190},
        {"shrunk below its least size: 12 x 3 cells", false, edge::Left | edge::Top, 500, -500, 304, 100, 96, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameGrab g;
        g.frame = gx::Window{0x123};
        g.move = c.move;
        g.edges = c.edges;
        g.x = 100;
        g.y = 100;
        g.width = 300;
        g.height = 200;
        const gx::Placement p = DraggedPlacement(g, c.dx, c.dy);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

TEST(PixelText, LinesAreBrokenToFitTheirWidthInTheFont) {
    gx::detail::pixel::Font font;
    std::string why;
    ASSERT_TRUE(font.Open(why)) << why;
    const std::string text = "An error occurred while transferring files for Sample Programs:\nSYS0112: There is not "
                             "enough space on the disk.";
    for (int width : {120, 250, 500}) {
        SCOPED_TRACE(width);
        const auto lines = gx::detail::pixel::WrapToWidth(text, width, font);
        std::string joined;
        for (const std::string& l : lines) {
            EXPECT_LE(font.Width(l), width) << l;
            joined += (joined.empty() ? "" : " ") + l;
        }
        // Nothing lost: the words in order, the line end a break of its own.
        std::string flat = text;
        flat[flat.find('\n')] = ' ';
        EXPECT_EQ(joined, flat);
        EXPECT_GE(lines.size(), 2u);
    }
    // A word wider than the line is broken where it no longer fits.
    const auto lines = gx::detail::pixel::WrapToWidth("C:\\BRENVK21\\SAMPLES\\PROGRAMS\\LONGNAME.C", 60, font);
    ASSERT_GE(lines.size(), 3u);
    for (const std::string& l : lines) EXPECT_LE(font.Width(l), 60) << l;
}

}  // namespace
