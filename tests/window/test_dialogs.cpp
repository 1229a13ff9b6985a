// Dialogs, controls, menus, accelerators and message boxes, driven with the keys and clicks
// the displays deliver.
#include <fstream>
#include <sstream>

#include "platform/window/internal.h"
#include "tests/window/gxtest.h"

using namespace gx;
using gxtest::GxTest;
using gxtest::Key;
using gxtest::OnNextIdle;
using gxtest::Pump;

namespace {

// A dialog in the manner of a drive selection: a title, statics, a list, a check box, and
// two push buttons of which the first is the default.
const DlgItemDef kItems[] = {
    {wc::Static, "Choose a drive and the options.", ws::Visible | ss::Text, 5, 80, 150, 8, 0},
    {wc::Static, "Drive:", ws::Visible | ss::Text, 5, 62, 30, 8, 0},
    {wc::ComboBox, "", ws::Visible | ws::TabStop | ws::Group | cbs::DropDownList, 45, 30, 30, 40, 210},
    {wc::Button, "Keep a log", ws::Visible | ws::TabStop | ws::Group | bs::AutoCheckBox, 90, 62, 70, 10, 230},
    {wc::Button, "~OK", ws::Visible | ws::TabStop | ws::Group | bs::PushButton | bs::Default, 30, 10, 38, 13, 220},
    {wc::Button, "Cancel", ws::Visible | ws::TabStop | bs::PushButton, 90, 10, 38, 13, 240},
};
const DlgItemDef kNested[] = {
    {wc::Button, "Inner", ws::Visible | ws::TabStop | bs::PushButton | bs::Default, 10, 10, 38, 13, 1},
};
const DlgTemplateDef kDialogs[] = {
    {100, "Sample Drive Selection", fcf::TitleBar | fcf::DlgBorder, 0, 40, 40, 170, 100, kItems},
    {101, "Inner", fcf::DlgBorder, 0, 60, 60, 80, 40, kNested},
};

const MenuItemDef kMenu1[] = {
    {0, 200, "~Options"},
    {1, 210, "~Set drives...", 0, mia::Disabled},
    {1, 0, nullptr, mis::Separator},
    {1, 220, "~Install", 0, mia::Disabled},
    {1, 225, "~More"},
    {2, 226, "~Deep item", 0, mia::Disabled},
    {1, 0, nullptr, mis::Separator},
    {1, 230, "E~xit\tF3"},
    {0, 300, "~Help"},
    {1, 340, "~Help index..."},
};
const MenuItemDef kMenu400[] = {
    {0, sc::SysMenu, nullptr, mis::Bitmap | mis::SysCommand},
    {1, sc::Move, "~Move\tAlt+F7", mis::Text | mis::SysCommand},
    {1, sc::Size, "~Size\tAlt+F8", mis::Text | mis::SysCommand},
};
const MenuDef kMenus[] = {{1, kMenu1}, {400, kMenu400}};
const AccelDef kAccel1[] = {{af::VirtualKey, vk::F3, 230}, {af::VirtualKey, vk::F5, 220}};
const AccelDef kAccel400[] = {{af::Char | af::Ctrl | af::SysCommand, '-', sc::SysMenu},
                              {af::VirtualKey | af::Alt | af::SysCommand, vk::F7, sc::Move},
                              {af::VirtualKey | af::Alt | af::SysCommand, vk::F8, sc::Size}};
const AccelTableDef kAccels[] = {{1, kAccel1}, {400, kAccel400}};
const StringDef kStrings[] = {{31, "Sample Installation"}, {33, "A rather long text that needs several lines to be shown."}};
const HelpItemDef kHelp[] = {{1, 2000, 2100}};
const HelpTableDef kHelpTables[] = {{1000, kHelp}};
const ResourceModule kRes = {"TEST", kStrings, kMenus, kAccels, kDialogs, kHelpTables, {}, {}};

// What the dialog procedure saw.
struct Seen {
    std::vector<std::uint16_t> commands;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> controls;   // id, code
    void* initParam = nullptr;
    HWND initFocus = 0;
    std::uint32_t inner = 0;
} seen;

MRESULT SampleProc(HWND dlg, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case msg::InitDlg: {
        seen.initParam = PtrFromMp<void>(mp2);
        seen.initFocus = static_cast<HWND>(mp1);
        HWND list = WindowFromID(dlg, 210);
        for (const char* d : {"C", "D", "E"}) ListAppend(list, d);
        SetWindowText(list, "D");
        return 0;
    }
    case msg::Command:
        seen.commands.push_back(Short1(mp1));
        if (Short1(mp1) == 220 || Short1(mp1) == did::Cancel || Short1(mp1) == 240) DismissDlg(dlg, Short1(mp1));
        if (Short1(mp1) == 999) seen.inner = DlgBox(HWND_DESKTOP, dlg, nullptr, &kRes, 101, nullptr);
        return 0;
    case msg::Control: seen.controls.emplace_back(Short1(mp1), Short2(mp1)); return 0;
    default: return DefDlgProc(dlg, m, mp1, mp2);
    }
}

class DialogTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        seen = Seen{};
    }
    HWND Focused() { return QueryFocus(HWND_DESKTOP); }
    std::uint32_t FocusId() { return QueryWindowId(Focused()); }
};

TEST_F(DialogTest, TemplatesAreLaidOutInDialogUnits) {
    int param = 5;
    HWND dlg = LoadDlg(HWND_DESKTOP, 0, SampleProc, &kRes, 100, &param);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(seen.initParam, &param);
    SWP p;
    ASSERT_TRUE(QueryWindowPos(dlg, &p));
    // 2 pixels per unit both ways (average character width 8 / 4, height 16 / 8).
    EXPECT_EQ(p.x, 80);
    EXPECT_EQ(p.y, 80);
    EXPECT_EQ(p.cx, 340);
    EXPECT_EQ(p.cy, 200);
    ASSERT_TRUE(QueryWindowPos(WindowFromID(dlg, 220), &p));
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, 20);
    EXPECT_EQ(p.cx, 76);
    EXPECT_EQ(p.cy, 26);
    POINT pts[2] = {{281, 128}, {-3, 7}};
    ASSERT_TRUE(MapDlgPoints(dlg, pts, 2, true));
    EXPECT_EQ(pts[0].x, 562);
    EXPECT_EQ(pts[0].y, 256);
    EXPECT_EQ(pts[1].x, -6);
    ASSERT_TRUE(MapDlgPoints(dlg, pts, 1, false));
    EXPECT_EQ(pts[0].x, 281);
    EXPECT_EQ(pts[0].y, 128);
    // The first tab stop is offered the focus.
    EXPECT_EQ(seen.initFocus, WindowFromID(dlg, 210));
    EXPECT_EQ(LoadDlg(HWND_DESKTOP, 0, SampleProc, &kRes, 555, nullptr), 0u);
    EXPECT_EQ(DlgBox(HWND_DESKTOP, 0, SampleProc, &kRes, 555, nullptr), did::Error);
    DestroyWindow(dlg);
}

struct KeyCase {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> keys;   // vk, modifiers
    std::uint32_t result;
    std::uint32_t focusBeforeLast;   // the id with the focus before the last key
};

