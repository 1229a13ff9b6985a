// Dialogs, controls, menus, accelerators and message boxes, driven with the keys and clicks
// the displays deliver.
#include <fstream>
#include <sstream>

#include "platform/window/display/display.h"
#include "platform/window/internal.h"
#include "tests/window/gxtest.h"

using namespace gx;
using gxtest::GxTest;
using gxtest::Key;
using gxtest::OnNextIdle;
using gxtest::Pump;

namespace {

// A dialog in the manner of a drive selection: a title, statics, a list, a check box, and
// two push buttons of which the first is the default. The list's field (its top 12 units)
// shares the bottom edge of its label "Drive:", as a label and its field share a row.
const DialogItemDef kItems[] = {
    {classname::Static, "Choose a drive and the options.", style::Visible | staticstyle::Text, 5, 80, 150, 8, 0},
    {classname::Static, "Drive:", style::Visible | staticstyle::Text, 5, 62, 30, 8, 0},
    {classname::ComboBox, "", style::Visible | style::TabStop | style::Group | combostyle::DropDownList, 45, 30, 30, 44, 210},
    {classname::Button, "Keep a log", style::Visible | style::TabStop | style::Group | buttonstyle::AutoCheckBox, 90, 62, 70, 10, 230},
    {classname::Button, "~OK", style::Visible | style::TabStop | style::Group | buttonstyle::PushButton | buttonstyle::Default, 30, 10, 38, 13, 220},
    {classname::Button, "Cancel", style::Visible | style::TabStop | buttonstyle::PushButton, 90, 10, 38, 13, 240},
};
// Opened without a dialog procedure, so the default handling has to turn the button's command into
// the result. Enter presses the default button, id 1, and ShowDialog then returns 1, which
// SampleProc stores in seen.inner.
const DialogItemDef kNested[] = {
    {classname::Button, "Inner", style::Visible | style::TabStop | buttonstyle::PushButton | buttonstyle::Default, 10, 10, 38, 13, 1},
};
// Positions and sizes are in dialog units, with y counted upwards from the bottom. The layout test
// and the saved snapshot both depend on the figures of dialog 100, so a change here has to be
// carried over to them.
const DialogDef kDialogs[] = {
    {100, "Sample Drive Selection", frameflag::TitleBar | frameflag::DialogBorder, 0, 40, 40, 170, 100, kItems},
    {101, "Inner", frameflag::DialogBorder, 0, 60, 60, 80, 40, kNested},
};

// The first number is the depth: 0 is an item on the bar, 1 an item of its pull-down, 2 an item of
// the submenu under the depth 1 item before it. So 226 lies under 225, which lies under 200. Items
// 210, 220 and 226 start disabled, and the tests count on that.
const MenuItemDef kMenu1[] = {
    {0, 200, "~Options"},
    {1, 210, "~Set drives...", 0, itemattr::Disabled},
    {1, 0, nullptr, itemstyle::Separator},
    {1, 220, "~Install", 0, itemattr::Disabled},
    {1, 225, "~More"},
    {2, 226, "~Deep item", 0, itemattr::Disabled},
    {1, 0, nullptr, itemstyle::Separator},
    {1, 230, "E~xit\tF3"},
    {0, 300, "~Help"},
    {1, 340, "~Help index..."},
};
// The top item shows a bitmap and so has a null text; the test that loads this menu supplies the
// picture with SetItemBitmap.
const MenuItemDef kMenu400[] = {
    {0, syscmd::OpenSystemMenu, nullptr, itemstyle::Bitmap | itemstyle::SystemCommand},
    {1, syscmd::Move, "~Move\tAlt+F7", itemstyle::Text | itemstyle::SystemCommand},
    {1, syscmd::Size, "~Size\tAlt+F8", itemstyle::Text | itemstyle::SystemCommand},
};
const MenuDef kMenus[] = {{1, kMenu1}, {400, kMenu400}};
// F3 leads to an enabled item and F5 to 220, which starts disabled, so one table covers both a
// delivered and a dropped shortcut. The ids must match those in kMenu1.
const KeyDef kAccel1[] = {{keydef::VirtualKey, key::F3, 230}, {keydef::VirtualKey, key::F5, 220}};
// These carry the same system commands as the items of menu 400, so the shortcut texts shown
// there, such as Alt+F7 for Move, must agree with the keys here.
const KeyDef kAccel400[] = {{keydef::Char | keydef::Ctrl | keydef::SystemCommand, '-', syscmd::OpenSystemMenu},
                              {keydef::VirtualKey | keydef::Alt | keydef::SystemCommand, key::F7, syscmd::Move},
                              {keydef::VirtualKey | keydef::Alt | keydef::SystemCommand, key::F8, syscmd::Size}};
const KeyTableDef kAccels[] = {{1, kAccel1}, {400, kAccel400}};
const StringDef kStrings[] = {{31, "Sample Installation"}, {33, "A rather long text that needs several lines to be shown."}};
const HelpItemDef kHelp[] = {{1, 2000, 2100}};
const HelpTableDef kHelpTables[] = {{1000, kHelp}};
// Menu and key table share the number 1 because CreateFrame takes a single resource number for
// both. The pair numbered 400 is loaded by hand in the test of the dialog's system menu.
const ResourceModule kRes = {"TEST", kStrings, kMenus, kAccels, kDialogs, kHelpTables, {}, {}};

// What the dialog procedure saw.
struct Seen {
    std::vector<std::uint16_t> commands;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> controls;   // id, code
    void* initParam = nullptr;
    Window initFocus{};
    // Result of the nested dialog; stays 0 until ShowDialog returns in SampleProc.
    std::uint32_t inner = 0;
} seen;

// Records what arrives, so that tests can check it after the dialog has ended. InitDialog and the
// handled commands and notifications return here; the rest goes to DefaultDialogProc, which does
// the work of keys and focus.
Reply SampleProc(Window dlg, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::InitDialog: {
        seen.initParam = PointerFromParam<void>(param2);
        // param1 names the control that is offered the focus. Returning 0 from this message leaves
        // the focus there, which is why the key cases start on id 210.
        seen.initFocus = static_cast<Window>(param1);
        Window list = ChildById(dlg, 210);
        for (const char* d : {"C", "D", "E"}) ListAppend(list, d);
        // Setting the text to that of an entry also selects it: D is the second of C, D, E, so the
        // selection index becomes 1.
        SetText(list, "D");
        return 0;
    }
    case msg::Command:
        seen.commands.push_back(Low16(param1));
        // The command id itself becomes the dialog's result, so RunDialog returns 220 for OK, 240
        // for the Cancel button and dialogid::Cancel for Esc. The last two differ, which lets a
        // test tell the button from the key.
        if (Low16(param1) == 220 || Low16(param1) == dialogid::Cancel || Low16(param1) == 240) DismissDialog(dlg, Low16(param1));
        // ShowDialog runs its own message loop inside this message, so the outer dialog's command
        // does not return until the inner dialog has ended.
        if (Low16(param1) == 999) seen.inner = ShowDialog(kDesktop, dlg, nullptr, &kRes, 101, nullptr);
        return 0;
    case msg::Notify: seen.controls.emplace_back(Low16(param1), High16(param1)); return 0;
    default: return DefaultDialogProc(dlg, m, param1, param2);
    }
}

class DialogTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        // seen is shared by the tests in this process, so it is emptied before a dialog can write
        // to it.
        seen = Seen{};
    }
    Window Focused() { return GetFocus(); }
    std::uint32_t FocusId() { return GetId(Focused()); }
};

TEST_F(DialogTest, TemplatesAreLaidOutInDialogUnits) {
    int param = 5;
    // LoadDialog creates the dialog and sends InitDialog before it returns, but runs no loop. That
    // is why seen.initParam can be checked at once.
    Window dlg = LoadDialog(kDesktop, {}, SampleProc, &kRes, 100, &param);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(seen.initParam, &param);
    Placement p;
    ASSERT_TRUE(GetPlacement(dlg, &p));
    // 2 pixels per unit both ways (average character width 8 / 4, height 16 / 8).
    EXPECT_EQ(p.x, 80);
    EXPECT_EQ(p.y, 80);
    EXPECT_EQ(p.width, 340);
    EXPECT_EQ(p.height, 200);
    ASSERT_TRUE(GetPlacement(ChildById(dlg, 220), &p));
    // The button's 30, 10, 38, 13 units doubled. Its position is relative to the dialog, not to
    // the screen.
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, 20);
    EXPECT_EQ(p.width, 76);
    EXPECT_EQ(p.height, 26);
    Point pts[2] = {{281, 128}, {-3, 7}};
    // With true the points go from dialog units to pixels in place, and with false back again. The
    // negative point checks that the sign survives: -3 becomes -6.
    ASSERT_TRUE(MapDialogPoints(dlg, pts, 2, true));
    EXPECT_EQ(pts[0].x, 562);
    EXPECT_EQ(pts[0].y, 256);
    EXPECT_EQ(pts[1].x, -6);
    // The count is 1, so just the first point is converted back: 562 / 2 is 281 and 256 / 2 is
    // 128.
    ASSERT_TRUE(MapDialogPoints(dlg, pts, 1, false));
    EXPECT_EQ(pts[0].x, 281);
    EXPECT_EQ(pts[0].y, 128);
    // The first tab stop is offered the focus.
    EXPECT_EQ(seen.initFocus, ChildById(dlg, 210));
    // No dialog 555 exists in kRes. Loading reports that with a null window, while ShowDialog,
    // whose result is a number, reports it with dialogid::Error.
    EXPECT_FALSE(LoadDialog(kDesktop, {}, SampleProc, &kRes, 555, nullptr));
    EXPECT_EQ(ShowDialog(kDesktop, {}, SampleProc, &kRes, 555, nullptr), dialogid::Error);
    DestroyWindow(dlg);
}

struct KeyCase {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> keys;   // vk, modifiers
    // Id of the command that ended the dialog, as passed to DismissDialog by SampleProc.
    std::uint32_t result;
    std::uint32_t focusBeforeLast;   // the id with the focus before the last key
};

class DialogKeys : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

// Plays the keys of one case against a fresh dialog and checks both where the focus was and how
// the dialog ended. The earlier keys are pumped one by one, while the last is left in the queue
// for RunDialog.
TEST_P(DialogKeys, EnterEscTabAndArrows) {
    const KeyCase& c = GetParam();
    std::vector<std::uint32_t> focusTrail;
    // Run the keys one at a time so that the focus can be seen between them.
    std::uint32_t r = 0;
    {
        Window dlg = LoadDialog(kDesktop, {}, SampleProc, &kRes, 100, nullptr);
        ASSERT_TRUE(dlg);
        ShowWindow(dlg, true);
        SetActiveWindow(dlg);
        Pump();
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // By now the keys before the last have been handled, so this is the control that will
            // receive the last one.
            if (i + 1 == c.keys.size()) focusTrail.push_back(FocusId());
            Key(c.keys[i].first, c.keys[i].second);
            // The last key must not be pumped here: it is meant to end the dialog, and RunDialog's
            // loop has to see it to return its answer.
            if (i + 1 < c.keys.size()) Pump();
        }
        r = RunDialog(dlg);
        DestroyWindow(dlg);
    }
    EXPECT_EQ(r, c.result) << c.name;
    ASSERT_EQ(focusTrail.size(), 1u);
    EXPECT_EQ(focusTrail[0], c.focusBeforeLast) << c.name;
}

