// The cells chosen for a control's pixel rectangle: a label and the drop-down field beside it,
// which share a row in dialog units, share a row of cells wherever the dialog stands. And where
// a frame stands as the screen changes size: kept on a smaller screen, back on a larger one.
#include <gtest/gtest.h>

#include "platform/window/display/display.h"
#include "platform/window/display/framebuffer.h"
#include "platform/window/internal.h"

using gx::detail::CellRect;
using gx::detail::FieldPixelsToCells;
using gx::detail::kComboFieldHeight;
using gx::detail::kDuX;
using gx::detail::kDuY;
using gx::detail::PixelsToCells;

namespace {

std::string Show(const CellRect& r) {
    return "{" + std::to_string(r.c0) + "," + std::to_string(r.r0) + "," + std::to_string(r.c1) + "," +
           std::to_string(r.r1) + "}";
}

TEST(CellMapping, RectanglesAndFieldsToCells) {
    struct Case {
        const char* what;
        bool field;
        int x, y, cx, cy;
        CellRect want;
    } cases[] = {
        // Edges round to the nearest cell boundary (screen 480 high: 30 rows).
        {"a label on cell boundaries", false, 40, 256, 272, 16, {5, 13, 39, 14}},
        {"a label half a cell up stays", false, 40, 264, 272, 16, {5, 13, 39, 14}},
        {"a label more than half a cell up moves up", false, 40, 265, 272, 16, {5, 12, 39, 13}},
        {"a thin rectangle keeps a row", false, 40, 250, 16, 2, {5, 14, 7, 15}},
        {"nothing stays nothing", false, 40, 250, 0, 0, {5, 14, 5, 14}},
        // A field 12 units high on the label's bottom edge: the label's row, the list below.
        {"a field on a label's bottom edge", true, 328, 216, 60, 64, {41, 13, 49, 17}},
        {"the same more than half a cell up", true, 328, 225, 60, 64, {41, 12, 49, 16}},
        // Its top edge alone would round to the row above; the label beside it keeps its row.
        {"a label a quarter cell up", false, 40, 260, 272, 16, {5, 13, 39, 14}},
        {"a field beside it", true, 328, 220, 60, 64, {41, 13, 49, 16}},
        {"a list shorter than its field", true, 328, 256, 60, 16, {41, 13, 49, 14}},
        {"a field with no list", true, 328, 256, 60, 24, {41, 13, 49, 14}},
    };
    for (const Case& c : cases) {
        CellRect got = c.field ? FieldPixelsToCells(c.x, c.y, c.cx, c.cy, kComboFieldHeight, 480)
                               : PixelsToCells(c.x, c.y, c.cx, c.cy, 480);
        EXPECT_EQ(Show(got), Show(c.want)) << c.what;
    }
}

// The installer's drives dialog: four rows of a label and a list 25 units apart, the list's
// field 4 units taller than its label on the same bottom edge. At every pixel the dialog can
// stand on, each list's field has its label's row, and the rows keep their order.
TEST(CellMapping, EachDriveRowsLabelAndFieldShareACellRowWhereverTheDialogStands) {
    struct Item {
        int x, y, cx, cy;
    };
    const Item labels[] = {{20, 125, 138, 8}, {20, 100, 138, 8}, {20, 75, 138, 8}, {20, 50, 138, 8}};
    const Item lists[] = {{165, 105, 30, 32}, {165, 80, 30, 32}, {165, 55, 30, 32}, {165, 30, 30, 32}};
    const int screenH = 600;
    for (int dy = 0; dy < 2 * gx::detail::kCellH; ++dy) {
        const int originX = 40, originY = 100 + dy;
        int above = -1;
        for (int i = 0; i < 4; ++i) {
            const Item& l = labels[i];
            const Item& f = lists[i];
            CellRect label = PixelsToCells(originX + l.x * kDuX, originY + l.y * kDuY, l.cx * kDuX, l.cy * kDuY, screenH);
            CellRect field = FieldPixelsToCells(originX + f.x * kDuX, originY + f.y * kDuY, f.cx * kDuX, f.cy * kDuY,
                                                kComboFieldHeight, screenH);
            EXPECT_EQ(label.r1 - label.r0, 1) << "row " << i << " at " << originY;
            EXPECT_EQ(field.r0, label.r0) << "row " << i << " at " << originY;
            EXPECT_GT(field.r1 - field.r0, 1) << "row " << i << " at " << originY;
            EXPECT_GT(label.r0, above) << "row " << i << " at " << originY;
            above = label.r0;
        }
    }
}

// A frame 300 high at (16, 100) on a screen 480 high, through a row of screen sizes; between
// them the program may move it, which makes that its own place.
TEST(ScreenPlacement, AShrunkScreenKeepsTheTopAndALargerOneGivesTheOwnPlaceBack) {
    struct Step {
        const char* what;
        std::int32_t screenW, screenH;
        bool programMoves;   // the program puts it at (moveX, moveY) first
        std::int32_t moveX, moveY;
        std::int32_t wantX, wantY;
        bool wantAway;
    } steps[] = {
        {"fits: stays", 640, 480, false, 0, 0, 16, 100, false},
        {"shrunk: down to keep its top", 640, 320, false, 0, 0, 16, 20, true},
        {"shrunk more, and narrower", 240, 192, false, 0, 0, 0, -108, true},
        {"grown part way: as near its place as the top allows", 640, 352, false, 0, 0, 16, 52, true},
        {"grown back: its own place", 640, 480, false, 0, 0, 16, 100, false},
        {"larger still: its own place", 1024, 768, false, 0, 0, 16, 100, false},
        {"shrunk again", 640, 320, false, 0, 0, 16, 20, true},
        {"moved by the program on the small screen", 640, 320, true, 40, 10, 40, 10, false},
        {"grown: the program's place stays", 640, 480, false, 0, 0, 40, 10, false},
    };
    gx::detail::ScreenPlace place{16, 100, false, 0, 0};
    for (const Step& s : steps) {
        if (s.programMoves) place = {s.moveX, s.moveY, false, 0, 0};
        place = gx::detail::PlaceOnScreen(place, 320, 300, s.screenW, s.screenH);
        EXPECT_EQ(place.x, s.wantX) << s.what;
        EXPECT_EQ(place.y, s.wantY) << s.what;
        EXPECT_EQ(place.away, s.wantAway) << s.what;
    }
}

}  // namespace