class DialogKeys : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, EnterEscTabAndArrows) {
    const KeyCase& c = GetParam();
    std::vector<std::uint32_t> focusTrail;
    // Run the keys one at a time so that the focus can be seen between them.
    std::uint32_t r = 0;
    {
        HWND dlg = LoadDlg(HWND_DESKTOP, 0, SampleProc, &kRes, 100, nullptr);
        ASSERT_NE(dlg, 0u);
        ShowWindow(dlg, true);
        SetActiveWindow(HWND_DESKTOP, dlg);
        Pump();
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (i + 1 == c.keys.size()) focusTrail.push_back(FocusId());
            Key(c.keys[i].first, c.keys[i].second);
            if (i + 1 < c.keys.size()) Pump();
        }
        r = ProcessDlg(dlg);
        DestroyWindow(dlg);
    }
    EXPECT_EQ(r, c.result) << c.name;
    ASSERT_EQ(focusTrail.size(), 1u);
    EXPECT_EQ(focusTrail[0], c.focusBeforeLast) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogKeys,
    ::testing::Values(
        // Enter anywhere presses the default button; Esc is the cancel command.
        KeyCase{"Enter on the list", {{vk::Newline, 0}}, 220, 210},
        KeyCase{"Esc", {{vk::Esc, 0}}, did::Cancel, 210},
        // Tab goes through the tab stops in order and wraps; Shift+Tab goes back.
        KeyCase{"Tab to the check box, Enter", {{vk::Tab, 0}, {vk::Newline, 0}}, 220, 230},
        KeyCase{"Tab three times, Enter on Cancel", {{vk::Tab, 0}, {vk::Tab, 0}, {vk::Tab, 0}, {vk::Newline, 0}}, 240, 240},
        KeyCase{"Tab wraps to the list", {{vk::Tab, 0}, {vk::Tab, 0}, {vk::Tab, 0}, {vk::Tab, 0}, {vk::Esc, 0}}, did::Cancel, 210},
        KeyCase{"Backtab from the list to Cancel", {{vk::Backtab, kc::Shift}, {vk::Space, 0}}, 240, 240},
        // The arrows move within a group: OK and Cancel form one.
        KeyCase{"Right from OK to Cancel", {{vk::Tab, 0}, {vk::Tab, 0}, {vk::Right, 0}, {vk::Newline, 0}}, 240, 240},
        KeyCase{"Right from Cancel wraps to OK", {{vk::Backtab, kc::Shift}, {vk::Right, 0}, {vk::Space, 0}}, 220, 220}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(DialogTest, CheckBoxSpaceClickAndDoubleClickNotify) {
    HWND dlg = LoadDlg(HWND_DESKTOP, 0, SampleProc, &kRes, 100, nullptr);
    ShowWindow(dlg, true);
    SetActiveWindow(HWND_DESKTOP, dlg);
    HWND box = WindowFromID(dlg, 230);
    Pump();
    Key(vk::Tab);
    Key(vk::Space);   // on the check box: ticks it
    Pump();
    EXPECT_TRUE(QueryButtonCheck(box));
    gxtest::Click(box);   // a click unticks it and gives it the focus
    Pump();
    EXPECT_FALSE(QueryButtonCheck(box));
    gxtest::Click(box, true);   // a double click: two toggles, the second reported as code 2
    Pump();
    EXPECT_FALSE(QueryButtonCheck(box));
    using P = std::pair<std::uint16_t, std::uint16_t>;
    EXPECT_EQ(seen.controls, (std::vector<P>{{230, bn::Clicked}, {230, bn::Clicked}, {230, bn::Clicked}, {230, bn::DblClicked}}));
    DestroyWindow(dlg);
}

TEST_F(DialogTest, DropDownListAppendsSetsReadsAndOpens) {
    HWND dlg = LoadDlg(HWND_DESKTOP, 0, SampleProc, &kRes, 100, nullptr);
    ShowWindow(dlg, true);
    SetActiveWindow(HWND_DESKTOP, dlg);
    HWND list = WindowFromID(dlg, 210);
    Pump();
    char t[8];
    QueryWindowText(list, sizeof t, t);
    EXPECT_STREQ(t, "D");   // set by text at initialization
    EXPECT_EQ(SendMsg(list, lm::QueryItemCount, 0, 0), 3u);
    EXPECT_EQ(SendMsg(list, lm::QuerySelection, 0, 0), 1u);
    // Alt+Down opens the list; Down and Enter choose the next entry.
    Key(vk::Down, kc::Alt);
    Pump();
    EXPECT_NE(gxtest::Screen().find(" E "), std::string::npos);
    Key(vk::Down);
    Key(vk::Newline);
    Pump();
    QueryWindowText(list, sizeof t, t);
    EXPECT_STREQ(t, "E");
    // A click opens it, a click on an entry chooses it.
    gxtest::Click(list);
    Pump();
    {
        int x, y;
        {
            std::lock_guard lk(gx::detail::S().mu);
            gx::detail::CellRect l = gx::detail::ComboListRectL(gx::detail::FindL(list));
            gx::detail::CellCentre(l.c0 + 1, l.r0, gx::detail::S().screenH, x, y);
        }
        gx::detail::InjectClick(x, y, false);
    }
    Pump();
    QueryWindowText(list, sizeof t, t);
    EXPECT_STREQ(t, "C");
    // The dialog's Enter still works after the list closed.
    Key(vk::Newline);
    EXPECT_EQ(ProcessDlg(dlg), 220u);
    int selects = 0;
    for (auto& [id, code] : seen.controls)
        if (id == 210 && code == cbn::Select) ++selects;
    EXPECT_EQ(selects, 2);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ModalLoopsNestAndOwnersAreDisabledMeanwhile) {
    HWND owner = LoadDlg(HWND_DESKTOP, 0, SampleProc, &kRes, 100, nullptr);
    ShowWindow(owner, true);
    bool ownerEnabledInside = true;
    OnNextIdle([&] {
        PostMsg(owner, msg::Command, 999, 0);   // the outer dialog opens the inner one
        OnNextIdle([&] {
            ownerEnabledInside = IsWindowEnabled(owner);
            Key(vk::Newline);   // ends the inner dialog with its default button's id (1)
            OnNextIdle([] { Key(vk::Esc); });   // then the outer with Esc
        });
    });
    std::uint32_t r = ProcessDlg(owner);
    EXPECT_EQ(seen.inner, 1u);
    EXPECT_EQ(r, did::Cancel);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

struct BoxCase {
    std::uint32_t style;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> keys;
    std::uint32_t answer;
};
class MessageBoxAnswers : public DialogTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxAnswers, ByButtonId) {
    const BoxCase& c = GetParam();
    OnNextIdle([&] {
        for (auto [k, m] : c.keys) Key(k, m);
    });
    EXPECT_EQ(MessageBox(HWND_DESKTOP, 0, "Question?", "Title", 600, c.style), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxAnswers,
    ::testing::Values(BoxCase{mb::Ok, {{vk::Newline, 0}}, mbid::Ok},
                      BoxCase{mb::Ok | mb::IconWarning | mb::Moveable, {{vk::Esc, 0}}, mbid::Ok},
                      BoxCase{mb::YesNo | mb::IconQuestion, {{vk::Newline, 0}}, mbid::Yes},
                      BoxCase{mb::YesNo, {{vk::Tab, 0}, {vk::Newline, 0}}, mbid::No},
                      BoxCase{mb::YesNo, {{vk::Esc, 0}, {vk::Right, 0}, {vk::Space, 0}}, mbid::No},   // Esc: no answer
                      BoxCase{mb::YesNo | mb::DefButton2, {{vk::Newline, 0}}, mbid::No},
                      BoxCase{mb::Enter, {{vk::Esc, 0}}, mbid::Enter},
                      BoxCase{mb::OkCancel, {{vk::Esc, 0}}, mbid::Cancel},
                      BoxCase{mb::YesNo | mb::Help, {{vk::Backtab, kc::Shift}, {vk::Space, 0}, {vk::Tab, 0}, {vk::Newline, 0}}, mbid::Yes}));

int helpCalls = 0;
std::uint32_t helpMode = 0, helpTopic = 0;
int HelpHook(HAB, std::uint32_t mode, HWND, std::uint32_t topic, std::uint32_t) {
    ++helpCalls;
    helpMode = mode;
    helpTopic = topic;
    return 1;
}

TEST_F(DialogTest, MessageBoxHelpButtonAsksForHelpWithTheWindowNumberAndStaysOpen) {
    helpCalls = 0;
    SetHelpHook(hab, HelpHook);
    std::string screen;
    OnNextIdle([&] {
        screen = gxtest::Screen();
        Key(vk::Backtab, kc::Shift);   // from Yes back to Help
        Key(vk::Newline);              // Help: asks, the box stays
        Key(vk::Tab);                  // to Yes
        Key(vk::Tab);                  // to No
        Key(vk::Newline);
    });
    std::uint32_t r = MessageBox(HWND_DESKTOP, 0, "There is not enough space.", "Sample Installation", 610,
                                 mb::YesNo | mb::Help | mb::IconWarning | mb::Moveable);
    EXPECT_EQ(r, mbid::No);
    EXPECT_EQ(helpCalls, 1);
    EXPECT_EQ(helpMode, hlpm::MessageBox);
    EXPECT_EQ(helpTopic, 610u);
    EXPECT_NE(screen.find("Sample Installation"), std::string::npos);
    EXPECT_NE(screen.find("There is not enough space."), std::string::npos);
    EXPECT_NE(screen.find("│ ! │"), std::string::npos);
    EXPECT_NE(screen.find("Help"), std::string::npos);
    SetHelpHook(hab, nullptr);
}

TEST_F(DialogTest, MovableMessageBoxMovesWithTheKeyItsSystemMenuShows) {
    SWP before{}, after{};
    std::string menuText;
    OnNextIdle([&] {
        HWND box = QueryActiveWindow(HWND_DESKTOP);
        QueryWindowPos(box, &before);
        Key(vk::F7, kc::Alt);
        Key(vk::Left);
        Key(vk::Up);
        Key(vk::Newline);   // ends the move; the box stays open
        OnNextIdle([&, box] {
            QueryWindowPos(box, &after);
            Key(vk::Newline);
        });
    });
    EXPECT_EQ(MessageBox(HWND_DESKTOP, 0, "Do you really want to exit?", "Sample Installation", 600,
                         mb::YesNo | mb::IconQuestion | mb::Moveable),
              mbid::Yes);
    EXPECT_EQ(after.x, before.x - 8);
    EXPECT_EQ(after.y, before.y + 16);
    // Without a system menu the box stays where it is.
    OnNextIdle([&] {
        HWND box = QueryActiveWindow(HWND_DESKTOP);
        QueryWindowPos(box, &before);
        Key(vk::F7, kc::Alt);
        Key(vk::Left);
        OnNextIdle([&, box] {
            QueryWindowPos(box, &after);
            Key(vk::Newline);
        });
    });
    EXPECT_EQ(MessageBox(HWND_DESKTOP, 0, "Fixed.", "Sample Installation", 1, mb::Ok), mbid::Ok);
    EXPECT_EQ(after.x, before.x);
}

TEST_F(DialogTest, MessageBoxFromAThreadWithoutQueueFails) {
    std::uint32_t r = 0;
    std::thread t([&] { r = MessageBox(HWND_DESKTOP, 0, "x", "y", 1, mb::Ok); });
    t.join();
    EXPECT_EQ(r, mbid::Error);
}

// ---- Frames, menus and accelerators

std::vector<std::uint16_t> clientCommands;
MRESULT ClientProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    if (m == msg::Command) {
        clientCommands.push_back(Short1(mp1));
        return 0;
    }
    return DefWindowProc(h, m, mp1, mp2);
}

class FrameTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        clientCommands.clear();
        ASSERT_TRUE(RegisterClass(hab, "TestClient", ClientProc, cs::SizeRedraw, 0));
        std::uint32_t fl = fcf::TitleBar | fcf::SysMenu | fcf::Menu | fcf::SizeBorder | fcf::MinMax | fcf::ShellPosition |
                           fcf::AccelTable | fcf::TaskList;
        frame = CreateStdWindow(HWND_DESKTOP, ws::Visible, &fl, "TestClient", "Sample Installation", 0, &kRes, 1, &client);
        ASSERT_NE(frame, 0u);
        ASSERT_NE(client, 0u);
        menu = WindowFromID(frame, fid::Menu);
        ASSERT_NE(menu, 0u);
        Pump();
    }
    HWND frame = 0, client = 0, menu = 0;
};