// The tab order is 210, 230, 220, 240 and back to 210, so three Tabs reach Cancel and a fourth
// returns to the list. Enter on a push button presses that button in place of the default, which
// is why Enter on Cancel gives 240. Cancel lacks the Group style and so belongs to the group that
// OK opens; Right therefore wraps between these two.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogKeys,
    ::testing::Values(
        // Enter anywhere presses the default button; Esc is the cancel command.
        KeyCase{"Enter on the list", {{key::Enter, 0}}, 220, 210},
        KeyCase{"Esc", {{key::Esc, 0}}, dialogid::Cancel, 210},
        // Tab goes through the tab stops in order and wraps; Shift+Tab goes back.
        KeyCase{"Tab to the check box, Enter", {{key::Tab, 0}, {key::Enter, 0}}, 220, 230},
        KeyCase{"Tab three times, Enter on Cancel", {{key::Tab, 0}, {key::Tab, 0}, {key::Tab, 0}, {key::Enter, 0}}, 240, 240},
        KeyCase{"Tab wraps to the list", {{key::Tab, 0}, {key::Tab, 0}, {key::Tab, 0}, {key::Tab, 0}, {key::Esc, 0}}, dialogid::Cancel, 210},
        KeyCase{"Backtab from the list to Cancel", {{key::Backtab, keyflag::Shift}, {key::Space, 0}}, 240, 240},
        // The arrows move within a group: OK and Cancel form one.
        KeyCase{"Right from OK to Cancel", {{key::Tab, 0}, {key::Tab, 0}, {key::Right, 0}, {key::Enter, 0}}, 240, 240},
        KeyCase{"Right from Cancel wraps to OK", {{key::Backtab, keyflag::Shift}, {key::Right, 0}, {key::Space, 0}}, 220, 220}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return "case" + std::to_string(i.index); });

// Follows the check box through four toggles: Space ticks it, the click unticks it, and the double
// click ticks and unticks it again. The state after the double click is thus the same as before,
// and the notifications are what shows that it was handled.
TEST_F(DialogTest, CheckBoxSpaceClickAndDoubleClickNotify) {
    Window dlg = LoadDialog(kDesktop, {}, SampleProc, &kRes, 100, nullptr);
    ShowWindow(dlg, true);
    SetActiveWindow(dlg);
    Window box = ChildById(dlg, 230);
    Pump();
    Key(key::Tab);
    Key(key::Space);   // on the check box: ticks it
    Pump();
    EXPECT_TRUE(IsChecked(box));
    gxtest::Click(box);   // a click unticks it and gives it the focus
    Pump();
    EXPECT_FALSE(IsChecked(box));
    gxtest::Click(box, true);   // a double click: two toggles, the second reported as code 2
    Pump();
    EXPECT_FALSE(IsChecked(box));
    using P = std::pair<std::uint16_t, std::uint16_t>;
    // The whole list is compared, so a stray notification from another control, for instance from
    // filling the drive list or moving the focus off it, would fail the test too.
    EXPECT_EQ(seen.controls, (std::vector<P>{{230, notify::Clicked}, {230, notify::Clicked}, {230, notify::Clicked}, {230, notify::DoubleClicked}}));
    DestroyWindow(dlg);
}

TEST_F(DialogTest, DropDownListAppendsSetsReadsAndOpens) {
    Window dlg = LoadDialog(kDesktop, {}, SampleProc, &kRes, 100, nullptr);
    ShowWindow(dlg, true);
    SetActiveWindow(dlg);
    Window list = ChildById(dlg, 210);
    Pump();
    char t[8];
    GetText(list, sizeof t, t);
    EXPECT_STREQ(t, "D");   // set by text at initialization
    EXPECT_EQ(Send(list, listmsg::QueryItemCount, 0, 0), 3u);
    // Counted from 0, so 1 is the second entry, D.
    EXPECT_EQ(Send(list, listmsg::QuerySelection, 0, 0), 1u);
    // Alt+Down opens the list; Down and Enter choose the next entry.
    Key(key::Down, keyflag::Alt);
    Pump();
    // The field still shows D at this point, so an E between blanks on the screen can come from
    // the opened list.
    EXPECT_NE(gxtest::Screen().find(" E "), std::string::npos);
    // Moves from D to E; Enter then takes the entry and closes the list. While the list is open,
    // Enter belongs to it and does not press OK.
    Key(key::Down);
    Key(key::Enter);
    Pump();
    GetText(list, sizeof t, t);
    EXPECT_STREQ(t, "E");
    // A click opens it, a click on an entry chooses it.
    gxtest::Click(list);
    Pump();
    {
        int x, y;
        {
            // The list's rectangle is read from the shared state, so the mutex is held while it is
            // looked up. The inner braces end the lock before the click is injected.
            std::lock_guard lk(gx::detail::S().mu);
            gx::detail::CellRect l = gx::detail::ComboListRectL(gx::detail::FindL(list));
            // r0 is the first row of the list, which holds C, and c0 + 1 lies one cell in from its
            // left edge.
            gx::detail::CellCentre(l.c0 + 1, l.r0, gx::detail::S().screenH, x, y);
        }
        gx::detail::InjectClick(x, y, false);
    }
    Pump();
    GetText(list, sizeof t, t);
    EXPECT_STREQ(t, "C");
    // The dialog's Enter still works after the list closed.
    Key(key::Enter);
    EXPECT_EQ(RunDialog(dlg), 220u);
    int selects = 0;
    for (auto& [id, code] : seen.controls)
        if (id == 210 && code == notify::Selected) ++selects;
    // One for E by keyboard and one for C by mouse. The Down and Enter pair counts once, and
    // setting D during InitDialog does not count.
    EXPECT_EQ(selects, 2);
    DestroyWindow(dlg);
}

