// The drop-down list's keys and the menu's item messages, pointer hits and bar clicks, each
// case from a fresh control, checked by what the control shows and what its owner hears.
#include <string>
#include <vector>

#include "platform/window/internal.h"
#include "tests/window/gxtest.h"

using namespace gx;
using gxtest::GxTest;
using gxtest::Key;
using gxtest::Pump;

namespace {

// Works a drop-down list, an entry field and a menu, built from the small resource module defined
// here, with injected keys and sent messages. Keys take effect when Pump runs the thread's queue,
// so a test pumps before it looks at the result. The dialog and client procedures note what the
// owner hears in two global lists, which the fixtures empty before each test. Whether a list or
// menu is open is read from the window system's own state under its lock, and the rest is asked by
// message or read from the screen.
const DialogItemDef kItems[] = {
    {classname::ComboBox, "", style::Visible | style::TabStop | style::Group | combostyle::DropDownList, 10, 30, 40, 40, 210},
    {classname::Button, "OK", style::Visible | style::TabStop | style::Group | buttonstyle::PushButton, 60, 10, 38, 13, 220},
};
// Both items are tab stops, so Tab can lead from the field to the button, as the entry test
// expects.
const DialogItemDef kEntryItems[] = {
    {classname::Entry, "", style::Visible | style::TabStop | style::Group, 10, 30, 60, 12, 310},
    {classname::Button, "OK", style::Visible | style::TabStop | style::Group | buttonstyle::PushButton | buttonstyle::Default, 60, 10, 38, 13, 320},
};
const DialogDef kDialogs[] = {{100, "Drives", frameflag::TitleBar | frameflag::DialogBorder, 0, 40, 40, 120, 80, kItems},
                              {300, "Find", frameflag::TitleBar | frameflag::DialogBorder, 0, 40, 40, 120, 80, kEntryItems}};

// The first number is the depth: an item belongs to the nearest one above it that is a level
// higher, so 226 lies under More, which lies under Options. Positions count from 0 within a level:
// the bar has Options 0, Quit 1 and Help 2, and Options has Set drives 0, the separator 1, More 2
// and Exit 3. The hit and path checks below rely on these positions, so a new item shifts them.
const MenuItemDef kMenu[] = {
    {0, 200, "~Options"},
    {1, 210, "~Set drives...", 0, itemattr::Disabled},
    {1, 0, nullptr, itemstyle::Separator},
    {1, 225, "~More"},
    {2, 226, "~Deep item"},
    {1, 230, "E~xit"},
    {0, 300, "~Quit"},   // no submenu: a click chooses it
    {0, 400, "~Help"},
    {1, 440, "~Index"},
};
const MenuDef kMenus[] = {{1, kMenu}};
const ResourceModule kRes = {"CONTROLS", {}, kMenus, {}, kDialogs, {}, {}, {}};

// The notification codes the dialog heard from the list.
std::vector<std::uint16_t> notices;
// Serves both dialogs. A notification has the control's id in the low half of param1 and its code
// in the high half; codes from the list and the entry field are kept, and those from other
// controls go to the default procedure.
Reply DialogProc(Window dlg, MessageId m, Param param1, Param param2) {
    if (m == msg::InitDialog) {
        // The order fixes the indexes used in the key cases: C is 0, D is 1 and E is 2.
        for (const char* d : {"C", "D", "E"}) ListAppend(ChildById(dlg, 210), d);
        return 0;
    }
    if (m == msg::Notify && (Low16(param1) == 210 || Low16(param1) == 310)) {
        notices.push_back(High16(param1));
        return 0;
    }
    return DefaultDialogProc(dlg, m, param1, param2);
}

bool ListOpen(Window list) {
    // The open list is state shared by the whole window system, so it is read with the lock held.
    std::lock_guard lk(detail::S().mu);
    return detail::S().comboOpen == list;
}

struct KeyPress {
    std::uint16_t key;
    std::uint16_t mods = 0;
};

// The two flags default to how most cases end, with the list closed and the focus still on it, so
// only a case that ends otherwise has to set them.
struct ListKeyCase {
    const char* what;
    int start;                              // the selection before, -1 none
    std::vector<KeyPress> keys;
    int selection;                          // the selection after
    std::vector<std::uint16_t> heard;       // the notifications, in order
    bool open = false;                      // the list still open
    bool keepsFocus = true;
};

class ControlTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        // The list is a global and would otherwise still hold what the test before it heard.
        notices.clear();
    }
};

