// The main window's controls laid out with the pixel display's font, read back from the window
// system: where the layout puts them on a 640 x 480 and a 1024 x 768 screen, and, on the
// designed screen, the whole instruction line inside the client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/startup.h"
#include "install/state.h"
#include "platform/window/display/display.h"
#include "platform/window/display/pixelfont.h"
#include "platform/window/internal.h"
#include "tests/support/testmachine.h"

namespace {

constexpr const char* kInstruction = "Use the mouse or spacebar to select the desired components:";

struct Rect {
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
};

Rect PlaceOf(gx::Window w) {
    gx::Placement p{};
    EXPECT_TRUE(gx::GetPlacement(w, &p));
    return Rect{p.x, p.y, p.width, p.height};
}

// The client's first child: the instruction line (it shares its number 0 with a check box).
gx::Window InstructionLine() {
    std::lock_guard lk(gx::detail::S().mu);
    gx::detail::WindowRec* c = gx::detail::FindL(MainClient);
    return c && !c->children.empty() ? c->children.front() : gx::Window{};
}

TEST(MainWindowPixels, ControlsStandWhereTheLayoutPutsThemInThePixelFont) {
    brv::test::TestMachine machine;
    machine.Open();
    ::setenv("VYR_DISPLAY", "headless", 1);
    ::unsetenv("VYR_SCENARIO");
    gx::detail::pixel::Font font;
    std::string why;
    ASSERT_TRUE(font.Open(why)) << why;
    const gx::FontMetrics m = font.Metrics();
    // DejaVu Sans at 12 pixels.
    EXPECT_EQ(m.maxBaselineExtent, 14);
    EXPECT_EQ(m.internalLeading, 2);
    EXPECT_EQ(m.averageCharWidth, 7);

    RegisterInstallResources();
    AnchorBlock = gx::Initialize();
    ASSERT_TRUE(AnchorBlock);
    MessageQueue = gx::CreateQueue(AnchorBlock, 0);
    ASSERT_TRUE(gx::RegisterWindowClass(AnchorBlock, MainWindowClass, MAINWNDPROC, gx::classstyle::SizeRedraw, 0));
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    {
        // What the pixel display sets when it starts.
        std::lock_guard lk(gx::detail::S().mu);
        gx::detail::S().pixelScreen = true;
        gx::detail::S().pixelFont = m;
    }
    gx::FontMetrics answered{};
    ASSERT_TRUE(gx::GetFontMetrics({}, sizeof answered, &answered));
    EXPECT_EQ(answered.maxBaselineExtent, 14);

    struct Case {
        int screenW, screenH;
        int frameW, frameH;
        Rect instruction;
        int boxX;
        int boxY[3];
    };
    const int h = m.maxBaselineExtent, w = m.internalLeading + m.averageCharWidth;
    const int chars = static_cast<int>(std::string(kInstruction).size());
    const Case cases[] = {
        {640, 480, 497, 320, {35, 230, w * chars, h}, 60, {185, 120, 55}},
        {1024, 768, 795, 512, {56, 368, w * chars, h}, 96, {296, 192, 88}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        gx::detail::SetScreenPixels(c.screenW, c.screenH);
        std::uint32_t flags = gx::frameflag::TitleBar | gx::frameflag::SystemMenu | gx::frameflag::Menu |
                              gx::frameflag::SizeBorder | gx::frameflag::MinMax | gx::frameflag::ShellPosition |
                              gx::frameflag::Icon | gx::frameflag::KeyTable;
        MainFrame = gx::CreateFrame(gx::kDesktop, 0, &flags, MainWindowClass, "Brenvik Installation", 0, nullptr,
                                    MainResources, &MainClient);
        ASSERT_TRUE(MainFrame);
        gx::Message q;
        while (gx::PollMessage(AnchorBlock, &q, {}, 0, 0, true)) {
        }
        // As the start-up box leaves it.
        gx::PlaceWindow(MainFrame, {}, 0, 0, c.frameW, c.frameH, gx::place::Size | gx::place::Show);
        gx::Send(MainClient, MsgCreateControls, 0, 0);

        const gx::Window line = InstructionLine();
        ASSERT_TRUE(line);
        const Rect r = PlaceOf(line);
        EXPECT_EQ(r.x, c.instruction.x);
        EXPECT_EQ(r.y, c.instruction.y);
        EXPECT_EQ(r.cx, c.instruction.cx);
        EXPECT_EQ(r.cy, c.instruction.cy);
        for (int g = 0; g < GroupCount; ++g) {
            const Rect b = PlaceOf(Groups[g].checkBox);
            EXPECT_EQ(b.x, c.boxX) << g;
            EXPECT_EQ(b.y, c.boxY[g]) << g;
            EXPECT_EQ(b.cy, h + 4) << g;
        }
        // The line's text, in the font it is drawn with, fits its rectangle and the client.
        const Rect client = PlaceOf(MainClient);
        const int text = font.Width(kInstruction);
        EXPECT_LE(text, r.cx);
        EXPECT_LE(r.x + text, client.cx) << "the instruction line is cut at the client's right edge";
        gx::DestroyWindow(MainFrame);
    }
}

}  // namespace