// Checks two message loops running one inside the other. The steps are chained through idle
// callbacks, because RunDialog blocks the test until the outer dialog has ended.
TEST_F(DialogTest, ModalLoopsNestAndOwnersAreDisabledMeanwhile) {
    Window owner = LoadDialog(kDesktop, {}, SampleProc, &kRes, 100, nullptr);
    ShowWindow(owner, true);
    bool ownerEnabledInside = true;
    // Has to be registered before RunDialog. The locals are captured by reference, which holds
    // because RunDialog returns to this function after the whole chain has run.
    OnNextIdle([&] {
        Post(owner, msg::Command, 999, 0);   // the outer dialog opens the inner one
        // Registered after the post, so it runs when the inner dialog's loop has become idle; the
        // owner's state is read while the inner dialog is still open.
        OnNextIdle([&] {
            ownerEnabledInside = IsWindowEnabled(owner);
            Key(key::Enter);   // ends the inner dialog with its default button's id (1)
            OnNextIdle([] { Key(key::Esc); });   // then the outer with Esc
        });
    });
    std::uint32_t r = RunDialog(owner);
    EXPECT_EQ(seen.inner, 1u);
    EXPECT_EQ(r, dialogid::Cancel);
    // The owner is disabled while the inner dialog is open and enabled again after it. If it
    // stayed disabled, the Esc that ends the outer loop could not do its work.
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

// MessageBox blocks until it is answered, so the keys are queued beforehand as an idle callback
// that the box's own loop runs.
TEST_P(MessageBoxAnswers, ByButtonId) {
    const BoxCase& c = GetParam();
    OnNextIdle([&] {
        for (auto [k, m] : c.keys) Key(k, m);
    });
    EXPECT_EQ(MessageBox(kDesktop, {}, "Question?", "Title", 600, c.style), c.answer);
}

// Esc gives the lone button's answer in a box with one button and Cancel where that button exists,
// but leaves a Yes/No box open. In that case Right then moves from Yes to No and Space presses it.
// In the last case Shift+Tab wraps from Yes back to Help, Space presses Help without closing the
// box, and Tab wraps on to Yes for the final Enter.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxAnswers,
    ::testing::Values(BoxCase{msgbox::Ok, {{key::Enter, 0}}, answer::Ok},
                      BoxCase{msgbox::Ok | msgbox::IconWarning | msgbox::Movable, {{key::Esc, 0}}, answer::Ok},
                      BoxCase{msgbox::YesNo | msgbox::IconQuestion, {{key::Enter, 0}}, answer::Yes},
                      BoxCase{msgbox::YesNo, {{key::Tab, 0}, {key::Enter, 0}}, answer::No},
                      BoxCase{msgbox::YesNo, {{key::Esc, 0}, {key::Right, 0}, {key::Space, 0}}, answer::No},   // Esc: no answer
                      BoxCase{msgbox::YesNo | msgbox::SecondDefault, {{key::Enter, 0}}, answer::No},
                      BoxCase{msgbox::Enter, {{key::Esc, 0}}, answer::Enter},
                      BoxCase{msgbox::OkCancel, {{key::Esc, 0}}, answer::Cancel},
                      BoxCase{msgbox::YesNo | msgbox::Help, {{key::Backtab, keyflag::Shift}, {key::Space, 0}, {key::Tab, 0}, {key::Enter, 0}}, answer::Yes}));

int helpCalls = 0;
std::uint32_t helpMode = 0, helpTopic = 0;
// A plain function with no context argument, so its findings go to the variables above. Tests set
// helpCalls to 0 before they install a hook.
int HelpHook(Anchor, std::uint32_t mode, Window, std::uint32_t topic, std::uint32_t) {
    ++helpCalls;
    helpMode = mode;
    helpTopic = topic;
    return 1;
}

TEST_F(DialogTest, MessageBoxHelpButtonAsksForHelpWithTheWindowNumberAndStaysOpen) {
    helpCalls = 0;
    SetHelpHook(anchor, HelpHook);
    std::string screen;
    OnNextIdle([&] {
        // The screen is copied while the box is up; once MessageBox returns there would be nothing
        // left to search.
        screen = gxtest::Screen();
        Key(key::Backtab, keyflag::Shift);   // from Yes back to Help
        Key(key::Enter);              // Help: asks, the box stays
        Key(key::Tab);                  // to Yes
        Key(key::Tab);                  // to No
        Key(key::Enter);
    });
    std::uint32_t r = MessageBox(kDesktop, {}, "There is not enough space.", "Sample Installation", 610,
                                 msgbox::YesNo | msgbox::Help | msgbox::IconWarning | msgbox::Movable);
    EXPECT_EQ(r, answer::No);
    EXPECT_EQ(helpCalls, 1);
    EXPECT_EQ(helpMode, helpmode::MessageBox);
    EXPECT_EQ(helpTopic, 610u);
    EXPECT_NE(screen.find("Sample Installation"), std::string::npos);
    EXPECT_NE(screen.find("There is not enough space."), std::string::npos);
    EXPECT_NE(screen.find("│ ! │"), std::string::npos);
    EXPECT_NE(screen.find("Help"), std::string::npos);
    // The hook outlives the box, so it is taken off again to keep later tests from calling it.
    SetHelpHook(anchor, nullptr);
}