TEST_F(ControlTest, DropDownListKeysMoveChooseOpenAndClose) {
    using N = std::vector<std::uint16_t>;
    const N none;
    const N shown{notify::ListShown};
    const N chosen{notify::Selected};
    const N shownChosen{notify::ListShown, notify::Selected};
    // On a closed field Up and Down change the selection at once and report Selected. On an open
    // list they only move the highlight, and Enter or Space makes the choice, which is reported
    // only if it differs from the selection. From 1, the keys F4, Down and Esc leave 1 and report
    // just ListShown; from 0, the keys F4, End and Space give 2 and report ListShown, then
    // Selected.
    const ListKeyCase cases[] = {
        {"Down steps the closed field on", 0, {{key::Down}}, 1, chosen},
        {"Down on the last entry changes nothing", 2, {{key::Down}}, 2, none},
        {"Up steps it back", 1, {{key::Up}}, 0, chosen},
        {"Up on the first entry changes nothing", 0, {{key::Up}}, 0, none},
        {"Down with nothing chosen takes the first", -1, {{key::Down}}, 0, chosen},
        {"Ctrl+Down is not the list's", 1, {{key::Down, keyflag::Ctrl}}, 1, none},
        {"Alt+Down opens on the selection; Up and Enter choose", 1, {{key::Down, keyflag::Alt}, {key::Up}, {key::Enter}}, 0, shownChosen},
        {"F4 opens; End and Space choose the last", 0, {{key::F4}, {key::End}, {key::Space}}, 2, shownChosen},
        {"Space opens; Home and Up stay on the first", 2, {{key::Space}, {key::Home}, {key::Up}, {key::Enter}}, 0, shownChosen},
        {"Down stops at the last entry", 0, {{key::F4}, {key::Down}, {key::Down}, {key::Down}, {key::Enter}}, 2, shownChosen},
        {"Enter on the selection is no new choice", 1, {{key::F4}, {key::Enter}}, 1, shown},
        {"Esc closes without choosing", 1, {{key::F4}, {key::Down}, {key::Esc}}, 1, shown},
        {"F4 closes without choosing", 1, {{key::F4}, {key::Down}, {key::F4}}, 1, shown},
        {"Other keys are kept while open", 1, {{key::F4}, {key::Left}, {key::Right}}, 1, shown, true},
        {"Tab closes it and moves the focus on", 1, {{key::F4}, {key::Down}, {key::Tab}}, 1, shown, false, false},
    };
    for (const auto& c : cases) {
        Window dlg = LoadDialog(kDesktop, {}, DialogProc, &kRes, 100, nullptr);
        ASSERT_TRUE(dlg);
        ShowWindow(dlg, true);
        SetActiveWindow(dlg);
        Window list = ChildById(dlg, 210);
        SetFocus(list);
        // The -1 of a case is turned into the list's own value for nothing selected.
        Send(list, listmsg::SelectItem, c.start < 0 ? listindex::None : static_cast<Param>(c.start), 0);
        Pump();
        // Anything the list reported while it was being set up has been delivered by the Pump
        // above and is dropped here, so only the keys' notifications are compared.
        notices.clear();
        for (const auto& k : c.keys) Key(k.key, k.mods);
        Pump();
        const Reply expected = c.selection < 0 ? listindex::None : static_cast<Reply>(c.selection);
        EXPECT_EQ(Send(list, listmsg::QuerySelection, 0, 0), expected) << c.what;
        EXPECT_EQ(notices, c.heard) << c.what;
        EXPECT_EQ(ListOpen(list), c.open) << c.what;
        EXPECT_EQ(GetFocus() == list, c.keepsFocus) << c.what;
        char text[8];
        GetText(list, sizeof text, text);
        EXPECT_STREQ(text, std::string(1, "CDE"[c.selection]).c_str()) << c.what;
        // The dialog is destroyed and its last messages are run before the next case, which loads
        // a new one.
        DestroyWindow(dlg);
        Pump();
    }
}

// An entry field takes typed characters at its end and Backspace; other keys go on to the
// dialog (Enter presses the default button, Tab moves on).
TEST_F(ControlTest, AnEntryFieldTakesTypedTextAndPassesOtherKeysOn) {
    Window dlg = LoadDialog(kDesktop, {}, DialogProc, &kRes, 300, nullptr);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, true);
    SetActiveWindow(dlg);
    Window entry = ChildById(dlg, 310);
    SetFocus(entry);
    Pump();
    for (char32_t c : std::u32string(U"wind\u00F6w")) gxtest::Char(c);
    Key(key::Backspace);
    Key(key::Backspace);
    gxtest::Char(U'x', keyflag::Ctrl);   // not text
    gxtest::Char(U's');
    Pump();
    char text[32];
    GetText(entry, sizeof text, text);
    // Six characters are typed; two Backspaces take off the w and the ö, leaving "wind", and the s
    // is added. The x with Ctrl leaves no trace.
    EXPECT_STREQ(text, "winds");
    // One notification for each change: six characters, two Backspaces and the final s make nine.
    EXPECT_EQ(notices, (std::vector<std::uint16_t>(9, notify::Changed)));
    // The empty part of the field is drawn as underscores, so at least seven have to follow the
    // five letters.
    EXPECT_NE(gxtest::Screen().find("winds_______"), std::string::npos) << gxtest::Screen();
    SetText(entry, "");
    Key(key::Backspace);   // nothing to take away: no change heard
    Pump();
    // Still nine, so text set by the program is not reported as a change either.
    EXPECT_EQ(notices.size(), 9u);
    Key(key::Tab);
    Pump();
    EXPECT_EQ(GetFocus(), ChildById(dlg, 320));
    DestroyWindow(dlg);
    Pump();
}

