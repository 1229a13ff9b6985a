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
#include "platform/window/internal.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

// The installer's help table: window numbers, sub-tables, extended panels.
const gx::HelpItemDef kTable1000[] = {
    {1, 2000, 2100}, {101, 3000, 3100}, {100, 4000, 4100}, {103, 5000, 5100},
    {610, 6000, 6100}, {630, 6000, 2100}, {600, 6000, 2100},
};
// Each pair is a control's number and the panel of its item help. Window 1 names sub-table 2000,
// so control 220 in that window leads to panel 2130.
const gx::HelpSubItemDef kSub2000[] = {
    {200, 2110}, {210, 2120}, {220, 2130}, {230, 2140}, {300, 2150},
    {310, 2160}, {320, 2170}, {330, 2180}, {340, 2190}, {350, 2200},
};
// 1000 is the table number that Init() asks for by default; the creation test asks for 999 to miss
// it.
const gx::HelpTableDef kHelpTables[] = {{1000, kTable1000}};
const gx::HelpSubTableDef kHelpSubTables[] = {{2000, kSub2000}};
const gx::ResourceModule kModule = {"HELPTEST", {}, {}, {}, {}, kHelpTables, kHelpSubTables, {}};

const char kLibraryPath[] = "C:\\VYR\\HELP\\BKINSTAL.HLP";

// Compiles the kit's help source on each call, so the tests see the panels as the source now has
// them. A compile error gives an empty string and is reported with its text.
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
// The panel AppProc names when asked for keys help; 0 means that it has none.
std::uint32_t g_keysPanel = 7000;
int g_keysQueries = 0;
// Global because AppProc is a plain function and may have to destroy the instance from inside a
// message.
gx::Window g_instance{};
bool g_destroyOnNoMemory = false;

// Plays the application. Help tells it of errors and asks it for the keys panel through messages;
// it records both for the tests and leaves the rest to the default procedure.
gx::Reply AppProc(gx::Window h, gx::MessageId m, gx::Param param1, gx::Param param2) {
    switch (m) {
    case help::msg::Error:
        g_errors.push_back(gx::Low32(param1));
        // This runs while the request that failed is still being handled. Clearing the handle
        // keeps TearDown from destroying the instance a second time.
        if (g_destroyOnNoMemory && gx::Low32(param1) == help::error::NoMemory) {
            help::DestroyInstance(g_instance);
            g_instance = {};
        }
        return 0;
    case help::msg::AskKeysHelp: ++g_keysQueries; return g_keysPanel;
    default: return gx::DefaultWindowProc(h, m, param1, param2);
    }
}

class HelpInstance : public ::testing::Test {
protected:
    void SetUp() override {
        // Set first here and released last in TearDown, so that a hang while setting up or
        // cleaning up is caught too.
        deadline_ = brv::test::TestDeadline();
        ::setenv("VYR_DISPLAY", "headless", 1);
        // The globals outlive a test, so each test starts by putting them back.
        g_errors.clear();
        g_keysPanel = 7000;
        g_keysQueries = 0;
        g_instance = {};
        g_destroyOnNoMemory = false;
        // 16 << 20 is 16,777,216 bytes. The limit belongs to the whole process, and a test that
        // stopped early may have left it at a few bytes.
        help::SetMemoryLimit(16u << 20);
        // The library has to be on the machine before a test creates an instance from it.
        m.File(kLibraryPath, KitLibrary()).Open();
        anchor = gx::Initialize();
        queue = gx::CreateQueue(anchor);
        ASSERT_TRUE(gx::RegisterWindowClass(anchor, "HelpTestApp", AppProc, 0, 0));
        std::uint32_t flags = gx::frameflag::TitleBar | gx::frameflag::SystemMenu | gx::frameflag::SizeBorder;
        // The 1 before the last argument is the frame's window number. It matches the entry {1,
        // 2000, 2100} of the help table, which is why general help for this frame is panel 2100.
        frame = gx::CreateFrame(gx::kDesktop, gx::style::Visible, &flags, "HelpTestApp", "Brenvik Installation", 0,
                                    &kModule, 1, &client);
        ASSERT_TRUE(frame);
        gx::SetActiveWindow(frame);
    }
    // Undoes SetUp in reverse: the instance goes before the frame it is associated with, then the
    // queue, then the anchor. A test that has destroyed the instance itself must have cleared
    // g_instance.
    void TearDown() override {
        if (g_instance) help::DestroyInstance(g_instance);
        g_instance = {};
        gx::DestroyWindow(frame);
        gx::DestroyQueue(queue);
        gx::Terminate(anchor);
        gx::ResetForTests();
        help::SetMemoryLimit(16u << 20);
        deadline_.reset();
    }
    // The help window and the tests' user threads wait for each other: a lost wake-up fails
    // the test within seconds.
    std::unique_ptr<brv::test::Deadline> deadline_;