TEST_F(FrameTest, MenuItemsAreEnabledByIdThroughTheSubmenus) {
    EXPECT_FALSE(IsMenuItemEnabled(menu, 210));
    EXPECT_FALSE(IsMenuItemEnabled(menu, 226));
    EXPECT_TRUE(EnableMenuItem(menu, 210, true));
    EXPECT_TRUE(EnableMenuItem(menu, 226, true));   // two levels down
    EXPECT_TRUE(IsMenuItemEnabled(menu, 210));
    EXPECT_TRUE(IsMenuItemEnabled(menu, 226));
    EXPECT_FALSE(EnableMenuItem(menu, 4242, true));
    // Only the top level without the search flag.
    EXPECT_EQ(SendMsg(menu, mm::SetItemAttr, MpFrom2Short(210, 0), MpFrom2Short(mia::Disabled, mia::Disabled)), 0u);
    EXPECT_EQ(SendMsg(menu, mm::SetItemAttr, MpFrom2Short(210, 1), MpFrom2Short(mia::Disabled, mia::Disabled)), 1u);
    EXPECT_EQ(SendMsg(menu, mm::QueryItemAttr, MpFrom2Short(210, 1), mia::Disabled), mia::Disabled);
}

TEST_F(FrameTest, AcceleratorsAndMenuKeysDeliverCommandsToTheClient) {
    Key(vk::F3);   // accelerator
    Key(vk::F5);   // accelerator of a disabled item: dropped
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230}));
    EnableMenuItem(menu, 220, true);
    // F10 highlights the bar; Down pulls Options down on "Set drives..." (disabled), Down
    // skips the separator to Install.
    Key(vk::F10);
    Key(vk::Down);
    Key(vk::Down);
    Pump();
    std::string s = gxtest::Screen();
    EXPECT_NE(s.find("Set drives..."), std::string::npos);
    EXPECT_NE(s.find("F3"), std::string::npos);   // the shortcut text
    Key(vk::Newline);
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230, 220}));
    EXPECT_EQ(gxtest::Screen().find("Set drives..."), std::string::npos);   // closed
    // Alt+mnemonic opens a submenu; its mnemonics choose; a disabled item does nothing.
    gxtest::Char(U'o', kc::Alt);
    gxtest::Char(U's');   // Set drives: disabled
    Pump();
    gxtest::Char(U'x');   // Exit
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230, 220, 230}));
    // Choosing by path, as scenarios do.
    EXPECT_EQ(gx::detail::ChooseMenuPath(frame, {"Options", "Set drives..."}), "menu item \"Set drives...\" is disabled");
    EXPECT_EQ(gx::detail::ChooseMenuPath(frame, {"Help", "Help index..."}), "");
    Pump();
    EXPECT_EQ(clientCommands.back(), 340);
}