std::vector<std::uint16_t> commands;
// Keeps the id of each chosen item, found in the low half of param1, so a test can see both what
// was chosen and how often.
Reply ClientProc(Window h, MessageId m, Param param1, Param param2) {
    if (m == msg::Command) {
        commands.push_back(Low16(param1));
        return 0;
    }
    return DefaultWindowProc(h, m, param1, param2);
}

class MenuTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        commands.clear();
        // The class has to be registered before CreateFrame asks for a client window of that name.
        ASSERT_TRUE(RegisterWindowClass(anchor, "ControlClient", ClientProc, 0, 0));
        std::uint32_t fl = frameflag::TitleBar | frameflag::Menu;
        frame = CreateFrame(kDesktop, style::Visible, &fl, "ControlClient", "Menus", 0, &kRes, 1, &client);
        ASSERT_TRUE(frame);
        // The menu is a child window of the frame, and the tests send their messages straight to
        // it.
        menu = ChildById(frame, frameid::Menu);
        ASSERT_TRUE(menu);
        PlaceWindow(frame, {}, 0, 0, 640, 200, place::Move | place::Size);
        SetActiveWindow(frame);
        Pump();
    }
    // The highlighted path of the open menu; empty when it is closed.
    std::vector<int> OpenPath() {
        std::lock_guard lk(detail::S().mu);
        // The path is read only while this menu is the one being tracked; otherwise the answer is
        // empty, which the tests take as closed.
        if (detail::S().menuTrack != menu) return {};
        // One index for each level shown: {0, 2, 0} is Options, then More, then Deep item.
        return detail::FindL(menu)->menu->path;
    }
    Window frame{}, client{}, menu{};
};

std::uint16_t Attributes(Window menu, std::uint16_t id) {
    // The 1 beside the id asks for items in submenus too, which 210 needs because it lies under
    // Options. The last argument limits the answer to these two bits.
    return static_cast<std::uint16_t>(Send(menu, menumsg::QueryItemAttr, MakeParam(id, 1), itemattr::Checked | itemattr::Disabled));
}

TEST_F(MenuTest, ItemAttributesChangeOnlyUnderTheMask) {
    EXPECT_EQ(Attributes(menu, 210), itemattr::Disabled);
    // Each change sets the bits under its mask; a value outside the mask is ignored.
    EXPECT_EQ(Send(menu, menumsg::SetItemAttr, MakeParam(210, 1), MakeParam(itemattr::Disabled, itemattr::Checked)), 1u);
    // The mask was Disabled and the value Checked: Disabled is cleared because the value lacks it,
    // and Checked lies outside the mask, so no bit is left.
    EXPECT_EQ(Attributes(menu, 210), 0);
    EXPECT_EQ(Send(menu, menumsg::SetItemAttr, MakeParam(210, 1),
                   MakeParam(itemattr::Checked, itemattr::Checked | itemattr::Disabled)), 1u);
    // Now the mask is Checked alone, so the Disabled bit in the value has no effect.
    EXPECT_EQ(Attributes(menu, 210), itemattr::Checked);
    // The answer of a query holds only the bits asked for.
    EXPECT_EQ(Send(menu, menumsg::QueryItemAttr, MakeParam(210, 1), itemattr::Disabled), 0u);
    EXPECT_EQ(Send(menu, menumsg::QueryItemAttr, MakeParam(210, 1), itemattr::Checked), itemattr::Checked);
    // No item has this id, so the answer is 0, where the changes above answered 1.
    EXPECT_EQ(Send(menu, menumsg::SetItemAttr, MakeParam(4242, 1), MakeParam(itemattr::Checked, 0)), 0u);
}