// Compares the box's position before and after a keyboard move, first with the Movable style and
// then without it.
TEST_F(DialogTest, MovableMessageBoxMovesWithTheKeyItsSystemMenuShows) {
    Placement before{}, after{};
    std::string menuText;
    OnNextIdle([&] {
        Window box = GetActiveWindow();
        GetPlacement(box, &before);
        Key(key::F7, keyflag::Alt);
        Key(key::Left);
        Key(key::Up);
        Key(key::Enter);   // ends the move; the box stays open
        // box is a local of the outer callback, which has returned by the time this one runs, so
        // it is captured by value. The other names are locals of the test and still exist.
        OnNextIdle([&, box] {
            GetPlacement(box, &after);
            Key(key::Enter);
        });
    });
    EXPECT_EQ(MessageBox(kDesktop, {}, "Do you really want to exit?", "Sample Installation", 600,
                         msgbox::YesNo | msgbox::IconQuestion | msgbox::Movable),
              answer::Yes);
    // One arrow key moves by one character cell, 8 pixels wide and 16 high. y grows upwards, so Up
    // adds 16.
    EXPECT_EQ(after.x, before.x - 8);
    EXPECT_EQ(after.y, before.y + 16);
    // Without a system menu the box stays where it is.
    OnNextIdle([&] {
        Window box = GetActiveWindow();
        GetPlacement(box, &before);
        Key(key::F7, keyflag::Alt);
        Key(key::Left);
        OnNextIdle([&, box] {
            GetPlacement(box, &after);
            Key(key::Enter);
        });
    });
    EXPECT_EQ(MessageBox(kDesktop, {}, "Fixed.", "Sample Installation", 1, msgbox::Ok), answer::Ok);
    // Without the Movable style, Alt+F7 starts no move, and Left has no other button to go to. The
    // Enter that follows therefore answers the box at its old place.
    EXPECT_EQ(after.x, before.x);
}

TEST_F(DialogTest, MessageBoxFromAThreadWithoutQueueFails) {
    std::uint32_t r = 0;
    // The new thread creates no message queue before the call. join comes before r is read, so the
    // result is written by then and the captured reference stays valid.
    std::thread t([&] { r = MessageBox(kDesktop, {}, "x", "y", 1, msgbox::Ok); });
    t.join();
    EXPECT_EQ(r, answer::Error);
}

// ---- Frames, menus and accelerators

std::vector<std::uint16_t> clientCommands;
// Keeps the ids that reach the client. Other messages go on to DefaultWindowProc, which the close
// test relies on to post the quit message.
Reply ClientProc(Window h, MessageId m, Param param1, Param param2) {
    if (m == msg::Command) {
        clientCommands.push_back(Low16(param1));
        return 0;
    }
    return DefaultWindowProc(h, m, param1, param2);
}

class FrameTest : public DialogTest {
protected:
    // The base set-up comes first and the class is registered before CreateFrame names it. A
    // failed ASSERT in SetUp makes googletest skip the test body, so the tests can use frame,
    // client and menu without checking them again.
    void SetUp() override {
        DialogTest::SetUp();
        clientCommands.clear();
        ASSERT_TRUE(RegisterWindowClass(anchor, "TestClient", ClientProc, classstyle::SizeRedraw, 0));
        std::uint32_t fl = frameflag::TitleBar | frameflag::SystemMenu | frameflag::Menu | frameflag::SizeBorder | frameflag::MinMax | frameflag::ShellPosition |
                           frameflag::KeyTable | frameflag::TaskList;
        // The number 1 selects both menu 1 and key table 1 in kRes, as asked for by the Menu and
        // KeyTable flags. The client window comes back through the last argument.
        frame = CreateFrame(kDesktop, style::Visible, &fl, "TestClient", "Sample Installation", 0, &kRes, 1, &client);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(client);
        menu = ChildById(frame, frameid::Menu);
        ASSERT_TRUE(menu);
        Pump();
    }
    Window frame = {}, client = {}, menu = {};
};

TEST_F(FrameTest, MenuItemsAreEnabledByIdThroughTheSubmenus) {
    EXPECT_FALSE(IsMenuItemEnabled(menu, 210));
    EXPECT_FALSE(IsMenuItemEnabled(menu, 226));
    EXPECT_TRUE(EnableMenuItem(menu, 210, true));
    EXPECT_TRUE(EnableMenuItem(menu, 226, true));   // two levels down
    EXPECT_TRUE(IsMenuItemEnabled(menu, 210));
    EXPECT_TRUE(IsMenuItemEnabled(menu, 226));
    // An id that is in no menu makes the call report false.
    EXPECT_FALSE(EnableMenuItem(menu, 4242, true));
    // Only the top level without the search flag.
    EXPECT_EQ(Send(menu, menumsg::SetItemAttr, MakeParam(210, 0), MakeParam(itemattr::Disabled, itemattr::Disabled)), 0u);
    // The second half of the first parameter is the search flag: with 1 the item is found in the
    // pull-down, with 0 it is not. The second parameter is a mask followed by the new value, so
    // this disables 210 again after it was enabled above.
    EXPECT_EQ(Send(menu, menumsg::SetItemAttr, MakeParam(210, 1), MakeParam(itemattr::Disabled, itemattr::Disabled)), 1u);
    EXPECT_EQ(Send(menu, menumsg::QueryItemAttr, MakeParam(210, 1), itemattr::Disabled), itemattr::Disabled);
}