    // A request that succeeds as it stands. Tests change one field of it, so that a failure can
    // only come from that field.
    help::InstanceInit Init(const char* library = kLibraryPath, std::uint32_t table = 1000) {
        help::InstanceInit init{};
        init.helpTable = table;
        init.helpTableModule = &kModule;
        init.title = "Brenvik Installation Help";
        init.library = library;
        return init;
    }
    // A working instance, associated with the frame.
    gx::Window Make() {
        // A result of 0 means success. The association comes second because the requests that need
        // the application are refused without it.
        help::InstanceInit init = Init();
        g_instance = help::CreateInstance(anchor, &init);
        EXPECT_TRUE(g_instance);
        EXPECT_EQ(init.result, 0u);
        EXPECT_TRUE(help::AssociateInstance(g_instance, frame));
        return g_instance;
    }
    // Sent, not posted: when this returns the request has been carried out, and the answer is 0 or
    // the help error code.
    std::uint32_t Ask(gx::MessageId request, gx::Param param1 = 0) {
        return static_cast<std::uint32_t>(gx::Send(g_instance, request, param1, 0));
    }
    // Handles what waits in the queue and returns once it is empty, without blocking. Tests call
    // it before they look at the screen, so that the windows have been painted.
    void Pump() {
        gx::Message q;
        while (gx::PollMessage(anchor, &q, {}, 0, 0, true)) gx::Dispatch(anchor, &q);
    }
    // The key has had its full effect when this returns, so a test can check the panel or the
    // screen at once.
    void Press(std::uint16_t vkey) {
        gx::detail::InjectKey(vkey, 0, gx::keyflag::VirtualKey);
        Pump();
    }
    std::uint32_t Shown() { return help::ShownPanel(g_instance); }

    brv::test::TestMachine m;
    gx::Anchor anchor{};
    gx::Queue queue{};
    gx::Window frame = {}, client = {};
};

// --- Creation ---------------------------------------------------------------------------------