TEST_F(MenuTest, DeleteFindsSubmenuItemsOnlyWhenAskedAndNeverASeparator) {
    MenuItem item{};
    EXPECT_EQ(Send(menu, menumsg::DeleteItem, MakeParam(226, 0), 0), 0u);   // two levels down
    // Finding the item here shows that the refused delete left it in place; the same query after
    // the real delete answers 0.
    EXPECT_EQ(Send(menu, menumsg::QueryItem, MakeParam(226, 1), PointerParam(&item)), 1u);
    EXPECT_EQ(Send(menu, menumsg::DeleteItem, MakeParam(226, 1), 0), 1u);
    EXPECT_EQ(Send(menu, menumsg::QueryItem, MakeParam(226, 1), PointerParam(&item)), 0u);
    // The separator has the id 0 in the table, but a search for 0 must not match it, even with
    // submenus included.
    EXPECT_EQ(Send(menu, menumsg::DeleteItem, MakeParam(0, 1), 0), 0u);      // the separator's id
    EXPECT_EQ(Send(menu, menumsg::DeleteItem, MakeParam(300, 0), 0), 1u);    // a bar item
    EXPECT_EQ(Send(menu, menumsg::QueryItemCount, 0, 0), 2u);
    // With Quit gone the bar holds Options and Help, so Help has moved from position 2 to 1.
    EXPECT_EQ(Send(menu, menumsg::ItemIdFromPosition, 1, 0), 400u);
}

TEST_F(MenuTest, APointerHitOnASeparatorOrPastTheEndChoosesNothing) {
    ASSERT_EQ(Send(menu, menumsg::Open, 1, 1), 1u);   // Options, pulled down
    // The highlight starts on the first entry of the pull-down, although Set drives is disabled.
    ASSERT_EQ(OpenPath(), (std::vector<int>{0, 0}));
    // A hit names the level, with 0 for the bar and 1 for the first pull-down, and then the
    // position in it. Only two levels are shown, so level 3 is refused and the path stays as it
    // was.
    EXPECT_EQ(Send(menu, detail::imsg::MenuHit, 3, 0), 0u);    // deeper than shown
    EXPECT_EQ(OpenPath(), (std::vector<int>{0, 0}));
    // On the separator or past the end: nothing is chosen, and the menu stays open on Options.
    for (Param index : {1, 9}) {
        EXPECT_EQ(Send(menu, detail::imsg::MenuHit, 1, index), 0u) << index;
        // An ASSERT, because the next line reads the first element of the path, which an empty one
        // does not have.
        ASSERT_FALSE(OpenPath().empty()) << index;
        // Only the bar item is compared; where the highlight stands inside the pull-down is left
        // open.
        EXPECT_EQ(OpenPath()[0], 0) << index;
    }
    Pump();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(Send(menu, detail::imsg::MenuHit, 1, 2), 1u);    // More: its submenu opens
    EXPECT_EQ(OpenPath(), (std::vector<int>{0, 2, 0}));
    // The hit is on level 1 again while More's submenu is showing. It chooses Exit, which closes
    // every level and sends the single command 230.
    EXPECT_EQ(Send(menu, detail::imsg::MenuHit, 1, 3), 1u);    // Exit
    Pump();
    EXPECT_EQ(commands, (std::vector<std::uint16_t>{230}));
    EXPECT_TRUE(OpenPath().empty());
}

TEST_F(MenuTest, ABarClickPullsTheItemUnderItDownAndAgainClosesIt) {
    std::vector<std::pair<int, int>> cols;
    int left = 0;
    {
        // The lock covers only this lookup. It is released at the end of the block, before the
        // clicks and before OpenPath, which takes it itself.
        std::lock_guard lk(detail::S().mu);
        detail::WindowRec* w = detail::FindL(menu);
        detail::CellRect r = detail::ScreenCellsL(w);
        // Each pair holds screen columns: the item's first column and the one just past its last.
        cols = detail::BarItemColsL(w, r);
        left = r.c0;
    }
    ASSERT_EQ(cols.size(), 3u);
    auto clickAt = [&](int column) {
        // The column is made relative to the menu's left edge and turned into pixels, since the
        // button message carries a pixel position in the window.
        Send(menu, msg::ButtonDown, MakeParam(static_cast<std::uint16_t>((column - left) * detail::kCellW), 0), 0);
        Pump();
    };
    // Options and Help are clicked on their first and last columns, so an error of one column at
    // either edge shows. Quit is left for the end because it has nothing to pull down.
    for (int item : {0, 2})
        for (int column : {cols[item].first, cols[item].second - 1}) {
            clickAt(column);
            EXPECT_EQ(OpenPath(), (std::vector<int>{item, 0})) << "item " << item << ", column " << column;
            clickAt(column);
            EXPECT_TRUE(OpenPath().empty()) << "item " << item << ", column " << column;
        }
    clickAt(cols[0].first);
    // Options is open at this point, so the click past Help has to close it without choosing
    // anything.
    clickAt(cols[2].second);   // beside the last item
    EXPECT_TRUE(OpenPath().empty());
    EXPECT_TRUE(commands.empty());
    clickAt(cols[1].first);    // Quit has no submenu
    // 300 is the only command heard in the whole test, so none of the earlier clicks chose an
    // item.
    EXPECT_EQ(commands, (std::vector<std::uint16_t>{300}));
    EXPECT_TRUE(OpenPath().empty());
}

}  // namespace