// A client that keeps every character to itself (as a window that moves its own focus does).
MRESULT GreedyClientProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    if (m == msg::Char) return 0;
    return ClientProc(h, m, mp1, mp2);
}

TEST_F(FrameTest, AltAndAMenuLetterOpensTheMenuEvenWhenTheClientKeepsItsKeys) {
    ASSERT_TRUE(RegisterClass(hab, "GreedyClient", GreedyClientProc, 0, 0));
    std::uint32_t fl = fcf::TitleBar | fcf::SysMenu | fcf::Menu | fcf::SizeBorder | fcf::AccelTable;
    HWND greedyClient = 0;
    HWND greedy = CreateStdWindow(HWND_DESKTOP, ws::Visible, &fl, "GreedyClient", "Greedy", 0, &kRes, 1, &greedyClient);
    ASSERT_NE(greedy, 0u);
    HWND box = CreateWindow(greedyClient, wc::Button, "Tick", ws::Visible | bs::AutoCheckBox, 8, 8, 80, 16, greedyClient,
                            HWND_TOP, 5, nullptr, nullptr);
    SetActiveWindow(HWND_DESKTOP, greedy);
    SetFocus(HWND_DESKTOP, box);
    Pump();
    gxtest::Char(U'z', kc::Alt);   // no such mnemonic: the focus window gets it, nothing opens
    Pump();
    EXPECT_EQ(gxtest::Screen().find("Help index..."), std::string::npos);
    gxtest::Char(U'H', kc::Alt | kc::Shift);   // Help, whatever the case
    Pump();
    EXPECT_NE(gxtest::Screen().find("Help index..."), std::string::npos) << gxtest::Screen();
    gxtest::Char(U'h');   // its item "Help index..."
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{340}));
    EXPECT_FALSE(QueryButtonCheck(box));   // the letters never reached the check box
    DestroyWindow(greedy);
}