TEST_F(HelpInstance, CreationFailuresAnswerTheirCode) {
    m.File("C:\\VYR\\HELP\\JUNK.HLP", "this is not a help library");
    m.File("C:\\VYR\\HELP\\CUT.HLP", KitLibrary().substr(0, 100));
    m.Dir("C:\\VYR\\HELP\\ADIR.HLP");
    std::string countOne = KitLibrary();   // the kit's 16 panels, the count (outside the checksum) 1
    countOne.replace(8, 4, std::string("\1\0\0\0", 4));
    m.File("C:\\VYR\\HELP\\COUNT.HLP", countOne);
    struct Case {
        const char* name;
        std::function<void(help::InstanceInit&)> change;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"missing library", [](help::InstanceInit& i) { i.library = "C:\\VYR\\HELP\\NONE.HLP"; }, help::error::LibraryNotFound},
        {"missing drive", [](help::InstanceInit& i) { i.library = "Q:\\BKINSTAL.HLP"; }, help::error::LibraryNotFound},
        {"directory", [](help::InstanceInit& i) { i.library = "C:\\VYR\\HELP\\ADIR.HLP"; }, help::error::LibraryNotFound},
        {"not a library", [](help::InstanceInit& i) { i.library = "C:\\VYR\\HELP\\JUNK.HLP"; }, help::error::LibraryUnreadable},
        {"cut short", [](help::InstanceInit& i) { i.library = "C:\\VYR\\HELP\\CUT.HLP"; }, help::error::LibraryUnreadable},
        {"count changed", [](help::InstanceInit& i) { i.library = "C:\\VYR\\HELP\\COUNT.HLP"; }, help::error::LibraryUnreadable},
        {"no help table", [](help::InstanceInit& i) { i.helpTable = 999; }, help::error::HelpTableNotFound},
        {"no library name", [](help::InstanceInit& i) { i.library = nullptr; }, help::error::InvalidInit},
    };
    for (const Case& c : cases) {
        help::InstanceInit init = Init();
        init.result = 12345;
        c.change(init);
        EXPECT_FALSE(help::CreateInstance(anchor, &init)) << c.name;
        EXPECT_EQ(init.result, c.code) << c.name;
    }
    EXPECT_FALSE(help::CreateInstance(anchor, nullptr));

    // A library larger than the help manager may hold: out of memory.
    help::SetMemoryLimit(1000);
    help::InstanceInit init = Init();
    EXPECT_FALSE(help::CreateInstance(anchor, &init));
    EXPECT_EQ(init.result, help::error::NoMemory);
    help::SetMemoryLimit(16u << 20);

    // A thread without a message queue gets no instance.
    std::uint32_t code = 0;
    std::thread([&] {
        help::InstanceInit i = Init();
        EXPECT_FALSE(help::CreateInstance({}, &i));
        code = i.result;
    }).join();
    EXPECT_EQ(code, help::error::NoQueue);

    init = Init();
    g_instance = help::CreateInstance(anchor, &init);
    EXPECT_TRUE(g_instance);
    EXPECT_EQ(init.result, 0u);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(HelpInstance, AssociationFollowsOwnersAndParents) {
    help::InstanceInit init = Init();
    g_instance = help::CreateInstance(anchor, &init);
    ASSERT_TRUE(g_instance);
    // Before the association the requests that need the application have nobody to ask.
    EXPECT_EQ(Ask(help::msg::ShowGeneralHelp), help::error::NotAssociated);
    EXPECT_EQ(Ask(help::msg::ShowKeysHelp), help::error::NotAssociated);
    // The request was refused before the application was asked for a panel.
    EXPECT_EQ(g_keysQueries, 0);

    EXPECT_FALSE(help::AssociateInstance(g_instance, client));   // not a frame
    // Made-up handles are refused on either side, as instance and as frame.
    EXPECT_FALSE(help::AssociateInstance(g_instance, gx::Window{0xDEAD}));
    EXPECT_FALSE(help::AssociateInstance(gx::Window{0xBEEF}, frame));
    ASSERT_TRUE(help::AssociateInstance(g_instance, frame));
    // Only the frame was associated. The client finds the instance through its parent and the
    // window created below through its owner.
    EXPECT_EQ(help::InstanceOf(frame), g_instance);
    EXPECT_EQ(help::InstanceOf(client), g_instance);
    gx::Window owned = gx::CreateWindow(gx::kDesktop, gx::classname::Static, "x", 0, 0, 0, 8, 16, frame, gx::kTop, 5,
                                      nullptr, nullptr);
    EXPECT_EQ(help::InstanceOf(owned), g_instance);
    gx::DestroyWindow(owned);
    // An empty frame handle undoes the association; the instance itself lives on.
    ASSERT_TRUE(help::AssociateInstance(g_instance, {}));
    EXPECT_FALSE(help::InstanceOf(client));

    EXPECT_TRUE(help::DestroyInstance(g_instance));
    // The old handle is kept for this second call, which has to fail, and cleared only at the end
    // so that TearDown leaves it alone.
    EXPECT_FALSE(help::DestroyInstance(g_instance));
    EXPECT_FALSE(help::InstanceOf(frame));
    g_instance = {};
}

// --- Requests ---------------------------------------------------------------------------------

