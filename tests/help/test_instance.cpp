// Help instances on the window system (headless): creation failures, the requests, keys help
// through the query, extended help by window number, the Help button of a message box, item
// help through F1, the help window on the screen, and error notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/help/help.h"
#include "platform/help/library.h"
#include "platform/window/display/display.h"
#include "platform/window/gx.h"
#include "tests/support/testmachine.h"

namespace {

// The installer's help table: window numbers, sub-tables, extended panels.
const gx::HelpItemDef kTable1000[] = {
    {1, 2000, 2100}, {101, 3000, 3100}, {100, 4000, 4100}, {103, 5000, 5100},
    {610, 6000, 6100}, {630, 6000, 2100}, {600, 6000, 2100},
};
const gx::HelpSubItemDef kSub2000[] = {
    {200, 2110}, {210, 2120}, {220, 2130}, {230, 2140}, {300, 2150},
    {310, 2160}, {320, 2170}, {330, 2180}, {340, 2190}, {350, 2200},
};
const gx::HelpTableDef kHelpTables[] = {{1000, kTable1000}};
const gx::HelpSubTableDef kHelpSubTables[] = {{2000, kSub2000}};
const gx::ResourceModule kModule = {"HELPTEST", {}, {}, {}, {}, kHelpTables, kHelpSubTables, {}};

const char kLibraryPath[] = "C:\\VYR\\HELP\\BKINSTAL.HLP";

std::string KitLibrary() {
    std::ifstream in(std::string(BRENVIK_SOURCE_DIR) + "/kit/help/BKINSTAL.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    std::string bytes = help::CompileLibrary(text, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// What the application window was told.
std::vector<std::uint32_t> g_errors;
std::uint32_t g_keysPanel = 7000;
int g_keysQueries = 0;
gx::HWND g_instance = 0;
bool g_destroyOnNoMemory = false;

gx::MRESULT AppProc(gx::HWND h, gx::MSGID m, gx::MPARAM mp1, gx::MPARAM mp2) {
    switch (m) {
    case help::hm::Error:
        g_errors.push_back(gx::Long(mp1));
        if (g_destroyOnNoMemory && gx::Long(mp1) == help::hmerr::NoMemory) {
            help::DestroyHelpInstance(g_instance);
            g_instance = 0;
        }
        return 0;
    case help::hm::QueryKeysHelp: ++g_keysQueries; return g_keysPanel;
    default: return gx::DefWindowProc(h, m, mp1, mp2);
    }
}

class HelpInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VYR_DISPLAY", "headless", 1);
        g_errors.clear();
        g_keysPanel = 7000;
        g_keysQueries = 0;
        g_instance = 0;
        g_destroyOnNoMemory = false;
        help::SetMemoryLimit(16u << 20);
        m.File(kLibraryPath, KitLibrary()).Open();
        hab = gx::Initialize();
        hmq = gx::CreateMsgQueue(hab);
        ASSERT_TRUE(gx::RegisterClass(hab, "HelpTestApp", AppProc, 0, 0));
        std::uint32_t flags = gx::fcf::TitleBar | gx::fcf::SysMenu | gx::fcf::SizeBorder;
        frame = gx::CreateStdWindow(gx::HWND_DESKTOP, gx::ws::Visible, &flags, "HelpTestApp", "Brenvik Installation", 0,
                                    &kModule, 1, &client);
        ASSERT_NE(frame, 0u);
        gx::SetActiveWindow(gx::HWND_DESKTOP, frame);
    }
    void TearDown() override {
        if (g_instance) help::DestroyHelpInstance(g_instance);
        g_instance = 0;
        gx::DestroyWindow(frame);
        gx::DestroyMsgQueue(hmq);
        gx::Terminate(hab);
        gx::ResetForTests();
        help::SetMemoryLimit(16u << 20);
    }

    help::HELPINIT Init(const char* library = kLibraryPath, std::uint32_t table = 1000) {
        help::HELPINIT init{};
        init.cb = sizeof init;
        init.idHelpTable = table;
        init.hmodHelpTableModule = &kModule;
        init.pszHelpWindowTitle = "Brenvik Installation Help";
        init.pszHelpLibraryName = library;
        return init;
    }
    // A working instance, associated with the frame.
    gx::HWND Make() {
        help::HELPINIT init = Init();
        g_instance = help::CreateHelpInstance(hab, &init);
        EXPECT_NE(g_instance, 0u);
        EXPECT_EQ(init.ulReturnCode, 0u);
        EXPECT_TRUE(help::AssociateHelpInstance(g_instance, frame));
        return g_instance;
    }
    std::uint32_t Ask(gx::MSGID request, gx::MPARAM mp1 = 0) {
        return static_cast<std::uint32_t>(gx::SendMsg(g_instance, request, mp1, 0));
    }
    void Pump() {
        gx::QMSG q;
        while (gx::PeekMsg(hab, &q, 0, 0, 0, true)) gx::DispatchMsg(hab, &q);
    }
    void Press(std::uint16_t vkey) {
        gx::detail::InjectKey(vkey, 0, gx::kc::VirtualKey);
        Pump();
    }
    std::uint32_t Shown() { return help::QueryShownPanel(g_instance); }

    brv::test::TestMachine m;
    gx::HAB hab = 0;
    gx::HMQ hmq = 0;
    gx::HWND frame = 0, client = 0;
};

// --- Creation ---------------------------------------------------------------------------------

TEST_F(HelpInstance, CreationFailuresAnswerTheirCode) {
    m.File("C:\\VYR\\HELP\\JUNK.HLP", "this is not a help library");
    m.File("C:\\VYR\\HELP\\CUT.HLP", KitLibrary().substr(0, 100));
    m.Dir("C:\\VYR\\HELP\\ADIR.HLP");
    struct Case {
        const char* name;
        std::function<void(help::HELPINIT&)> change;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"missing library", [](help::HELPINIT& i) { i.pszHelpLibraryName = "C:\\VYR\\HELP\\NONE.HLP"; }, help::hmerr::LibraryNotFound},
        {"missing drive", [](help::HELPINIT& i) { i.pszHelpLibraryName = "Q:\\BKINSTAL.HLP"; }, help::hmerr::LibraryNotFound},
        {"directory", [](help::HELPINIT& i) { i.pszHelpLibraryName = "C:\\VYR\\HELP\\ADIR.HLP"; }, help::hmerr::LibraryNotFound},
        {"not a library", [](help::HELPINIT& i) { i.pszHelpLibraryName = "C:\\VYR\\HELP\\JUNK.HLP"; }, help::hmerr::LibraryUnreadable},
        {"cut short", [](help::HELPINIT& i) { i.pszHelpLibraryName = "C:\\VYR\\HELP\\CUT.HLP"; }, help::hmerr::LibraryUnreadable},
        {"no help table", [](help::HELPINIT& i) { i.idHelpTable = 999; }, help::hmerr::HelpTableNotFound},
        {"no library name", [](help::HELPINIT& i) { i.pszHelpLibraryName = nullptr; }, help::hmerr::InvalidInit},
        {"short record", [](help::HELPINIT& i) { i.cb = 8; }, help::hmerr::InvalidInit},
    };
    for (const Case& c : cases) {
        help::HELPINIT init = Init();
        init.ulReturnCode = 12345;
        c.change(init);
        EXPECT_EQ(help::CreateHelpInstance(hab, &init), 0u) << c.name;
        EXPECT_EQ(init.ulReturnCode, c.code) << c.name;
    }
    EXPECT_EQ(help::CreateHelpInstance(hab, nullptr), 0u);