TEST_F(FrameTest, AcceleratorsAndMenuKeysDeliverCommandsToTheClient) {
    Key(key::F3);   // accelerator
    Key(key::F5);   // accelerator of a disabled item: dropped
    Pump();
    // F3 arrived as 230, and F5 left no trace because 220 is still disabled. The next line enables
    // it so that the menu can choose it.
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230}));
    EnableMenuItem(menu, 220, true);
    // F10 highlights the bar; Down pulls Options down on "Set drives..." (disabled), Down
    // skips the separator to Install.
    Key(key::F10);
    Key(key::Down);
    Key(key::Down);
    Pump();
    std::string s = gxtest::Screen();
    EXPECT_NE(s.find("Set drives..."), std::string::npos);
    EXPECT_NE(s.find("F3"), std::string::npos);   // the shortcut text
    Key(key::Enter);
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230, 220}));
    EXPECT_EQ(gxtest::Screen().find("Set drives..."), std::string::npos);   // closed
    // Alt+mnemonic opens a submenu; its mnemonics choose; a disabled item does nothing.
    gxtest::Char(U'o', keyflag::Alt);
    // Choosing a disabled item leaves the pull-down open, so the x that follows is still taken as
    // a mnemonic of this menu.
    gxtest::Char(U's');   // Set drives: disabled
    Pump();
    gxtest::Char(U'x');   // Exit
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230, 220, 230}));
    // Choosing by path, as scenarios do.
    EXPECT_EQ(gx::detail::ChooseMenuPath(frame, {"Options", "Set drives..."}), "menu item \"Set drives...\" is disabled");
    // The path is given without the tilde marks. An empty string means that the item was chosen;
    // otherwise the reason is returned as text.
    EXPECT_EQ(gx::detail::ChooseMenuPath(frame, {"Help", "Help index..."}), "");
    Pump();
    EXPECT_EQ(clientCommands.back(), 340);
}

// A client that keeps every character to itself (as a window that moves its own focus does).
Reply GreedyClientProc(Window h, MessageId m, Param param1, Param param2) {
    // Char stops here and does not reach DefaultWindowProc, so the default handling cannot pass an
    // Alt letter on to the menu.
    if (m == msg::Char) return 0;
    return ClientProc(h, m, param1, param2);
}

TEST_F(FrameTest, AltAndAMenuLetterOpensTheMenuEvenWhenTheClientKeepsItsKeys) {
    ASSERT_TRUE(RegisterWindowClass(anchor, "GreedyClient", GreedyClientProc, 0, 0));
    std::uint32_t fl = frameflag::TitleBar | frameflag::SystemMenu | frameflag::Menu | frameflag::SizeBorder | frameflag::KeyTable;
    Window greedyClient{};
    Window greedy = CreateFrame(kDesktop, style::Visible, &fl, "GreedyClient", "Greedy", 0, &kRes, 1, &greedyClient);
    ASSERT_TRUE(greedy);
    // The focus will be on this check box, whose owner is the greedy client. A letter that missed
    // the menu would therefore go to one of these two.
    Window box = CreateWindow(greedyClient, classname::Button, "Tick", style::Visible | buttonstyle::AutoCheckBox, 8, 8, 80, 16, greedyClient,
                            kTop, 5, nullptr, nullptr);
    SetActiveWindow(greedy);
    SetFocus(box);
    Pump();
    gxtest::Char(U'z', keyflag::Alt);   // no such mnemonic: the focus window gets it, nothing opens
    Pump();
    EXPECT_EQ(gxtest::Screen().find("Help index..."), std::string::npos);
    gxtest::Char(U'H', keyflag::Alt | keyflag::Shift);   // Help, whatever the case
    Pump();
    EXPECT_NE(gxtest::Screen().find("Help index..."), std::string::npos) << gxtest::Screen();
    gxtest::Char(U'h');   // its item "Help index..."
    Pump();
    // The id comes through the fallback to ClientProc; the greedy client holds back characters,
    // not commands.
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{340}));
    EXPECT_FALSE(IsChecked(box));   // the letters never reached the check box
    DestroyWindow(greedy);
}

TEST_F(FrameTest, F1OnAMenuItemAsksForItsHelpAndClosesTheMenu) {
    helpCalls = 0;
    std::uint32_t subtopic = 0;
    // A lambda that captures nothing can be passed as a plain function pointer, so it reaches the
    // local subtopic through this static pointer. It is set anew on each run, since the local's
    // address may differ.
    static std::uint32_t* seenSub;
    seenSub = &subtopic;
    SetHelpHook(anchor, [](Anchor, std::uint32_t mode, Window, std::uint32_t topic, std::uint32_t sub) {
        ++helpCalls;
        helpMode = mode;
        helpTopic = topic;
        *seenSub = sub;
        return 1;
    });
    Key(key::F10);
    Key(key::Down);   // Options pulled down on "Set drives..." (disabled items have help too)
    Pump();
    ASSERT_NE(gxtest::Screen().find("Set drives..."), std::string::npos);
    Key(key::F1);
    Pump();
    EXPECT_EQ(helpCalls, 1);
    EXPECT_EQ(helpMode, helpmode::Menu);
    // For a menu the topic is the id of the frame, and the item's id arrives as the subtopic, here
    // 210.
    EXPECT_EQ(helpTopic, GetId(frame));
    EXPECT_EQ(subtopic, 210u);
    EXPECT_EQ(gxtest::Screen().find("Set drives..."), std::string::npos);   // the menu is closed
    EXPECT_EQ(gx::Snapshot().find("menu: open"), std::string::npos);
    // If the menu were still taking the keys, F3 would not act as an accelerator and 230 would not
    // arrive.
    Key(key::F3);   // keys reach the frame again
    Pump();
    EXPECT_EQ(clientCommands, (std::vector<std::uint16_t>{230}));
    SetHelpHook(anchor, nullptr);
}

TEST_F(FrameTest, TheQuitOfTheSystemMenuCloseAndTheTaskList) {
    TaskInfo list[4];
    // One entry, for the frame made in SetUp with the TaskList flag; its title is the frame's
    // title.
    ASSERT_EQ(TaskList(list, 4), 1u);
    EXPECT_EQ(list[0].window, frame);
    EXPECT_STREQ(list[0].title, "Sample Installation");
    Key(key::F4, keyflag::Alt);   // close: the default handling posts the quit message
    Message q;
    bool quit = false;
    // The close key becomes a quit message after earlier messages have been dispatched, so they
    // are worked off here. NextMessage returns false for the quit, and 50 is the most messages the
    // loop will take.
    for (int i = 0; i < 50 && !quit; ++i) {
        if (!NextMessage(anchor, &q, {}, 0, 0)) quit = true;
        else Dispatch(anchor, &q);
    }
    EXPECT_TRUE(quit);
}