TEST_F(HelpInstance, ExtendedHelpByWindowNumber) {
    Make();
    struct Case {
        std::uint32_t window, panel;
    };
    // The panel is the third number of the window's table entry: 610 has {610, 6000, 6100} and
    // shows 6100. No two neighbours in this list share a panel, so one left over from the request
    // before cannot pass for the right one.
    for (Case c : {Case{610, 6100}, Case{630, 2100}, Case{100, 4100}, Case{103, 5100}, Case{101, 3100}, Case{1, 2100}}) {
        EXPECT_EQ(Ask(help::msg::ShowWindowHelp, c.window), 0u) << c.window;
        EXPECT_EQ(Shown(), c.panel) << c.window;
    }
    // The general help of the active window: the main frame is window 1.
    Ask(help::msg::Hide);
    EXPECT_FALSE(help::HelpWindowOf(g_instance));
    // General help goes by the active window, so the frame is made active before asking.
    gx::SetActiveWindow(frame);
    EXPECT_EQ(Ask(help::msg::ShowGeneralHelp), 0u);
    EXPECT_EQ(Shown(), 2100u);
    EXPECT_TRUE(g_errors.empty());

    // A window number without an entry, and a panel the library lacks: errors for the application.
    EXPECT_EQ(Ask(help::msg::ShowWindowHelp, 999), help::error::WindowNotInTable);
    EXPECT_EQ(Ask(help::msg::ShowPanel, 1234), help::error::PanelNotFound);
    // Each failure is told twice, as the answer to the request and as a message to the
    // application, in the order of the requests.
    EXPECT_EQ(g_errors, (std::vector<std::uint32_t>{help::error::WindowNotInTable, help::error::PanelNotFound}));
    EXPECT_EQ(Shown(), 2100u);   // what was shown stays
}

TEST_F(HelpInstance, KeysHelpAsksTheApplicationWindow) {
    Make();
    EXPECT_EQ(Ask(help::msg::ShowKeysHelp), 0u);
    EXPECT_EQ(g_keysQueries, 1);
    EXPECT_EQ(Shown(), 7000u);
    Ask(help::msg::Hide);

    g_keysPanel = 0;   // the application names no panel
    EXPECT_EQ(Ask(help::msg::ShowKeysHelp), help::error::NoKeysHelp);
    // The application is asked again for each request; its earlier answer of 7000 is not reused.
    EXPECT_EQ(g_keysQueries, 2);
    EXPECT_FALSE(help::HelpWindowOf(g_instance));
    EXPECT_EQ(g_errors, (std::vector<std::uint32_t>{help::error::NoKeysHelp}));

    g_keysPanel = 5100;
    EXPECT_EQ(Ask(help::msg::ShowKeysHelp), 0u);
    EXPECT_EQ(Shown(), 5100u);
}

TEST_F(HelpInstance, UsingHelpAndTheIndex) {
    Make();
    EXPECT_EQ(Ask(help::msg::ShowUsingHelp), 0u);
    EXPECT_EQ(Shown(), help::panel::UsingHelp);
    Pump();
    EXPECT_NE(gx::Snapshot().find("Using help"), std::string::npos);
    // Panel 0 is no error: it shows the help on using help.
    EXPECT_EQ(Ask(help::msg::ShowPanel, 0), 0u);
    EXPECT_EQ(Shown(), help::panel::UsingHelp);

    EXPECT_EQ(Ask(help::msg::ShowIndex), 0u);
    EXPECT_EQ(Shown(), help::panel::Index);
    Pump();
    // "> " marks the chosen title and two blanks stand before the others. The blanks searched for
    // after "Exit" keep a longer title that begins with that word from matching.
    std::string shot = gx::Snapshot();
    // Titles in alphabetical order, the first chosen.
    std::size_t first = shot.find("> About the installation program"), drive = shot.find("  Drive selection"),
                exitAt = shot.find("  Exit   ");
    EXPECT_NE(first, std::string::npos) << shot;
    EXPECT_LT(first, drive);
    EXPECT_LT(drive, exitAt);
    EXPECT_LT(exitAt, shot.find("  General help"));

    // The first title is chosen at the start, so three steps down reach the fourth, which is
    // "Exit" with panel 2140.
    Press(gx::key::Down);
    Press(gx::key::Down);
    Press(gx::key::Down);   // "Exit"
    Press(gx::key::Enter);
    EXPECT_EQ(Shown(), 2140u);
    EXPECT_NE(gx::Snapshot().find("Esc=Back"), std::string::npos);
    Press(gx::key::Esc);    // back to the index, still on "Exit"
    EXPECT_EQ(Shown(), help::panel::Index);
    EXPECT_NE(gx::Snapshot().find("> Exit"), std::string::npos);
    // The window closes here although the help on using help was shown before the index: Esc goes
    // back over titles followed inside the window, not over earlier requests.
    Press(gx::key::Esc);
    EXPECT_FALSE(help::HelpWindowOf(g_instance));
}