TEST_F(FrameTest, F1OnAMenuItemAsksForItsHelpAndClosesTheMenu) {
    helpCalls = 0;
    std::uint32_t subtopic = 0;
    static std::uint32_t* seenSub;
    seenSub = &subtopic;
    SetHelpHook(hab, [](HAB, std::uint32_t mode, HWND, std::uint32_t topic, std::uint32_t sub) {
        ++helpCalls;
        helpMode = mode;
        helpTopic = topic;
        *seenSub = sub;
        return 1;
    });
    Key(vk::F10);
    Key(vk::Down);   // Options pulled down on "Set drives..." (disabled items have help too)
    Pump();
    ASSERT_NE(gxtest::Screen().find("Set drives..."), std::string::npos);
    Key(vk::F1);
    Pump();
    EXPECT_EQ(helpCalls, 1);
    EXPECT_EQ(helpMode, hlpm::Menu);
    EXPECT_EQ(helpTopic, QueryWindowId(frame));
    EXPECT_EQ(subtopic, 210u);
    EXPECT_EQ(gxtest::Screen().find("Set drives..."), std::string::npos);   // the menu is closed
    EXPECT_EQ(gx::Snapshot().find("menu: open"), std::string::npos);
    Key(vk::F3);   // keys reach the frame again
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230}));
    SetHelpHook(hab, nullptr);
}