TEST_F(FrameTest, DialogSystemMenuFromResourcesMovesAndSizesByKeyboard) {
    // The set-up a program makes for its dialogs: menu 400 as the title-bar menu, stock bitmap
    // 25 on its top item, accelerators 400 on the frame.
    Window dlg = LoadDialog(kDesktop, frame, SampleProc, &kRes, 100, nullptr);
    Window sys = LoadMenu(dlg, &kRes, 400);
    ASSERT_TRUE(sys);
    // The mask names both bits and the value just TitleButton, so MenuBar is cleared in the same
    // call. Together with the id set next, this makes the loaded menu the dialog's title-bar menu.
    SetBits(sys, word::Style, menustyle::TitleButton, menustyle::TitleButton | menustyle::MenuBar);
    SetWord(sys, word::Id, frameid::SystemMenu);
    EXPECT_EQ(Send(sys, menumsg::SetItemBitmap, syscmd::OpenSystemMenu, HandleParam(StockBitmap(stockbitmap::ChildSystemMenu))), 1u);
    // The frame has to be told about the new part; the test then finds the symbol in the title
    // bar.
    Send(dlg, msg::FrameChanged, frameflag::SystemMenu, 0);
    SetKeyTable(anchor, LoadKeyTable(anchor, &kRes, 400), dlg);
    Placement before, after;
    GetPlacement(dlg, &before);
    OnNextIdle([&] {
        EXPECT_NE(gxtest::Screen().find("╔[≡]"), std::string::npos) << gxtest::Screen();
        Key(key::F7, keyflag::Alt);   // move: arrows, then Enter
        Key(key::Right);
        Key(key::Right);
        Key(key::Up);
        Key(key::Enter);
        Key(key::F8, keyflag::Alt);   // size: Esc puts it back as it was
        Key(key::Right);
        Key(key::Esc);
        gxtest::Char(U'-', keyflag::Ctrl);   // the system menu, with Move and Size in it
        OnNextIdle([&] {
            std::string s = gxtest::Screen();
            EXPECT_NE(s.find("Move"), std::string::npos);
            EXPECT_NE(s.find("Alt+F8"), std::string::npos);
            // One Esc is for the open system menu and the other cancels the dialog, which gives
            // the result checked below.
            Key(key::Esc);
            Key(key::Esc);
        });
    });
    EXPECT_EQ(RunDialog(dlg), dialogid::Cancel);
    // The dialog still exists after RunDialog, so its placement can be read until DestroyWindow.
    // Two steps right make 16 pixels and one step up makes 16; the abandoned sizing leaves width
    // and height as they were.
    GetPlacement(dlg, &after);
    EXPECT_EQ(after.x, before.x + 16);
    EXPECT_EQ(after.y, before.y + 16);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    DestroyWindow(dlg);
}