// The whole screen against tests/help/golden/NAME (BRENVIK_UPDATE_SNAPSHOTS rewrites it).
void ExpectGoldenScreen(const std::string& name) {
    const std::string file = std::string(BRENVIK_SOURCE_DIR) + "/tests/help/golden/" + name;
    const std::string screen = gx::Snapshot();
    if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << screen;
    EXPECT_EQ(screen, brv::test::TestMachine::Slurp(file)) << name;
}

// The index's "Using help" is the help manager's own panel, the one the Help menu's "Using
// help..." shows, not the item help of that command (panel 2160, which F1 on it still gives).
TEST_F(HelpInstance, TheIndexEntryUsingHelpShowsWhatTheCommandShows) {
    Make();
    ASSERT_EQ(Ask(help::msg::ShowUsingHelp), 0u);
    Pump();
    const std::string fromCommand = gx::Snapshot();
    Ask(help::msg::Hide);

    ASSERT_EQ(Ask(help::msg::ShowIndex), 0u);
    Pump();
    // One entry a panel of the library: the manager's "Using help" stands for panel 2160.
    help::Library lib;
    std::string error;
    ASSERT_TRUE(help::ReadLibrary(KitLibrary(), lib, error)) << error;
    ASSERT_EQ(lib.Find(2160)->title, "Using help");
    const std::string count = " of " + std::to_string(lib.panels.size()) + " ";
    EXPECT_NE(gx::Snapshot().find(count), std::string::npos) << count << "\n" << gx::Snapshot();
    Press(gx::key::End);   // the last title
    ASSERT_NE(gx::Snapshot().find("> Using help "), std::string::npos) << gx::Snapshot();
    Press(gx::key::Enter);
    EXPECT_EQ(Shown(), help::panel::UsingHelp);
    ExpectGoldenScreen("using_help_from_index.txt");
    // The same screen as from the command, but for the line of keys (Esc goes back to the index).
    auto withoutKeys = [](const std::string& screen) {
        std::string out;
        std::size_t start = 0;
        while (start < screen.size()) {
            std::size_t end = std::min(screen.find('\n', start), screen.size());
            std::string line = screen.substr(start, end - start);
            if (line.find("Esc=") == std::string::npos) out += line + "\n";
            start = end + 1;
        }
        return out;
    };
    const std::string fromIndex = gx::Snapshot();
    EXPECT_NE(fromIndex.find("Esc=Back"), std::string::npos);
    EXPECT_EQ(withoutKeys(fromIndex), withoutKeys(fromCommand));
    Press(gx::key::Esc);
    EXPECT_EQ(Shown(), help::panel::Index);

    // The item help of the command stays the library's panel.
    EXPECT_EQ(Ask(help::msg::ShowPanel, 2160), 0u);
    EXPECT_EQ(Shown(), 2160u);
}

// Keys help names every key a person needs, Ctrl+F4 for the next diskette among them.
TEST_F(HelpInstance, KeysHelpOnTheScreen) {
    Make();
    ASSERT_EQ(Ask(help::msg::ShowKeysHelp), 0u);
    Pump();
    EXPECT_NE(gx::Snapshot().find("Ctrl+F4        puts the next diskette into the drive"), std::string::npos)
        << gx::Snapshot();
    ExpectGoldenScreen("keys_help.txt");
}

