// The main window's procedure in this process, on the headless display: the saved free-space
// confirmation across a double click, the focus movement from no check box, keys help, the
// help errors and the exit routine's restart notice (their message boxes are answered by the
// scenario below). The display takes one scenario per process, so this program holds one test
// that goes through the steps in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "install/desktop/catalogue.h"
#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/startup.h"
#include "install/state.h"
#include "platform/help/help.h"
#include "platform/help/library.h"
#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"

namespace {

// Dispatches everything queued (notifications of the controls, paints).
void Pump() {
    gx::QMSG m;
    while (gx::PeekMsg(AnchorBlock, &m, 0, 0, 0, true)) gx::DispatchMsg(AnchorBlock, &m);
}

bool ItemEnabled(std::uint16_t id) {
    return gx::IsMenuItemEnabled(gx::WindowFromID(MainFrame, gx::fid::Menu), id);
}

gx::MRESULT Notify(int group, std::uint16_t code) {
    return gx::SendMsg(MainClient, gx::msg::Control, gx::MpFrom2Short(static_cast<std::uint16_t>(group), code),
                       Groups[group].checkBox);
}

void Key(std::uint16_t vkey, std::uint16_t extraFlags = 0) {
    gx::SendMsg(MainClient, gx::msg::Char, gx::MpFromShort(static_cast<std::uint16_t>(gx::kc::VirtualKey | extraFlags)),
                gx::MpFrom2Short(0, vkey));
}

TEST(MainWindowProcedure, TicksFocusKeysHelpAndHelpErrors) {
    brv::test::TestMachine machine;
    machine.Open();
    const std::string scenario = machine.Root() + "/scenario.txt";
    std::ofstream(scenario) << "end-timeout 3600\n"
                               "wait msgbox\n"
                               "expect msgbox \"Help Terminated Due to Error\"\n"
                               "key Enter\n"
                               "wait msgbox\n"
                               "expect msgbox \"Help Error Occurred\"\n"
                               "key Enter\n"
                               "wait msgbox\n"
                               "expect msgbox \"Help Error Occurred\"\n"
                               "key Enter\n"
                               "wait msgbox\n"
                               "expect msgbox contains \"You must perform a shutdown for these changes to take effect.\"\n"
                               "key Enter\n";
    ::setenv("VYR_DISPLAY", "headless", 1);
    ::setenv("VYR_SCENARIO", scenario.c_str(), 1);

    RegisterInstallResources();
    AnchorBlock = gx::Initialize();
    ASSERT_NE(AnchorBlock, 0u);
    MessageQueue = gx::CreateMsgQueue(AnchorBlock, 0);
    ASSERT_NE(MessageQueue, 0u);
    ASSERT_TRUE(gx::RegisterClass(AnchorBlock, MainWindowClass, MAINWNDPROC, gx::cs::SizeRedraw, 0));
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    std::uint32_t flags = gx::fcf::TitleBar | gx::fcf::SysMenu | gx::fcf::Menu | gx::fcf::SizeBorder |
                          gx::fcf::MinMax | gx::fcf::ShellPosition | gx::fcf::Icon | gx::fcf::AccelTable;
    MainFrame = gx::CreateStdWindow(gx::HWND_DESKTOP, 0, &flags, MainWindowClass, "Brenvik Installation", 0,
                                    nullptr, MainResources, &MainClient);
    ASSERT_NE(MainFrame, 0u);
    // The creation asked for the start-up box; this test shows the window without it.
    gx::QMSG m;
    while (gx::PeekMsg(AnchorBlock, &m, 0, 0, 0, true)) {
        EXPECT_EQ(m.msg, gx::msg::Command);
        EXPECT_EQ(gx::Short1(m.mp1), cmd::ShowStartupAbout);
    }
    StartupAbout = 0;
    gx::SetWindowPos(MainFrame, 0, 0, 0, 497, 320, gx::swp::Size | gx::swp::Show | gx::swp::Activate);
    gx::SendMsg(MainClient, MsgCreateControls, 0, 0);
    for (const GroupRecord& g : Groups) ASSERT_NE(g.checkBox, 0u);
    EXPECT_EQ(gx::QueryFocus(gx::HWND_DESKTOP), Groups[0].checkBox);

    // A single click saves the confirmation and, the selection having grown, clears it.
    SpaceConfirmed = 1;
    SavedSpaceConfirmed = 0;
    gx::SendMsg(Groups[0].checkBox, gx::bm::Click, 0, 0);
    Pump();
    EXPECT_EQ(Groups[0].selected, 1);
    EXPECT_EQ(DesktopGroups[0].ticked, 1u);   // the desktop step's flag follows the tick
    EXPECT_EQ(TickedCount, 1);
    EXPECT_EQ(SpaceConfirmed, 0u);
    EXPECT_EQ(SavedSpaceConfirmed, 1u);
    EXPECT_TRUE(ItemEnabled(cmd::SetDrives));
    EXPECT_TRUE(ItemEnabled(cmd::Install));
    // The second click of a double click toggles back and restores the confirmation.
    gx::SetButtonCheck(Groups[0].checkBox, false);
    Notify(0, gx::bn::DblClicked);
    EXPECT_EQ(Groups[0].selected, 0);
    EXPECT_EQ(DesktopGroups[0].ticked, 0u);
    EXPECT_EQ(TickedCount, 0);
    EXPECT_EQ(SpaceConfirmed, 1u);
    EXPECT_FALSE(ItemEnabled(cmd::SetDrives));
    EXPECT_FALSE(ItemEnabled(cmd::Install));
    // Unticking needs less space: the confirmation stays.
    gx::SendMsg(Groups[2].checkBox, gx::bm::Click, 0, 0);
    Pump();
    SpaceConfirmed = 1;
    gx::SendMsg(Groups[2].checkBox, gx::bm::Click, 0, 0);
    Pump();
    EXPECT_EQ(Groups[2].selected, 0);
    EXPECT_EQ(SpaceConfirmed, 1u);
    // Other notification codes and numbers outside the groups change nothing.
    gx::SetButtonCheck(Groups[1].checkBox, true);
    Notify(1, 5);
    gx::SendMsg(MainClient, gx::msg::Control, gx::MpFrom2Short(12, gx::bn::Clicked), 0);
    EXPECT_EQ(Groups[1].selected, 0);
    EXPECT_EQ(DesktopGroups[1].ticked, 0u);
    EXPECT_EQ(TickedCount, 0);
    gx::SetButtonCheck(Groups[1].checkBox, false);

    // While an install runs the selection stands still: notifications and focus keys change
    // nothing. Afterwards the check boxes are usable again, the focus where it was.
    gx::SetFocus(gx::HWND_DESKTOP, Groups[1].checkBox);
    InstallRunning = 1;
    gx::SetButtonCheck(Groups[1].checkBox, true);
    Notify(1, gx::bn::Clicked);
    Key(gx::vk::Tab);
    EXPECT_EQ(Groups[1].selected, 0);
    EXPECT_EQ(TickedCount, 0);
    EXPECT_FALSE(ItemEnabled(cmd::Install));
    EXPECT_EQ(gx::QueryFocus(gx::HWND_DESKTOP), Groups[1].checkBox);
    InstallRunning = 0;
    gx::SetButtonCheck(Groups[1].checkBox, false);
    gx::SendMsg(MainClient, gx::msg::Command, gx::MpFromShort(cmd::Install), 0);
    EXPECT_EQ(InstallRunning, 0u);
    for (const GroupRecord& g : Groups) EXPECT_TRUE(gx::IsWindowEnabled(g.checkBox));
    EXPECT_EQ(gx::QueryFocus(gx::HWND_DESKTOP), Groups[1].checkBox);

    // With the focus on no check box, Tab goes to the first and Backtab to the last.
    gx::SetFocus(gx::HWND_DESKTOP, MainClient);
    Key(gx::vk::Tab);
    EXPECT_EQ(gx::QueryFocus(gx::HWND_DESKTOP), Groups[0].checkBox);
    gx::SetFocus(gx::HWND_DESKTOP, MainClient);
    Key(gx::vk::Backtab, gx::kc::Shift);
    EXPECT_EQ(gx::QueryFocus(gx::HWND_DESKTOP), Groups[2].checkBox);
    // Key releases and other keys do nothing.
    Key(gx::vk::Tab, gx::kc::KeyUp);
    Key(gx::vk::F5);
    EXPECT_EQ(gx::QueryFocus(gx::HWND_DESKTOP), Groups[2].checkBox);

    // Keys help: the window names panel 7000.
    EXPECT_EQ(gx::SendMsg(MainClient, help::hm::QueryKeysHelp, 0, 0), 7000u);

    // Help errors. A help instance on a library of one panel.
    help::Library library;
    library.panels.push_back({2100, "Brenvik Installation", "Text."});
    ASSERT_EQ(krn::WriteWholeFile("C:\\TEST.HLP", help::WriteLibrary(library)), 0u);
    help::HELPINIT init{};
    init.cb = sizeof init;
    init.idHelpTable = InstallHelpTable;
    init.pszHelpWindowTitle = "Brenvik Installation Help";
    init.pszHelpLibraryName = "C:\\TEST.HLP";
    HelpInstance = help::CreateHelpInstance(AnchorBlock, &init);
    ASSERT_NE(HelpInstance, 0u) << init.ulReturnCode;
    ASSERT_TRUE(help::AssociateHelpInstance(HelpInstance, MainFrame));
    // Out of memory: text 40, and help is gone for good.
    gx::SendMsg(MainClient, help::hm::Error, help::hmerr::NoMemory, 0);
    EXPECT_EQ(HelpInstance, 0u);
    EXPECT_EQ(help::QueryHelpInstance(MainFrame), 0u);
    // Any error after that, or any other error: text 39.
    gx::SendMsg(MainClient, help::hm::Error, help::hmerr::NoMemory, 0);
    gx::SendMsg(MainClient, help::hm::Error, help::hmerr::PanelNotFound, 0);
    // Without an instance the help commands do nothing (no further box is expected).
    for (std::uint16_t c : {cmd::UsingHelp, cmd::GeneralHelp, cmd::KeysHelp, cmd::HelpIndex})
        gx::SendMsg(MainClient, gx::msg::Command, c, 0);
    Pump();
    EXPECT_TRUE(gx::IsWindow(AnchorBlock, MainFrame));

    // The exit routine after an install that changed the configuration: the restart notice,
    // then the windows and the queue are gone.
    ConfigChanged = 1;
    InstallExitRoutine(0);
    EXPECT_EQ(MainFrame, 0u);
    EXPECT_EQ(MessageQueue, 0u);
    EXPECT_EQ(AnchorBlock, 0u);
    ConfigChanged = 0;
}

}  // namespace