TEST_F(FrameTest, ResourcesLoadByNumberAndBoundedBuffers) {
    char buf[512];
    EXPECT_EQ(LoadString(anchor, &kRes, 31, sizeof buf, buf), 19);
    EXPECT_STREQ(buf, "Sample Installation");
    char small[7];
    // The buffer has room for six characters and the terminator, so the text is cut and the
    // returned length is that of the cut text, not the full 19.
    EXPECT_EQ(LoadString(anchor, &kRes, 31, sizeof small, small), 6);
    EXPECT_STREQ(small, "Sample");
    // A missing string still leaves a terminated, empty buffer, and the length is 0.
    EXPECT_EQ(LoadString(anchor, &kRes, 4242, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    const HelpTableDef* t = FindHelpTable(&kRes, 1000);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->items[0].subTable, 2000);
    EXPECT_EQ(FindHelpTable(&kRes, 1001), nullptr);
    EXPECT_FALSE(LoadMenu(frame, &kRes, 77));
    EXPECT_FALSE(LoadKeyTable(anchor, &kRes, 77));
    FontMetrics fm;
    Canvas ps = GetCanvas(client);
    ASSERT_TRUE(GetFontMetrics(ps, sizeof fm, &fm));
    ReleaseCanvas(ps);
    EXPECT_EQ(fm.maxBaselineExtent, 16);
    // The dialog unit tests rest on these metrics: 8 / 4 and 16 / 8 both give 2 pixels per unit. A
    // screen of 640 by 480 is thus 80 columns by 30 rows.
    EXPECT_EQ(fm.averageCharWidth, 8);
    EXPECT_EQ(fm.internalLeading, 0);
    EXPECT_EQ(SystemValue(sysvalue::ScreenWidth), 640);
    EXPECT_EQ(SystemValue(sysvalue::ScreenHeight), 480);
    EXPECT_TRUE(StockBitmap(stockbitmap::ChildSystemMenu));
    EXPECT_FALSE(StockBitmap(999));
}

TEST_F(FrameTest, AlarmsAreRecorded) {
    // The record may hold alarms from earlier tests, so the checks count from this value instead
    // of from 0.
    std::uint32_t before = AlarmCount();
    EXPECT_TRUE(Alarm(alarm::Error));
    EXPECT_TRUE(Alarm(alarm::Warning));
    // An unknown kind is refused and not recorded, so the count goes up by 2 and not 3. Reading
    // past the last entry gives 0.
    EXPECT_FALSE(Alarm(17));
    ASSERT_EQ(AlarmCount(), before + 2);
    EXPECT_EQ(AlarmAt(before), alarm::Error);
    EXPECT_EQ(AlarmAt(before + 1), alarm::Warning);
    EXPECT_EQ(AlarmAt(before + 2), 0u);
}

// y is the bottom edge, so the top is y + height. In the second case 300 + 180 is 480, above a
// screen of 256, and y becomes 256 - 180 = 76. In the third, 256 - 300 gives -44. In the last, 640
// - 800 would be -160, but x stops at 0.
TEST(KeepTopOnScreen, MovesAFrameBackOnlyAsFarAsItsTopAndRightNeed) {
    struct Case {
        std::int32_t x, y, width, height, screenW, screenH, wantX, wantY;
    } cases[] = {
        {10, 100, 200, 100, 640, 480, 10, 100},    // fits: stays
        {10, 300, 200, 180, 640, 256, 10, 76},     // top above a lower screen: down to its top
        {10, 100, 200, 300, 640, 256, 10, -44},    // taller than the screen: the bottom is cut
        {500, 100, 200, 100, 640, 480, 440, 100},  // past the right: left to the edge
        {100, 100, 800, 100, 640, 480, 0, 100},    // wider than the screen: its left at 0
    };
    for (const Case& c : cases) {
        // x and y are changed in place, so copies are passed and the original case remains for the
        // failure text.
        std::int32_t x = c.x, y = c.y;
        gx::detail::KeepTopOnScreen(x, y, c.width, c.height, c.screenW, c.screenH);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

// A terminal that shrinks keeps a frame's title bar and menu bar on the screen.
TEST_F(FrameTest, AShrunkScreenKeepsTheTitleBarAndMenuBarVisible) {
    const std::int32_t screenH = SystemValue(sysvalue::ScreenHeight), screenW = SystemValue(sysvalue::ScreenWidth);
    // The bottom is put at 480 - 320 = 160, so the frame's top touches the top of the screen and
    // its title is in the first row.
    ASSERT_TRUE(PlaceWindow(frame, {}, 16, screenH - 320, 480, 320, place::Move | place::Size | place::Show));
    Pump();
    // Reads the screen anew on each call, so the same helper serves before and after a change of
    // size.
    auto rows = [] {
        std::vector<std::string> r;
        std::istringstream in(gxtest::Screen());
        for (std::string line; std::getline(in, line);) r.push_back(line);
        return r;
    };
    ASSERT_GE(rows().size(), 2u);
    ASSERT_NE(rows()[0].find("Sample Installation"), std::string::npos) << gxtest::Screen();

    gx::detail::SetScreenSize(screenW / 8, 12);   // 12 rows: 192 pixels, less than the frame
    Pump();
    std::vector<std::string> small = rows();
    EXPECT_EQ(small.size(), 12u) << gxtest::Screen();
    ASSERT_GE(small.size(), 2u);
    EXPECT_NE(small[0].find("Sample Installation"), std::string::npos) << gxtest::Screen();
    EXPECT_NE(small[1].find("Options"), std::string::npos) << gxtest::Screen();
    Placement p{};
    ASSERT_TRUE(GetPlacement(frame, &p));
    // The top edge sits at the new height of 12 * 16 pixels, so y is 192 - 320 = -128.
    EXPECT_EQ(p.y + p.height, 192);
    EXPECT_EQ(p.height, 320);   // moved, not resized: the bottom is cut

    gx::detail::SetScreenSize(screenW / 8, screenH / 16);   // grown back: at its place again
    Pump();
    EXPECT_NE(gxtest::Screen().find("Sample Installation"), std::string::npos) << gxtest::Screen();
    ASSERT_TRUE(GetPlacement(frame, &p));
    EXPECT_EQ(p.x, 16);
    // y was -128 on the small screen and is 160 again, so the placement from before the shrinking
    // has to be kept somewhere and not worked out from the moved frame.
    EXPECT_EQ(p.y, screenH - 320);
    ASSERT_GE(rows().size(), 1u);
    EXPECT_NE(rows()[0].find("Sample Installation"), std::string::npos) << gxtest::Screen();
}

// ---- The text snapshot of a sample dialog

TEST_F(DialogTest, SnapshotOfASampleDialog) {
    std::string snap;
    // Runs inside RunDialog, when the dialog has been drawn and waits for input. The snapshot must
    // be taken before Esc, which ends the dialog.
    OnNextIdle([&] {
        snap = Snapshot();
        Key(key::Esc);
    });
    Window dlg = LoadDialog(kDesktop, {}, SampleProc, &kRes, 100, nullptr);
    ShowWindow(dlg, true);
    EXPECT_EQ(RunDialog(dlg), dialogid::Cancel);
    DestroyWindow(dlg);
    std::string file = std::string(GX_SOURCE_DIR) + "/tests/window/data/sample_dialog.txt";
    // With the variable set, the expected file is rewritten from the current result, and the
    // comparison below then passes by itself. The temporary stream is closed at the end of this
    // statement, before the file is read. Binary mode keeps line ends unchanged.
    if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << snap;
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(snap, want.str());
}

TEST_F(DialogTest, StaticTextWrapsWordsOnSeveralLines) {
    // With a width of 20, "An error occurred" takes 17 and the next word would make 23, so the
    // line breaks there. The line end in the text forces a break after "Programs:" although more
    // would fit.
    auto lines = gx::detail::WrapText("An error occurred while transferring files for Sample Programs:\r\nThe system cannot find the file specified.", 20);
    std::vector<std::string> want = {"An error occurred", "while transferring", "files for Sample", "Programs:",
                                     "The system cannot", "find the file", "specified."};
    EXPECT_EQ(lines, want);
    // A word longer than the width is cut into pieces of that width, with the rest on a line of
    // its own.
    EXPECT_EQ(gx::detail::WrapText("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    // Empty text gives one empty line, not an empty list.
    EXPECT_EQ(gx::detail::WrapText("", 4), (std::vector<std::string>{""}));
}

}  // namespace