TEST_F(HelpInstance, TheHelpWindowOnTheScreen) {
    Make();
    // Noted before help opens, because closing it has to give the focus back to this window.
    gx::Window focusBefore = gx::GetFocus();
    ASSERT_EQ(Ask(help::msg::ShowWindowHelp, 1), 0u);
    Pump();
    gx::Window hw = help::HelpWindowOf(g_instance);
    ASSERT_TRUE(hw);
    EXPECT_EQ(gx::GetActiveWindow(), hw);
    std::string shot = gx::Snapshot();
    EXPECT_NE(shot.find("Brenvik Installation Help"), std::string::npos) << shot;
    // The frame's own title begins with the same words. The border character before them and the
    // blanks after them pick out the title line inside the help window.
    EXPECT_NE(shot.find("\u2502 Brenvik Installation    "), std::string::npos) << shot;   // the panel's title
    EXPECT_NE(shot.find("This program copies the Brenvik kit"), std::string::npos) << shot;
    EXPECT_NE(shot.find("Esc=Close"), std::string::npos) << shot;
    EXPECT_NE(shot.find("Lines 1-"), std::string::npos) << shot;
    // The last part of the text must be out of view at first, or finding it after End would prove
    // nothing.
    EXPECT_EQ(shot.find("Restart the system"), std::string::npos) << "the end of the text is below the window";

    Press(gx::key::End);
    shot = gx::Snapshot();
    EXPECT_NE(shot.find("Restart the system"), std::string::npos) << shot;
    EXPECT_EQ(shot.find("This program copies the Brenvik kit"), std::string::npos) << shot;
    Press(gx::key::Home);
    EXPECT_NE(gx::Snapshot().find("This program copies the Brenvik kit"), std::string::npos);
    Press(gx::key::PageDown);
    EXPECT_EQ(gx::Snapshot().find("This program copies the Brenvik kit"), std::string::npos);
    Press(gx::key::PageUp);
    Press(gx::key::Up);   // at the top already: stays
    EXPECT_NE(gx::Snapshot().find("Lines 1-"), std::string::npos);

    Press(gx::key::Esc);
    EXPECT_FALSE(help::HelpWindowOf(g_instance));
    // Closing destroys the window and does not just hide it.
    EXPECT_FALSE(gx::IsWindow(anchor, hw));
    shot = gx::Snapshot();
    // The search includes the word "Help" because the frame, titled "Brenvik Installation", is
    // still on the screen.
    EXPECT_EQ(shot.find("Brenvik Installation Help"), std::string::npos) << shot;
    EXPECT_EQ(gx::GetFocus(), focusBefore);
}

TEST_F(HelpInstance, EveryKitPanelShowsItsLinesWholeOnTheDefaultScreen) {
    // Lines marked "|" are shown as they stand and cut at the window's edge, so the kit's
    // own must fit the help window of an 80 x 30 screen.
    Make();
    // The library is read here directly as well, to have the source text of each panel to hold
    // against the screen.
    help::Library lib;
    std::string error;
    ASSERT_TRUE(help::ReadLibrary(KitLibrary(), lib, error)) << error;
    ASSERT_FALSE(lib.panels.empty());
    for (const help::Panel& p : lib.panels) {
        ASSERT_EQ(Ask(help::msg::ShowPanel, p.number), 0u) << p.number;
        Pump();
        std::string seen = gx::Snapshot();
        // Gathers eleven screens in one string, the first and one after each of ten page steps. A
        // line passes if it stands whole on one of them; on a short panel the later screens only
        // repeat.
        for (int page = 0; page < 10; ++page) {
            Press(gx::key::PageDown);
            seen += gx::Snapshot();
        }
        std::size_t start = 0;
        while (start < p.text.size()) {
            std::size_t end = p.text.find('\n', start);
            // The last line may lack its newline. For "ab\n|cd", six characters, the second search
            // finds none, so end becomes 6 and start 7, which ends the loop.
            if (end == std::string::npos) end = p.text.size();
            std::string line = p.text.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line[0] != '|') continue;
            // A line of only "|" leaves an empty text, which find() matches at once, so it counts
            // as shown.
            std::string want = line.substr(1);
            while (!want.empty() && want.back() == ' ') want.pop_back();
            EXPECT_NE(seen.find(want), std::string::npos) << "panel " << p.number << ": \"" << want << "\" is cut";
        }
        Ask(help::msg::Hide);
    }
    EXPECT_TRUE(g_errors.empty());
}