    // A library larger than the help manager may hold: out of memory.
    help::SetMemoryLimit(1000);
    help::HELPINIT init = Init();
    EXPECT_EQ(help::CreateHelpInstance(hab, &init), 0u);
    EXPECT_EQ(init.ulReturnCode, help::hmerr::NoMemory);
    help::SetMemoryLimit(16u << 20);

    // A thread without a message queue gets no instance.
    std::uint32_t code = 0;
    std::thread([&] {
        help::HELPINIT i = Init();
        EXPECT_EQ(help::CreateHelpInstance(1, &i), 0u);
        code = i.ulReturnCode;
    }).join();
    EXPECT_EQ(code, help::hmerr::NoQueue);

    init = Init();
    g_instance = help::CreateHelpInstance(hab, &init);
    EXPECT_NE(g_instance, 0u);
    EXPECT_EQ(init.ulReturnCode, 0u);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(HelpInstance, AssociationFollowsOwnersAndParents) {
    help::HELPINIT init = Init();
    g_instance = help::CreateHelpInstance(hab, &init);
    ASSERT_NE(g_instance, 0u);
    // Before the association the requests that need the application have nobody to ask.
    EXPECT_EQ(Ask(help::hm::ExtHelp), help::hmerr::NotAssociated);
    EXPECT_EQ(Ask(help::hm::KeysHelp), help::hmerr::NotAssociated);
    EXPECT_EQ(g_keysQueries, 0);

    EXPECT_FALSE(help::AssociateHelpInstance(g_instance, client));   // not a frame
    EXPECT_FALSE(help::AssociateHelpInstance(g_instance, 0xDEAD));
    EXPECT_FALSE(help::AssociateHelpInstance(0xBEEF, frame));
    ASSERT_TRUE(help::AssociateHelpInstance(g_instance, frame));
    EXPECT_EQ(help::QueryHelpInstance(frame), g_instance);
    EXPECT_EQ(help::QueryHelpInstance(client), g_instance);
    gx::HWND owned = gx::CreateWindow(gx::HWND_DESKTOP, gx::wc::Static, "x", 0, 0, 0, 8, 16, frame, gx::HWND_TOP, 5,
                                      nullptr, nullptr);
    EXPECT_EQ(help::QueryHelpInstance(owned), g_instance);
    gx::DestroyWindow(owned);
    ASSERT_TRUE(help::AssociateHelpInstance(g_instance, 0));
    EXPECT_EQ(help::QueryHelpInstance(client), 0u);

    EXPECT_TRUE(help::DestroyHelpInstance(g_instance));
    EXPECT_FALSE(help::DestroyHelpInstance(g_instance));
    EXPECT_EQ(help::QueryHelpInstance(frame), 0u);
    g_instance = 0;
}

// --- Requests ---------------------------------------------------------------------------------

TEST_F(HelpInstance, ExtendedHelpByWindowNumber) {
    Make();
    struct Case {
        std::uint32_t window, panel;
    };
    for (Case c : {Case{610, 6100}, Case{630, 2100}, Case{100, 4100}, Case{103, 5100}, Case{101, 3100}, Case{1, 2100}}) {
        EXPECT_EQ(Ask(help::hm::WindowHelp, c.window), 0u) << c.window;
        EXPECT_EQ(Shown(), c.panel) << c.window;
    }
    // The general help of the active window: the main frame is window 1.
    Ask(help::hm::HideHelp);
    EXPECT_EQ(help::QueryHelpWindow(g_instance), 0u);
    gx::SetActiveWindow(gx::HWND_DESKTOP, frame);
    EXPECT_EQ(Ask(help::hm::ExtHelp), 0u);
    EXPECT_EQ(Shown(), 2100u);
    EXPECT_TRUE(g_errors.empty());

    // A window number without an entry, and a panel the library lacks: errors for the application.
    EXPECT_EQ(Ask(help::hm::WindowHelp, 999), help::hmerr::WindowNotInTable);
    EXPECT_EQ(Ask(help::hm::DisplayHelp, 1234), help::hmerr::PanelNotFound);
    EXPECT_EQ(g_errors, (std::vector<std::uint32_t>{help::hmerr::WindowNotInTable, help::hmerr::PanelNotFound}));
    EXPECT_EQ(Shown(), 2100u);   // what was shown stays
}

TEST_F(HelpInstance, KeysHelpAsksTheApplicationWindow) {
    Make();
    EXPECT_EQ(Ask(help::hm::KeysHelp), 0u);
    EXPECT_EQ(g_keysQueries, 1);
    EXPECT_EQ(Shown(), 7000u);
    Ask(help::hm::HideHelp);

    g_keysPanel = 0;   // the application names no panel
    EXPECT_EQ(Ask(help::hm::KeysHelp), help::hmerr::NoKeysHelp);
    EXPECT_EQ(g_keysQueries, 2);
    EXPECT_EQ(help::QueryHelpWindow(g_instance), 0u);
    EXPECT_EQ(g_errors, (std::vector<std::uint32_t>{help::hmerr::NoKeysHelp}));

    g_keysPanel = 5100;
    EXPECT_EQ(Ask(help::hm::KeysHelp), 0u);
    EXPECT_EQ(Shown(), 5100u);
}

TEST_F(HelpInstance, UsingHelpAndTheIndex) {
    Make();
    EXPECT_EQ(Ask(help::hm::UsingHelp), 0u);
    EXPECT_EQ(Shown(), help::panel::UsingHelp);
    Pump();
    EXPECT_NE(gx::Snapshot().find("Using help"), std::string::npos);
    EXPECT_EQ(Ask(help::hm::DisplayHelp, 0), 0u);
    EXPECT_EQ(Shown(), help::panel::UsingHelp);

    EXPECT_EQ(Ask(help::hm::HelpIndex), 0u);
    EXPECT_EQ(Shown(), help::panel::Index);
    Pump();
    std::string shot = gx::Snapshot();
    // Titles in alphabetical order, the first chosen.
    std::size_t first = shot.find("> About the installation program"), drive = shot.find("  Drive selection"),
                exitAt = shot.find("  Exit   ");
    EXPECT_NE(first, std::string::npos) << shot;
    EXPECT_LT(first, drive);
    EXPECT_LT(drive, exitAt);
    EXPECT_LT(exitAt, shot.find("  General help"));

    Press(gx::vk::Down);
    Press(gx::vk::Down);
    Press(gx::vk::Down);   // "Exit"
    Press(gx::vk::Newline);
    EXPECT_EQ(Shown(), 2140u);
    EXPECT_NE(gx::Snapshot().find("Esc=Back"), std::string::npos);
    Press(gx::vk::Esc);    // back to the index, still on "Exit"
    EXPECT_EQ(Shown(), help::panel::Index);
    EXPECT_NE(gx::Snapshot().find("> Exit"), std::string::npos);
    Press(gx::vk::Esc);
    EXPECT_EQ(help::QueryHelpWindow(g_instance), 0u);
}

TEST_F(HelpInstance, TheHelpWindowOnTheScreen) {
    Make();
    gx::HWND focusBefore = gx::QueryFocus(gx::HWND_DESKTOP);
    ASSERT_EQ(Ask(help::hm::WindowHelp, 1), 0u);
    Pump();
    gx::HWND hw = help::QueryHelpWindow(g_instance);
    ASSERT_NE(hw, 0u);
    EXPECT_EQ(gx::QueryActiveWindow(gx::HWND_DESKTOP), hw);
    std::string shot = gx::Snapshot();
    EXPECT_NE(shot.find("Brenvik Installation Help"), std::string::npos) << shot;
    EXPECT_NE(shot.find("\u2502 Brenvik Installation    "), std::string::npos) << shot;   // the panel's title
    EXPECT_NE(shot.find("This program copies the Brenvik kit"), std::string::npos) << shot;
    EXPECT_NE(shot.find("Esc=Close"), std::string::npos) << shot;
    EXPECT_NE(shot.find("Lines 1-"), std::string::npos) << shot;
    EXPECT_EQ(shot.find("Restart the system"), std::string::npos) << "the end of the text is below the window";

    Press(gx::vk::End);
    shot = gx::Snapshot();
    EXPECT_NE(shot.find("Restart the system"), std::string::npos) << shot;
    EXPECT_EQ(shot.find("This program copies the Brenvik kit"), std::string::npos) << shot;
    Press(gx::vk::Home);
    EXPECT_NE(gx::Snapshot().find("This program copies the Brenvik kit"), std::string::npos);
    Press(gx::vk::PageDown);
    EXPECT_EQ(gx::Snapshot().find("This program copies the Brenvik kit"), std::string::npos);
    Press(gx::vk::PageUp);
    Press(gx::vk::Up);   // at the top already: stays
    EXPECT_NE(gx::Snapshot().find("Lines 1-"), std::string::npos);

    Press(gx::vk::Esc);
    EXPECT_EQ(help::QueryHelpWindow(g_instance), 0u);
    EXPECT_FALSE(gx::IsWindow(hab, hw));
    shot = gx::Snapshot();
    EXPECT_EQ(shot.find("Brenvik Installation Help"), std::string::npos) << shot;
    EXPECT_EQ(gx::QueryFocus(gx::HWND_DESKTOP), focusBefore);
}

TEST_F(HelpInstance, EveryKitPanelShowsItsLinesWholeOnTheDefaultScreen) {
    // Lines marked "|" are shown as they stand and cut at the window's edge, so the kit's
    // own must fit the help window of an 80 x 30 screen.
    Make();
    help::Library lib;
    std::string error;
    ASSERT_TRUE(help::ReadLibrary(KitLibrary(), lib, error)) << error;
    ASSERT_FALSE(lib.panels.empty());
    for (const help::Panel& p : lib.panels) {
        ASSERT_EQ(Ask(help::hm::DisplayHelp, p.number), 0u) << p.number;
        Pump();
        std::string seen = gx::Snapshot();
        for (int page = 0; page < 10; ++page) {
            Press(gx::vk::PageDown);
            seen += gx::Snapshot();
        }
        std::size_t start = 0;
        while (start < p.text.size()) {
            std::size_t end = p.text.find('\n', start);
            if (end == std::string::npos) end = p.text.size();
            std::string line = p.text.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line[0] != '|') continue;
            std::string want = line.substr(1);
            while (!want.empty() && want.back() == ' ') want.pop_back();
            EXPECT_NE(seen.find(want), std::string::npos) << "panel " << p.number << ": \"" << want << "\" is cut";
        }
        Ask(help::hm::HideHelp);
    }
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(HelpInstance, PanelNumbersInTheTitleWhenAskedFor) {
    help::HELPINIT init = Init();
    init.fShowPanelId = 1;
    g_instance = help::CreateHelpInstance(hab, &init);
    ASSERT_NE(g_instance, 0u);
    help::AssociateHelpInstance(g_instance, frame);
    Ask(help::hm::DisplayHelp, 4100);
    Pump();
    EXPECT_NE(gx::Snapshot().find("Brenvik Installation Help - Panel 4100"), std::string::npos) << gx::Snapshot();
}

TEST_F(HelpInstance, F1GivesItemHelpThroughTheSubTable) {
    Make();
    gx::HWND item = gx::CreateWindow(client, gx::wc::Button, "~Install", gx::ws::Visible | gx::bs::PushButton, 8, 16, 80,
                                     16, client, gx::HWND_TOP, 220, nullptr, nullptr);
    ASSERT_NE(item, 0u);
    gx::SetFocus(gx::HWND_DESKTOP, item);
    gx::SendMsg(frame, gx::msg::Help, 0, 0);
    EXPECT_EQ(Shown(), 2130u);
    Ask(help::hm::HideHelp);
    // A focus window without an entry of its own: the frame's extended help.
    gx::SetFocus(gx::HWND_DESKTOP, client);
    gx::SendMsg(frame, gx::msg::Help, 0, 0);
    EXPECT_EQ(Shown(), 2100u);
    // F1 in the help window: how to use it.
    Press(gx::vk::F1);
    EXPECT_EQ(Shown(), help::panel::UsingHelp);
    EXPECT_TRUE(g_errors.empty()) << g_errors.size();
}

TEST_F(HelpInstance, TheHelpButtonOfAMessageBoxShowsItsWindowsHelp) {
    Make();
    std::atomic<bool> sawHelp{false}, sawBoxUnderHelp{false};
    std::atomic<std::uint32_t> panelShown{0};
    // The box runs a modal loop on this thread; another thread plays the user.
    std::thread user([&] {
        // Up to 30 s a step: sanitizer builds on a loaded machine are slow to paint.
        auto waitFor = [](auto cond) {
            for (int i = 0; i < 6000 && !cond(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return cond();
        };
        if (!waitFor([] { return gx::Snapshot().find("Do you wish to continue?") != std::string::npos; })) return;
        gx::HWND box = gx::QueryActiveWindow(gx::HWND_DESKTOP);
        gx::HWND helpButton = gx::WindowFromID(box, gx::mbid::Help);
        gx::PostMsg(helpButton, gx::bm::Click, 0, 0);
        sawHelp = waitFor([&] { return help::QueryHelpWindow(g_instance) != 0; });
        panelShown = help::QueryShownPanel(g_instance);
        sawBoxUnderHelp = gx::IsWindowVisible(box) &&
                          gx::Snapshot().find("Not enough disk space") != std::string::npos;
        gx::detail::InjectKey(gx::vk::Esc, 0, gx::kc::VirtualKey);   // closes the help window
        waitFor([&] { return help::QueryHelpWindow(g_instance) == 0; });
        waitFor([&] { return gx::QueryActiveWindow(gx::HWND_DESKTOP) == box; });
        gx::PostMsg(box, gx::msg::Command, gx::mbid::No, gx::cmdsrc::PushButton);
    });
    std::uint32_t answer = gx::MessageBox(gx::HWND_DESKTOP, frame,
                                          "There is not enough space to install the components you have selected "
                                          "on the D: drive.  Do you wish to continue?",
                                          "Brenvik Installation", 610,
                                          gx::mb::YesNo | gx::mb::Help | gx::mb::IconWarning | gx::mb::Moveable);
    user.join();
    EXPECT_TRUE(sawHelp);
    EXPECT_EQ(panelShown, 6100u);
    EXPECT_TRUE(sawBoxUnderHelp);
    EXPECT_EQ(answer, gx::mbid::No);
    EXPECT_EQ(help::QueryHelpWindow(g_instance), 0u);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(HelpInstance, OutOfMemoryIsNotifiedAndTheApplicationMayEndHelpThere) {
    Make();
    help::SetMemoryLimit(1);   // nothing more fits
    EXPECT_EQ(Ask(help::hm::WindowHelp, 1), help::hmerr::NoMemory);
    EXPECT_EQ(help::QueryHelpWindow(g_instance), 0u);
    EXPECT_EQ(g_errors, (std::vector<std::uint32_t>{0x2007u}));

    // The installer destroys the instance when told it ran out of memory.
    g_destroyOnNoMemory = true;
    gx::HWND instance = g_instance;
    EXPECT_EQ(gx::SendMsg(instance, help::hm::HelpIndex, 0, 0), help::hmerr::NoMemory);
    EXPECT_EQ(g_instance, 0u);
    EXPECT_FALSE(help::DestroyHelpInstance(instance));
    EXPECT_FALSE(gx::IsWindow(hab, instance));
    EXPECT_EQ(g_errors.size(), 2u);
}

}  // namespace
