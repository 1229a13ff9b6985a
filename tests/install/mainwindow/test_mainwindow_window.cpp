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
#include "tests/support/waits.h"

namespace {

// Dispatches everything queued (notifications of the controls, paints).
void Pump() {
    gx::Message m;
    while (gx::PollMessage(AnchorBlock, &m, {}, 0, 0, true)) gx::Dispatch(AnchorBlock, &m);
}

bool ItemEnabled(std::uint16_t id) {
    return gx::IsMenuItemEnabled(gx::ChildById(MainFrame, gx::frameid::Menu), id);
}

gx::Reply Notify(int group, std::uint16_t code) {
    return gx::Send(MainClient, gx::msg::Notify, gx::MakeParam(static_cast<std::uint16_t>(group), code),
                    gx::HandleParam(Groups[group].checkBox));
}

void Key(std::uint16_t vkey, std::uint16_t extraFlags = 0) {
    gx::Send(MainClient, gx::msg::Char, gx::NumberParam(static_cast<std::uint16_t>(gx::keyflag::VirtualKey | extraFlags)),
                gx::MakeParam(0, vkey));
}

TEST(MainWindowProcedure, TicksFocusKeysHelpAndHelpErrors) {
    // The scenario answers the message boxes from the display's thread: a lost wake-up fails
    // here within a minute.
    auto deadline = brv::test::TestDeadline(std::chrono::seconds(60));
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
    ASSERT_TRUE(AnchorBlock);
    MessageQueue = gx::CreateQueue(AnchorBlock, 0);
    ASSERT_TRUE(MessageQueue);
    ASSERT_TRUE(gx::RegisterWindowClass(AnchorBlock, MainWindowClass, MAINWNDPROC, gx::classstyle::SizeRedraw, 0));
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    std::uint32_t flags = gx::frameflag::TitleBar | gx::frameflag::SystemMenu | gx::frameflag::Menu | gx::frameflag::SizeBorder |
                          gx::frameflag::MinMax | gx::frameflag::ShellPosition | gx::frameflag::Icon | gx::frameflag::KeyTable;
    MainFrame = gx::CreateFrame(gx::kDesktop, 0, &flags, MainWindowClass, "Brenvik Installation", 0,
                                    nullptr, MainResources, &MainClient);
    ASSERT_TRUE(MainFrame);
    // The main window asks for a screen that shows its instruction line whole.
    std::int32_t bestW = 0, bestH = 0;
    gx::SuggestedScreenSize(bestW, bestH);
    EXPECT_EQ(bestW, 800);
    EXPECT_EQ(bestH, 480);
    // The creation asked for the start-up box; this test shows the window without it.
    gx::Message m;
    while (gx::PollMessage(AnchorBlock, &m, {}, 0, 0, true)) {
        EXPECT_EQ(m.id, gx::msg::Command);
        EXPECT_EQ(gx::Low16(m.param1), cmd::ShowStartupAbout);
    }
    StartupAbout = 0;
    gx::PlaceWindow(MainFrame, {}, 0, 0, 497, 320, gx::place::Size | gx::place::Show | gx::place::Activate);
    gx::Send(MainClient, MsgCreateControls, 0, 0);
    for (const GroupRecord& g : Groups) ASSERT_TRUE(g.checkBox);
    EXPECT_EQ(gx::GetFocus(), Groups[0].checkBox);

    // A single click saves the confirmation and, the selection having grown, clears it.
    SpaceConfirmed = 1;
    SavedSpaceConfirmed = 0;
    gx::Send(Groups[0].checkBox, gx::buttonmsg::Click, 0, 0);
    Pump();
    EXPECT_EQ(Groups[0].selected, 1);
    EXPECT_EQ(DesktopGroups[0].ticked, 1u);   // the desktop step's flag follows the tick
    EXPECT_EQ(TickedCount, 1);
    EXPECT_EQ(SpaceConfirmed, 0u);
    EXPECT_EQ(SavedSpaceConfirmed, 1u);
    EXPECT_TRUE(ItemEnabled(cmd::SetDrives));
    EXPECT_TRUE(ItemEnabled(cmd::Install));
    // The second click of a double click toggles back and restores the confirmation.
    gx::SetChecked(Groups[0].checkBox, false);
    Notify(0, gx::notify::DoubleClicked);
    EXPECT_EQ(Groups[0].selected, 0);
    EXPECT_EQ(DesktopGroups[0].ticked, 0u);
    EXPECT_EQ(TickedCount, 0);
    EXPECT_EQ(SpaceConfirmed, 1u);
    EXPECT_FALSE(ItemEnabled(cmd::SetDrives));
    EXPECT_FALSE(ItemEnabled(cmd::Install));
    // Unticking needs less space: the confirmation stays.
    gx::Send(Groups[2].checkBox, gx::buttonmsg::Click, 0, 0);
    Pump();
    SpaceConfirmed = 1;
    gx::Send(Groups[2].checkBox, gx::buttonmsg::Click, 0, 0);
    Pump();
    EXPECT_EQ(Groups[2].selected, 0);
    EXPECT_EQ(SpaceConfirmed, 1u);
    // Other notification codes and numbers outside the groups change nothing.
    gx::SetChecked(Groups[1].checkBox, true);
    Notify(1, 5);
    gx::Send(MainClient, gx::msg::Notify, gx::MakeParam(12, gx::notify::Clicked), 0);
    EXPECT_EQ(Groups[1].selected, 0);
    EXPECT_EQ(DesktopGroups[1].ticked, 0u);
    EXPECT_EQ(TickedCount, 0);
    gx::SetChecked(Groups[1].checkBox, false);
    // A double click whose second notification finds the tick as the first left it, then an
    // untick: the count follows the flag, so nothing is ticked and both menu items are off.
    gx::Send(Groups[1].checkBox, gx::buttonmsg::Click, 0, 0);
    Pump();
    ASSERT_TRUE(gx::IsChecked(Groups[1].checkBox));
    Notify(1, gx::notify::DoubleClicked);
    EXPECT_EQ(TickedCount, 1);
    EXPECT_TRUE(ItemEnabled(cmd::SetDrives));
    EXPECT_TRUE(ItemEnabled(cmd::Install));
    gx::Send(Groups[1].checkBox, gx::buttonmsg::Click, 0, 0);
    Pump();
    EXPECT_EQ(Groups[1].selected, 0);
    EXPECT_EQ(TickedCount, 0);
    EXPECT_FALSE(ItemEnabled(cmd::SetDrives));
    EXPECT_FALSE(ItemEnabled(cmd::Install));

    // While an install runs the selection stands still: notifications and focus keys change
    // nothing. Afterwards the check boxes are usable again, the focus where it was.
    gx::SetFocus(Groups[1].checkBox);
    InstallRunning = 1;
    gx::SetChecked(Groups[1].checkBox, true);
    Notify(1, gx::notify::Clicked);
    Key(gx::key::Tab);
    EXPECT_EQ(Groups[1].selected, 0);
    EXPECT_EQ(TickedCount, 0);
    EXPECT_FALSE(ItemEnabled(cmd::Install));
    EXPECT_EQ(gx::GetFocus(), Groups[1].checkBox);
    InstallRunning = 0;
    gx::SetChecked(Groups[1].checkBox, false);
    gx::Send(MainClient, gx::msg::Command, gx::NumberParam(cmd::Install), 0);
    EXPECT_EQ(InstallRunning, 0u);
    for (const GroupRecord& g : Groups) EXPECT_TRUE(gx::IsWindowEnabled(g.checkBox));
    EXPECT_EQ(gx::GetFocus(), Groups[1].checkBox);

    // With the focus on no check box, Tab goes to the first and Backtab to the last.
    gx::SetFocus(MainClient);
    Key(gx::key::Tab);
    EXPECT_EQ(gx::GetFocus(), Groups[0].checkBox);
    gx::SetFocus(MainClient);
    Key(gx::key::Backtab, gx::keyflag::Shift);
    EXPECT_EQ(gx::GetFocus(), Groups[2].checkBox);
    // Key releases and other keys do nothing.
    Key(gx::key::Tab, gx::keyflag::Release);
    Key(gx::key::F5);
    EXPECT_EQ(gx::GetFocus(), Groups[2].checkBox);

    // Keys help: the window names panel 7000.
    EXPECT_EQ(gx::Send(MainClient, help::msg::AskKeysHelp, 0, 0), 7000u);

    // Help errors. A help instance on a library of one panel.
    help::Library library;
    library.panels.push_back({2100, "Brenvik Installation", "Text."});
    ASSERT_EQ(krn::WriteWholeFile("C:\\TEST.HLP", help::WriteLibrary(library)), 0u);
    help::InstanceInit init{};
    init.helpTable = InstallHelpTable;
    init.title = "Brenvik Installation Help";
    init.library = "C:\\TEST.HLP";
    HelpInstance = help::CreateInstance(AnchorBlock, &init);
    ASSERT_TRUE(HelpInstance) << init.result;
    ASSERT_TRUE(help::AssociateInstance(HelpInstance, MainFrame));
    // Out of memory: text 40, and help is gone for good.
    gx::Send(MainClient, help::msg::Error, help::error::NoMemory, 0);
    EXPECT_FALSE(HelpInstance);
    EXPECT_FALSE(help::InstanceOf(MainFrame));
    // Any error after that, or any other error: text 39.
    gx::Send(MainClient, help::msg::Error, help::error::NoMemory, 0);
    gx::Send(MainClient, help::msg::Error, help::error::PanelNotFound, 0);
    // Without an instance the help commands do nothing (no further box is expected).
    for (std::uint16_t c : {cmd::UsingHelp, cmd::GeneralHelp, cmd::KeysHelp, cmd::HelpIndex})
        gx::Send(MainClient, gx::msg::Command, c, 0);
    Pump();
    EXPECT_TRUE(gx::IsWindow(AnchorBlock, MainFrame));

    // The exit routine after an install that changed the configuration: the restart notice,
    // then the windows and the queue are gone.
    ConfigChanged = 1;
    InstallExitRoutine(0);
    EXPECT_FALSE(MainFrame);
    EXPECT_FALSE(MessageQueue);
    EXPECT_FALSE(AnchorBlock);
    ConfigChanged = 0;
}

}  // namespace