// Links: Tab and Shift+Tab choose one, Enter or a click follows it, Esc comes back.
TEST_F(HelpInstance, LinksAreChosenWithTabAndFollowedWithEnterOrAClick) {
    m.File("C:\\VYR\\HELP\\LINKS.HLP",
           help::CompileLibrary(".panel 10 First\nRead [[20|the second panel]] or [[30|the third]].\n"
                                ".panel 20 Second\nBack to [[10|the first]].\n.panel 30 Third\nNo links here.\n"));
    help::InstanceInit init = Init("C:\\VYR\\HELP\\LINKS.HLP");
    g_instance = help::CreateInstance(anchor, &init);
    ASSERT_TRUE(g_instance);
    ASSERT_TRUE(help::AssociateInstance(g_instance, frame));
    ASSERT_EQ(Ask(help::msg::ShowPanel, 10), 0u);
    Pump();
    std::string shot = gx::Snapshot();
    EXPECT_NE(shot.find("Read the second panel or the third."), std::string::npos) << shot;
    EXPECT_NE(shot.find("Esc=Close  Tab=Next link  Enter=Follow"), std::string::npos) << shot;
    Press(gx::key::Enter);   // no link chosen yet
    EXPECT_EQ(Shown(), 10u);
    Press(gx::key::Tab);
    Press(gx::key::Enter);
    EXPECT_EQ(Shown(), 20u);
    EXPECT_NE(gx::Snapshot().find("Esc=Back  Tab=Next link"), std::string::npos);
    Press(gx::key::Esc);
    EXPECT_EQ(Shown(), 10u);
    Press(gx::key::Tab);   // the first link was chosen: now the second
    Press(gx::key::Enter);
    EXPECT_EQ(Shown(), 30u);
    EXPECT_NE(gx::Snapshot().find("Esc=Back  Up/Down/PgUp/PgDn=Scroll"), std::string::npos);
    Press(gx::key::Esc);
    Press(gx::key::Backtab);   // the second chosen: back to the first, then round to the last
    Press(gx::key::Backtab);
    Press(gx::key::Enter);
    EXPECT_EQ(Shown(), 30u);
    Press(gx::key::Esc);

    // A click on "the second panel": the text starts one cell in, on the third row.
    gx::Window text = gx::GetFocus();
    int x = 0, y = 0;
    {
        std::lock_guard lk(gx::detail::S().mu);
        gx::detail::WindowRec* w = gx::detail::FindL(text);
        ASSERT_TRUE(w);
        gx::detail::ScreenOriginL(w, x, y);
        y += w->height - 2 * 16 - 8;   // the middle of the third row
    }
    gx::detail::InjectClick(x + 8 * 8 + 4, y, false);
    Pump();
    EXPECT_EQ(Shown(), 20u);
}

TEST_F(HelpInstance, PanelNumbersInTheTitleWhenAskedFor) {
    help::InstanceInit init = Init();
    // Make() leaves this at 0, so the instance is created by hand here.
    init.showPanelNumbers = 1;
    g_instance = help::CreateInstance(anchor, &init);
    ASSERT_TRUE(g_instance);
    help::AssociateInstance(g_instance, frame);
    Ask(help::msg::ShowPanel, 4100);
    Pump();
    EXPECT_NE(gx::Snapshot().find("Brenvik Installation Help - Panel 4100"), std::string::npos) << gx::Snapshot();
}

TEST_F(HelpInstance, F1GivesItemHelpThroughTheSubTable) {
    Make();
    // 220 is the button's number, the key into sub-table 2000.
    gx::Window item = gx::CreateWindow(client, gx::classname::Button, "~Install", gx::style::Visible | gx::buttonstyle::PushButton, 8, 16, 80,
                                     16, client, gx::kTop, 220, nullptr, nullptr);
    ASSERT_TRUE(item);
    gx::SetFocus(item);
    // Sent to the frame as the help request itself. The way to the panel is the active frame 1,
    // its sub-table 2000, the focus window 220, then panel 2130.
    gx::Send(frame, gx::msg::Help, 0, 0);
    EXPECT_EQ(Shown(), 2130u);
    Ask(help::msg::Hide);
    // A focus window without an entry of its own: the frame's extended help.
    gx::SetFocus(client);
    gx::Send(frame, gx::msg::Help, 0, 0);
    EXPECT_EQ(Shown(), 2100u);
    // F1 in the help window: how to use it.
    Press(gx::key::F1);
    EXPECT_EQ(Shown(), help::panel::UsingHelp);
    EXPECT_TRUE(g_errors.empty()) << g_errors.size();
}