TEST_F(FrameTest, TheQuitOfTheSystemMenuCloseAndTheTaskList) {
    SWCNTRL list[4];
    ASSERT_EQ(QuerySwitchList(list, 4), 1u);
    EXPECT_EQ(list[0].hwnd, frame);
    EXPECT_STREQ(list[0].szSwtitle, "Sample Installation");
    Key(vk::F4, kc::Alt);   // close: the default handling posts the quit message
    QMSG q;
    bool quit = false;
    for (int i = 0; i < 50 && !quit; ++i) {
        if (!GetMsg(hab, &q, 0, 0, 0)) quit = true;
        else DispatchMsg(hab, &q);
    }
    EXPECT_TRUE(quit);
}

TEST_F(FrameTest, DialogSystemMenuFromResourcesMovesAndSizesByKeyboard) {
    // The set-up a program makes for its dialogs: menu 400 as the title-bar menu, stock bitmap
    // 25 on its top item, accelerators 400 on the frame.
    HWND dlg = LoadDlg(HWND_DESKTOP, frame, SampleProc, &kRes, 100, nullptr);
    HWND sys = LoadMenu(dlg, &kRes, 400);
    ASSERT_NE(sys, 0u);
    SetWindowBits(sys, qwl::Style, ms::TitleButton, ms::TitleButton | ms::ActionBar);
    SetWindowULong(sys, qwl::Id, fid::SysMenu);
    EXPECT_EQ(SendMsg(sys, mm::SetItemHandle, sc::SysMenu, GetSysBitmap(HWND_DESKTOP, sbmp::ChildSysMenu)), 1u);
    SendMsg(dlg, msg::UpdateFrame, fcf::SysMenu, 0);
    SetAccelTable(hab, LoadAccelTable(hab, &kRes, 400), dlg);
    SWP before, after;
    QueryWindowPos(dlg, &before);
    OnNextIdle([&] {
        EXPECT_NE(gxtest::Screen().find("╔[≡]"), std::string::npos) << gxtest::Screen();
        Key(vk::F7, kc::Alt);   // move: arrows, then Enter
        Key(vk::Right);
        Key(vk::Right);
        Key(vk::Up);
        Key(vk::Newline);
        Key(vk::F8, kc::Alt);   // size: Esc puts it back as it was
        Key(vk::Right);
        Key(vk::Esc);
        gxtest::Char(U'-', kc::Ctrl);   // the system menu, with Move and Size in it
        OnNextIdle([&] {
            std::string s = gxtest::Screen();
            EXPECT_NE(s.find("Move"), std::string::npos);
            EXPECT_NE(s.find("Alt+F8"), std::string::npos);
            Key(vk::Esc);
            Key(vk::Esc);
        });
    });
    EXPECT_EQ(ProcessDlg(dlg), did::Cancel);
    QueryWindowPos(dlg, &after);
    EXPECT_EQ(after.x, before.x + 16);
    EXPECT_EQ(after.y, before.y + 16);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
    DestroyWindow(dlg);
}

