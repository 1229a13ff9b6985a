// The main window's layout, its focus order and the placement of dialogs; the resources the
// window system loads for them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/state.h"
#include "platform/window/gx.h"

namespace {

constexpr int InstructionChars = 59;   // text 33

// At this size both scale factors are 1, so these are the base coordinates the other layout tests
// scale. The boxes are 65 apart, and each result line is 20 below its box and 18 to its right.
TEST(Layout, On640x480TheDesignedPositions) {
    ControlLayout l = LayOutControls(640, 480, 16, 8, InstructionChars);
    EXPECT_EQ(l.instructionX, 35);
    EXPECT_EQ(l.instructionY, 230);
    EXPECT_EQ(l.instructionCx, 8 * InstructionChars);
    EXPECT_EQ(l.instructionCy, 16);
    EXPECT_EQ(l.boxX, 60);
    // The y axis points up, so box 0, with the largest y, is the topmost.
    EXPECT_EQ(l.boxY[0], 185);
    EXPECT_EQ(l.boxY[1], 120);
    EXPECT_EQ(l.boxY[2], 55);
    EXPECT_EQ(l.boxCx, 400);
    EXPECT_EQ(l.boxCy, 20);
    EXPECT_EQ(l.resultX, 78);
    EXPECT_EQ(l.resultY[0], 165);
    EXPECT_EQ(l.resultY[1], 100);
    EXPECT_EQ(l.resultY[2], 35);
    EXPECT_EQ(l.resultCy, 16);
}

TEST(Layout, On1024x768ScaledAndTruncated) {
    ControlLayout l = LayOutControls(1024, 768, 16, 8, InstructionChars);
    EXPECT_EQ(l.instructionX, 56);
    EXPECT_EQ(l.instructionY, 368);
    EXPECT_EQ(l.boxX, 96);
    EXPECT_EQ(l.boxY[0], 296);
    EXPECT_EQ(l.boxY[1], 192);
    EXPECT_EQ(l.boxY[2], 88);
    EXPECT_EQ(l.resultX, 124);   // 78 x 1.6 = 124.8
    EXPECT_EQ(l.resultY[0], 264);
    EXPECT_EQ(l.resultY[1], 160);
    EXPECT_EQ(l.resultY[2], 56);
    // Widths of the boxes and result lines are not scaled.
    EXPECT_EQ(l.boxCx, 400);
    EXPECT_EQ(l.resultCx, 400);
}

TEST(Layout, UnevenScaleFactorsTruncateEachCoordinate) {
    // 800 x 600: xs = ys = 1.25. y = 231.25 -> 231; boxes 231, 149 (231 - 81.25), 67 (149 - 81.25);
    // result lines 25 lower (206, 124, 42).
    ControlLayout l = LayOutControls(800, 600, 16, 8, InstructionChars);
    // 35 x 1.25 = 43.75 and 230 x 1.25 = 287.5 both lose their fraction.
    EXPECT_EQ(l.instructionX, 43);
    EXPECT_EQ(l.instructionY, 287);
    EXPECT_EQ(l.boxX, 75);
    EXPECT_EQ(l.boxY[0], 231);
    // Each box is placed from the truncated y of the one above. Scaling the designed 120 directly
    // would give 150 instead of 149, so the order of truncation matters.
    EXPECT_EQ(l.boxY[1], 149);
    EXPECT_EQ(l.boxY[2], 67);
    EXPECT_EQ(l.resultY[0], 206);
    EXPECT_EQ(l.resultY[1], 124);
    EXPECT_EQ(l.resultY[2], 42);
    // The character width includes the internal leading.
    EXPECT_EQ(LayOutControls(800, 600, 16, 9, 10).instructionCx, 90);
}

TEST(Layout, AWideLowScreenScalesXAndYEachByItsOwnFactor) {
    // 1280 x 400: xs = 2, ys = 0.8333. Every horizontal coordinate follows xs, every vertical
    // one ys; the result lines stand 20 x ys = 16.67 below their boxes.
    ControlLayout l = LayOutControls(1280, 400, 16, 8, InstructionChars);
    EXPECT_EQ(l.instructionX, 70);
    EXPECT_EQ(l.instructionY, 191);   // 191.67
    EXPECT_EQ(l.boxX, 120);
    EXPECT_EQ(l.resultX, 156);
    EXPECT_EQ(l.boxY[0], 154);        // 154.17
    EXPECT_EQ(l.boxY[1], 99);         // 154 - 54.17
    EXPECT_EQ(l.boxY[2], 44);         // 99 - 54.17
    EXPECT_EQ(l.resultY[0], 137);     // 154 - 16.67
    // The result line is derived from the truncated box y: 99 - 16.67 = 82.33 gives 82, and 44 -
    // 16.67 = 27.33 gives 27.
    EXPECT_EQ(l.resultY[1], 82);
    EXPECT_EQ(l.resultY[2], 27);
    EXPECT_EQ(l.boxCx, 400);
    EXPECT_EQ(l.resultCx, 400);
}

TEST(Layout, MainFrameAfterTheStartupScreen) {
    // The width is 497 scaled by screen width / 640, the height two thirds of the screen height,
    // both truncated: 800 x 600 gives 621.25, so 621, and 400; a height of 400 gives 266.67, so
    // 266.
    const struct {
        int screenCx, screenCy, width, height;
    } cases[] = {{640, 480, 497, 320}, {1024, 768, 795, 512}, {800, 600, 621, 400}, {1280, 400, 994, 266}};
    for (const auto& c : cases) {
        std::int32_t cx = 0, cy = 0;
        MainFrameSize(c.screenCx, c.screenCy, cx, cy);
        EXPECT_EQ(cx, c.width) << c.screenCx << "x" << c.screenCy;
        EXPECT_EQ(cy, c.height) << c.screenCx << "x" << c.screenCy;
    }
}

// Group number 3, one past the last, stands for no focus: next then gives 0 and previous gives 2.
TEST(FocusOrder, NextAndPreviousWrapAndNoFocusStartsAtTheEnds) {
    const struct {
        int from, next, previous;
    } cases[] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {3, 0, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(NextGroup(c.from), c.next) << c.from;
        EXPECT_EQ(PreviousGroup(c.from), c.previous) << c.from;
    }
}

TEST(DialogPlacement, CentredOnTheScreenOrOverTheOwner) {
    gx::Placement owner{};
    owner.x = 100;
    owner.y = 50;
    owner.width = 497;
    owner.height = 320;
    // With false the owner's position is ignored and the dialog is centred on the screen: (640 -
    // 562) / 2 = 39 and (480 - 256) / 2 = 112.
    gx::Point p = DialogPosition(562, 256, owner, false, 640, 480);
    EXPECT_EQ(p.x, 39);
    EXPECT_EQ(p.y, 112);
    p = DialogPosition(300, 101, owner, true, 640, 480);
    // With true the dialog's middle goes over the owner's middle; 497 / 2 truncates to 248.
    EXPECT_EQ(p.x, 100 + 248 - 150);
    // Halving the difference instead, (320 - 101) / 2 = 109, would put the dialog one pixel lower,
    // at 159 and not 160.
    EXPECT_EQ(p.y, 50 + 160 - 50);
    // Odd sizes: each half is truncated on its own.
    p = DialogPosition(301, 101, owner, true, 640, 480);
    EXPECT_EQ(p.x, 100 + 248 - 150);
}

TEST(DialogPlacement, HeldOnTheScreen) {
    gx::Placement owner{};
    owner.x = 500;
    owner.y = 400;
    owner.width = 200;
    owner.height = 100;
    // Sticking out at the right and the top: moved back until the edges meet.
    gx::Point p = DialogPosition(300, 100, owner, true, 640, 480);
    // Centring would give x = 500 + 100 - 150 = 450, but the largest x that keeps the right edge
    // on the screen is 640 - 300 = 340. Likewise y = 400 is held at 480 - 100 = 380.
    EXPECT_EQ(p.x, 340);
    EXPECT_EQ(p.y, 380);
    // Sticking out at the left and the bottom.
    owner.x = -200;
    owner.y = -100;
    p = DialogPosition(300, 100, owner, true, 640, 480);
    // Centring would give -250 and -100; both are raised to 0.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // Larger than the screen: right and top edges at the screen's, x and y negative.
    p = DialogPosition(700, 500, owner, false, 640, 480);
    // When both limits cannot hold, the right and top ones win over the zero limit: 640 - 700 =
    // -60 and 480 - 500 = -20. Applying the zero limit last would give 0 for both.
    EXPECT_EQ(p.x, -60);
    EXPECT_EQ(p.y, -20);
}

// ---------------------------------------------------------------------------------------------
// Resources as the window system finds them

const gx::MenuItemDef* FindItem(std::uint32_t menu, std::uint16_t id) {
    // Looks through the resource tables themselves, not a created menu, so attributes are seen as
    // they are at start. Entries without text are skipped, and the result is null if the menu
    // holds no such item.
    for (const gx::MenuDef& m : InstallResources.menus)
        if (m.id == menu)
            for (const gx::MenuItemDef& item : m.items)
                if (item.id == id && item.text != nullptr) return &item;
    return nullptr;
}

TEST(Resources, MenuItemsStartDisabledWhereASelectionIsNeeded) {
    // Only 210 and 220 start disabled; the rest must be usable before anything is ticked.
    const struct {
        std::uint16_t id;
        const char* text;
        bool disabled;
    } items[] = {
        {200, "~Options", false},        {210, "~Set drives...", true},   {220, "~Install", true},
        {230, "E~xit\tF3", false},       {300, "~Help", false},           {340, "~Help index...", false},
        {320, "~General help...", false}, {310, "~Using help...", false}, {330, "~Keys help...", false},
        {350, "~Product information...", false},
    };
    for (const auto& c : items) {
        const gx::MenuItemDef* item = FindItem(1, c.id);
        // A missing item has to end the test here, because the next lines read through the
        // pointer.
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_STREQ(item->text, c.text);
        EXPECT_EQ((item->attribute & gx::itemattr::Disabled) != 0, c.disabled) << c.id;
    }
}

TEST(Resources, HelpTableReachesEveryWindowAndMenuItem) {
    // The lookups below go through the window system, which finds the tables only once they are
    // registered.
    RegisterInstallResources();
    const gx::HelpTableDef* table = gx::FindHelpTable(nullptr, InstallHelpTable);
    ASSERT_NE(table, nullptr);
    const struct {
        // Three of the windows share sub-table 6000, and 630 and 600 also share panel 2100 with
        // window 1, so a change to either reaches several windows.
        std::uint16_t window, subTable, panel;
    } windows[] = {{1, 2000, 2100},   {101, 3000, 3100}, {100, 4000, 4100}, {103, 5000, 5100},
                   {610, 6000, 6100}, {630, 6000, 2100}, {600, 6000, 2100}};
    for (const auto& w : windows) {
        bool found = false;
        // The search goes on after a match, so a second entry for the same window would have to
        // agree as well.
        for (const gx::HelpItemDef& item : table->items)
            if (item.window == w.window) {
                found = true;
                EXPECT_EQ(item.subTable, w.subTable) << w.window;
                EXPECT_EQ(item.extendedPanel, w.panel) << w.window;
                EXPECT_NE(gx::FindHelpSubTable(nullptr, item.subTable), nullptr) << item.subTable;
            }
        EXPECT_TRUE(found) << w.window;
    }
    const gx::HelpSubTableDef* menu = gx::FindHelpSubTable(nullptr, 2000);
    ASSERT_NE(menu, nullptr);
    // Together with the lookup below, the exact size means that an item added to the sub-table
    // needs an entry in the order list too.
    ASSERT_EQ(menu->items.size(), 10u);
    for (const gx::HelpSubItemDef& item : menu->items) {
        // Panels 2110 to 2200 follow the menu in its order: 200 Options ... 350 Product information.
        const std::uint16_t order[] = {200, 210, 220, 230, 300, 310, 320, 330, 340, 350};
        // An unknown item leaves index at 10 and is caught by the next check. Item 340 is found at
        // index 8, so its panel is 2110 + 80 = 2190.
        int index = 0;
        while (index < 10 && order[index] != item.item) ++index;
        ASSERT_LT(index, 10) << item.item;
        EXPECT_EQ(item.panel, 2110 + 10 * index) << item.item;
    }
    // Sub-table 6000 must exist although it has no items, since the help table refers to it.
    EXPECT_TRUE(gx::FindHelpSubTable(nullptr, 6000)->items.empty());
}

TEST(Resources, TheStringTableIsTheProgramsTexts) {
    RegisterInstallResources();
    char text[TextSize];
    // The return value is the length without the terminator: 20 for this text. A number that has
    // no text, such as 48 below, returns 0.
    EXPECT_EQ(gx::LoadString({}, nullptr, 31, sizeof text, text), 20);
    EXPECT_STREQ(text, "Brenvik Installation");
    gx::LoadString({}, nullptr, 44, sizeof text, text);
    EXPECT_STREQ(text, "Initalization failed.");
    EXPECT_EQ(gx::LoadString({}, nullptr, 48, sizeof text, text), 0);
}

TEST(Resources, DialogTemplates) {
    const struct {
        std::uint32_t id;
        // A null title means that the template must have no title bar at all, and the frame flag
        // is then checked instead.
        const char* title;
        std::int16_t width, height;
        std::size_t items;
    } dialogs[] = {{100, "Brenvik Drive Selection", 225, 192, 14},
                   {101, nullptr, 281, 128, 6},
                   {102, "Brenvik File Transfer Status", 300, 67, 3},
                   {103, "Brenvik Installation Error", 281, 128, 4}};
    for (const auto& d : dialogs) {
        const gx::DialogDef* found = nullptr;
        for (const gx::DialogDef& t : InstallResources.dialogs)
            if (t.id == d.id) found = &t;
        ASSERT_NE(found, nullptr) << d.id;
        if (d.title)
            EXPECT_STREQ(found->title, d.title);
        else
            EXPECT_EQ(found->frameFlags & gx::frameflag::TitleBar, 0u);
        EXPECT_EQ(found->width, d.width);
        EXPECT_EQ(found->height, d.height);
        EXPECT_EQ(found->items.size(), d.items) << d.id;
    }
    // The ownership notice fits its two lines of the product-information box (213 and 80
    // dialog units, four to a character).
    EXPECT_LE(std::strlen(OwnershipNotice[0]) * 4, 213u);
    EXPECT_LE(std::strlen(OwnershipNotice[1]) * 4, 80u);
}

}  // namespace