TEST_F(HelpInstance, TheHelpButtonOfAMessageBoxShowsItsWindowsHelp) {
    Make();
    std::atomic<bool> sawHelp{false}, sawBoxUnderHelp{false};
    std::atomic<std::uint32_t> panelShown{0};
    // The box runs a modal loop on this thread; another thread plays the user. It waits for
    // what it then looks at: the box's text, the help window's panel on the screen (the help
    // window exists before it has painted its panel), the box active again.
    auto onScreen = [](const char* text) { return gx::Snapshot().find(text) != std::string::npos; };
    std::thread user([&] {
        // Stays empty if the box's text never shows up; the active window is then taken in its
        // place further down.
        gx::Window box{};
        if (brv::test::WaitFor([&] { return onScreen("Do you wish to continue?"); })) {
            box = gx::GetActiveWindow();
            // Posted, so that the box's own loop on the other thread handles the click while this
            // thread goes on to watch the screen.
            gx::Post(gx::ChildById(box, gx::answer::Help), gx::buttonmsg::Click, 0, 0);
            sawHelp = brv::test::WaitFor([&] { return help::HelpWindowOf(g_instance) != gx::Window{}; });
            sawBoxUnderHelp = brv::test::WaitFor([&] { return onScreen("Not enough disk space"); }) &&
                              gx::IsWindowVisible(box);
            panelShown = help::ShownPanel(g_instance);
            gx::detail::InjectKey(gx::key::Esc, 0, gx::keyflag::VirtualKey);   // closes the help window
            // Help has to be gone and the box active again before the box is answered, or the
            // answer would come while help still covers it. A wait that fails here shows in the
            // checks after the join.
            brv::test::WaitFor([&] { return help::HelpWindowOf(g_instance) == gx::Window{}; });
            brv::test::WaitFor([&] { return gx::GetActiveWindow() == box; });
        }
        // Whatever was seen, the box is answered, so that the modal loop ends.
        if (!box) box = gx::GetActiveWindow();
        // The command that pressing No would give; it comes back as the answer of MessageBox.
        gx::Post(box, gx::msg::Command, gx::answer::No, gx::source::Button);
    });
    std::uint32_t answer = 0;
    {
        // Lives to the end of this block, so it covers both the modal loop and the join of the
        // user thread.
        brv::test::Deadline limit(std::chrono::seconds(30), "the message box's modal loop to end");
        // 610 is the box's window number, and its table entry {610, 6000, 6100} makes the Help
        // button show panel 6100.
        answer = gx::MessageBox(gx::kDesktop, frame,
                                "There is not enough space to install the components you have selected "
                                "on the D: drive.  Do you wish to continue?",
                                "Brenvik Installation", 610,
                                gx::msgbox::YesNo | gx::msgbox::Help | gx::msgbox::IconWarning | gx::msgbox::Movable);
        user.join();
    }
    EXPECT_TRUE(sawHelp);
    EXPECT_EQ(panelShown, 6100u);
    EXPECT_TRUE(sawBoxUnderHelp);
    EXPECT_EQ(answer, gx::answer::No);
    EXPECT_FALSE(help::HelpWindowOf(g_instance));
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(HelpInstance, OutOfMemoryIsNotifiedAndTheApplicationMayEndHelpThere) {
    Make();
    // Set only after Make(), so the library is already loaded and it is showing a panel that
    // fails.
    help::SetMemoryLimit(1);   // nothing more fits
    EXPECT_EQ(Ask(help::msg::ShowWindowHelp, 1), help::error::NoMemory);
    EXPECT_FALSE(help::HelpWindowOf(g_instance));
    // Compared with the number itself, so a change in the value of the constant fails here.
    EXPECT_EQ(g_errors, (std::vector<std::uint32_t>{0x2007u}));

    // The installer destroys the instance when told it ran out of memory.
    g_destroyOnNoMemory = true;
    // A copy, because AppProc clears g_instance while the request below is still running.
    gx::Window instance = g_instance;
    // The instance is destroyed in the middle of its own request, yet the sender still gets the
    // error code. After telling the application, the help manager must not count on the instance
    // being there.
    EXPECT_EQ(gx::Send(instance, help::msg::ShowIndex, 0, 0), help::error::NoMemory);
    EXPECT_FALSE(g_instance);
    EXPECT_FALSE(help::DestroyInstance(instance));
    EXPECT_FALSE(gx::IsWindow(anchor, instance));
    // One message for each of the two failed requests; destroying the instance added none.
    EXPECT_EQ(g_errors.size(), 2u);
}

}  // namespace