TEST_F(FrameTest, ResourcesLoadByNumberAndBoundedBuffers) {
    char buf[512];
    EXPECT_EQ(LoadString(hab, &kRes, 31, sizeof buf, buf), 19);
    EXPECT_STREQ(buf, "Sample Installation");
    char small[7];
    EXPECT_EQ(LoadString(hab, &kRes, 31, sizeof small, small), 6);
    EXPECT_STREQ(small, "Sample");
    EXPECT_EQ(LoadString(hab, &kRes, 4242, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    const HelpTableDef* t = FindHelpTable(&kRes, 1000);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->items[0].subTable, 2000);
    EXPECT_EQ(FindHelpTable(&kRes, 1001), nullptr);
    EXPECT_EQ(LoadMenu(frame, &kRes, 77), 0u);
    EXPECT_EQ(LoadAccelTable(hab, &kRes, 77), 0u);
    FONTMETRICS fm;
    HPS ps = GetPS(client);
    ASSERT_TRUE(QueryFontMetrics(ps, sizeof fm, &fm));
    ReleasePS(ps);
    EXPECT_EQ(fm.lMaxBaselineExt, 16);
    EXPECT_EQ(fm.lAveCharWidth, 8);
    EXPECT_EQ(fm.lInternalLeading, 0);
    EXPECT_EQ(QuerySysValue(HWND_DESKTOP, sv::CxScreen), 640);
    EXPECT_EQ(QuerySysValue(HWND_DESKTOP, sv::CyScreen), 480);
    EXPECT_NE(GetSysBitmap(HWND_DESKTOP, sbmp::ChildSysMenu), 0u);
    EXPECT_EQ(GetSysBitmap(HWND_DESKTOP, 999), 0u);
}

TEST_F(FrameTest, AlarmsAreRecorded) {
    std::uint32_t before = QueryAlarmCount();
    EXPECT_TRUE(Alarm(HWND_DESKTOP, wa::Error));
    EXPECT_TRUE(Alarm(HWND_DESKTOP, wa::Warning));
    EXPECT_FALSE(Alarm(HWND_DESKTOP, 17));
    ASSERT_EQ(QueryAlarmCount(), before + 2);
    EXPECT_EQ(QueryAlarm(before), wa::Error);
    EXPECT_EQ(QueryAlarm(before + 1), wa::Warning);
    EXPECT_EQ(QueryAlarm(before + 2), 0xFFFFFFFFu);
}

// ---- The text snapshot of a sample dialog

TEST_F(DialogTest, SnapshotOfASampleDialog) {
    std::string snap;
    OnNextIdle([&] {
        snap = Snapshot();
        Key(vk::Esc);
    });
    HWND dlg = LoadDlg(HWND_DESKTOP, 0, SampleProc, &kRes, 100, nullptr);
    ShowWindow(dlg, true);
    EXPECT_EQ(ProcessDlg(dlg), did::Cancel);
    DestroyWindow(dlg);
    std::string file = std::string(GX_SOURCE_DIR) + "/tests/window/data/sample_dialog.txt";
    if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << snap;
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(snap, want.str());
}

TEST_F(DialogTest, StaticTextWrapsWordsOnSeveralLines) {
    auto lines = gx::detail::WrapText("An error occurred while transferring files for Sample Programs:\r\nThe system cannot find the file specified.", 20);
    std::vector<std::string> want = {"An error occurred", "while transferring", "files for Sample", "Programs:",
                                     "The system cannot", "find the file", "specified."};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(gx::detail::WrapText("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_EQ(gx::detail::WrapText("", 4), (std::vector<std::string>{""}));
}

}  // namespace
