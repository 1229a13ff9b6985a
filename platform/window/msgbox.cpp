// Message boxes: a modal dialog built from a text, a title, an icon and standard buttons.
#include <algorithm>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

// Shows a message box and waits for its answer. MessageBox measures text, title and buttons in
// character cells, creates a frame with static and button children, and then blocks in RunDialog.
// MsgBoxProc, installed as the frame's procedure, turns a button or a close request into the
// answer passed to DismissDialog. Each button's window id is the answer itself, which ties the two
// together.
inline constexpr std::uint32_t kMsgTextId = 0x7F01;
inline constexpr std::uint32_t kMsgIconId = 0x7F02;

namespace {

// The id serves both as the button's window id and as the value MessageBox returns. The tilde in
// label marks the mnemonic.
struct Btn {
    std::uint32_t id;
    const char* label;
};

// The list has at least one entry, since an unknown button style falls back to OK. MessageBox
// relies on this when it removes the last gap and picks the default button.
std::vector<Btn> ButtonsOf(std::uint32_t style) {
    std::vector<Btn> b;
    switch (style & msgbox::ButtonMask) {
    case msgbox::OkCancel: b = {{answer::Ok, "~OK"}, {answer::Cancel, "~Cancel"}}; break;
    case msgbox::YesNo: b = {{answer::Yes, "~Yes"}, {answer::No, "~No"}}; break;
    case msgbox::YesNoCancel: b = {{answer::Yes, "~Yes"}, {answer::No, "~No"}, {answer::Cancel, "~Cancel"}}; break;
    case msgbox::Enter: b = {{answer::Enter, "~Enter"}}; break;
    default: b = {{answer::Ok, "~OK"}}; break;
    }
    if (style & msgbox::Help) b.push_back({answer::Help, "~Help"});
    return b;
}

// Gives three rows of five cells, or an empty list when the style asks for no icon.
std::vector<std::string> IconRows(std::uint32_t style) {
    const char* sym = nullptr;
    switch (style & msgbox::IconMask) {
    case msgbox::IconWarning: sym = "│ ! │"; break;
    case msgbox::IconQuestion: sym = "│ ? │"; break;
    case msgbox::IconInformation: sym = "│ i │"; break;
    case msgbox::IconError: sym = "│ X │"; break;
    default: return {};
    }
    return {"╭───╮", sym, "╰───╯"};
}

Reply MsgBoxProc(Window h, MessageId m, Param param1, Param param2) {
    if (m == msg::Command || m == msg::Close) {
        // A close request is treated as Cancel, so both go through the same check below.
        std::uint32_t id = m == msg::Close ? dialogid::Cancel : Low16(param1);
        std::uint32_t number = 0;
        std::vector<std::uint32_t> buttons;
        {
            // Ids are collected under the lock and used after it is released, when help is
            // requested or the dialog dismissed.
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w) return 0;
            number = w->frame->windowNumber;
            // Help is left out because it gives no answer; a box with OK and Help thus counts as
            // having a single button.
            for (Window c : w->children)
                if (WindowRec* cw = FindL(c); cw && cw->cls && cw->cls->kind == Kind::Button && cw->id != answer::Help)
                    buttons.push_back(cw->id);
        }
        // Help leaves the box open, so the user can still answer.
        if (id == answer::Help) {
            RequestHelp(helpmode::MessageBox, h, number, 0);
            return 0;
        }
        bool known = std::find(buttons.begin(), buttons.end(), id) != buttons.end();
        // With just OK, Cancel becomes OK. In a Yes/No box Cancel matches neither of the two
        // buttons, so the request is ignored and the box stays.
        if (!known && id == dialogid::Cancel && buttons.size() == 1) {
            // Esc answers a box with a single button by that button.
            id = buttons[0];
            known = true;
        }
        if (known) DismissDialog(h, id);
        return 0;
    }
    return DefaultDialogProc(h, m, param1, param2);
}

}  // namespace
}  // namespace detail

using namespace detail;

std::uint32_t MessageBox(Window parent, Window owner, const char* text, const char* title, std::uint32_t windowId,
                         std::uint32_t style) {
    if (!parent) parent = kDesktop;
    // The desktop as owner counts as no owner, so the box is centred on the screen.
    if (owner == kDesktop) owner = {};
    std::string body = text ? text : "";
    std::vector<Btn> buttons = ButtonsOf(style);
    std::vector<std::string> icon = IconRows(style);
    int screenCols, screenRows, ownerCols = -1, ownerRows = -1, ownerC = 0, ownerR = 0;
    {
        std::lock_guard lk(S().mu);
        // Without a message queue the call fails here, before any window exists.
        if (!CurrentQueueL()) return answer::Error;
        screenCols = S().screenW / kCellW;
        screenRows = S().screenH / kCellH;
        if (WindowRec* o = FindL(owner); o && VisibleL(o)) {
            // The position is taken from the owner's top-level window, so a box owned by a child
            // control is still centred on the whole window.
            CellRect r = ScreenCellsL(FindL(TopLevelL(owner)));
            ownerC = r.c0;
            ownerR = r.r0;
            ownerCols = r.c1 - r.c0;
            ownerRows = r.r1 - r.r0;
        }
    }
    // Sizes in cells.
    int iconW = icon.empty() ? 0 : 7;
    // Text wraps at 20 to 60 cells. On 80 columns with an icon, 80 - 8 - 7 = 65 is cut to 60; on
    // 40 columns it is 25.
    int maxText = std::max(20, std::min(60, screenCols - 8 - iconW));
    int longest = 0;
    for (const std::string& l : WrapText(body, maxText)) longest = std::max(longest, TextWidth(l));
    int textW = std::max(1, longest);
    // Wrapped a second time at the longest line found, so that the box is no wider than its text
    // needs.
    std::vector<std::string> lines = WrapText(body, textW);
    // An icon is three rows high, so shorter text still gets three rows.
    int textH = std::max<int>(static_cast<int>(lines.size()), icon.empty() ? 1 : 3);
    int btnW = 0;
    std::vector<int> widths;
    for (const Btn& b : buttons) {
        // OK and Cancel get max(8, 6) = 8 and max(8, 10) = 10 cells. With two cells after each and
        // the last gap removed, the row is 20 wide.
        int w = std::max(8, TextWidth(StripMnemonic(b.label)) + 4);
        widths.push_back(w);
        btnW += w + 2;
    }
    btnW -= 2;
    std::string t = title ? title : "";
    // The widest of text, button row and title decides. With an icon, text 30 wide, a button row
    // of 20 and a title of 7, that is max(43, 26, 19) = 43.
    int cols = std::max({2 + 2 + iconW + textW + 2, btnW + 6, TextWidth(t) + 12});
    cols = std::min(cols, screenCols);
    int rows = std::min(1 + 1 + textH + 1 + 1 + 1 + 1, screenRows);
    int c0 = ownerCols > 0 ? ownerC + (ownerCols - cols) / 2 : (screenCols - cols) / 2;
    int r0 = ownerRows > 0 ? ownerR + (ownerRows - rows) / 2 : (screenRows - rows) / 2;
    // The inner max keeps the upper bound from going below 0, because std::clamp needs its low
    // bound not above its high one.
    c0 = std::clamp(c0, 0, std::max(0, screenCols - cols));
    r0 = std::clamp(r0, 0, std::max(0, screenRows - rows));
    int H = screenRows * kCellH;
    // Rows count from the top but window y counts from the bottom. With 25 screen rows, r0 = 8 and
    // rows = 9, the bottom edge lies 25 - 17 = 8 rows up.
    int px = c0 * kCellW, py = H - (r0 + rows) * kCellH, pcx = cols * kCellW, pcy = rows * kCellH;

    std::uint32_t flags = frameflag::DialogBorder | frameflag::TitleBar | ((style & msgbox::Movable) ? std::uint32_t{frameflag::SystemMenu} : 0u);
    // Created without the Visible style, since the procedure, flags and children are still to be
    // set.
    Window box = CreateWindow(parent, classname::Frame, t.c_str(), 0, px, py, pcx, pcy, owner, kTop, windowId, nullptr, nullptr);
    if (!box) return answer::Error;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(box);
        w->proc = MsgBoxProc;
        w->frame->dialog = true;
        w->frame->msgbox = true;
        w->frame->flags = flags;
        w->frame->windowNumber = windowId;
    }
    if (flags & frameflag::SystemMenu) {
        Window sys = CreateWindow(box, classname::Menu, "", style::Visible | menustyle::TitleButton, 0, 0, 0, 0, box, kTop, frameid::SystemMenu,
                                nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (WindowRec* sw = FindL(sys)) {
            // The textless top item stands for the title button, and its submenu is the pull-down,
            // as the menu control expects for a TitleButton menu.
            MenuEntry top;
            top.id = syscmd::OpenSystemMenu;
            top.style = itemstyle::Bitmap | itemstyle::Submenu | itemstyle::SystemCommand;
            MenuEntry move;
            move.id = syscmd::Move;
            move.text = "~Move\tAlt+F7";
            move.style = itemstyle::Text | itemstyle::SystemCommand;
            MenuEntry close;
            close.id = syscmd::Close;
            close.text = "~Close\tAlt+F4";
            close.style = itemstyle::Text | itemstyle::SystemCommand;
            top.sub = {move, close};
            sw->menu->items.push_back(std::move(top));
        }
    }
    // Rows from the top: 0 title, 1 blank, 2.. text, then blank, buttons, blank, bottom border.
    auto yOfRow = [&](int rowFromTop, int height) { return pcy - (rowFromTop + height) * kCellH; };
    if (!icon.empty()) {
        Window ic = CreateWindow(box, classname::Static, "", style::Visible | staticstyle::Icon, 2 * kCellW, yOfRow(2, 3), 5 * kCellW,
                               3 * kCellH, box, kTop, kMsgIconId, nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (WindowRec* iw = FindL(ic)) iw->iconRows = icon;
    }
    CreateWindow(box, classname::Static, body.c_str(), style::Visible | staticstyle::Text | textstyle::WordBreak, (2 + iconW) * kCellW,
                 yOfRow(2, textH), textW * kCellW, textH * kCellH, box, kTop, kMsgTextId, nullptr, nullptr);
    int bx = (cols - btnW) / 2;
    // SecondDefault has no effect when there is one button.
    int defIndex = (style & msgbox::SecondDefault) && buttons.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::uint32_t st = style::Visible | style::TabStop | buttonstyle::PushButton | (i == 0 ? style::Group : 0) |
                           (static_cast<int>(i) == defIndex ? buttonstyle::Default : 0);
        // Row rows - 3 leaves a blank row and the bottom border below: with 9 rows the buttons are
        // on row 6.
        CreateWindow(box, classname::Button, buttons[i].label, st, bx * kCellW, yOfRow(rows - 3, 1), widths[i] * kCellW, kCellH,
                     box, kTop, buttons[i].id, nullptr, nullptr);
        bx += widths[i] + 2;
    }
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(box);
        if (!w) return answer::Error;
        LayoutFrameL(w);
        Window def = WindowFromIDL(box, buttons[defIndex].id);
        // Records the default button as the frame's last focus before the dialog runs.
        w->frame->lastFocus = def;
    }
    // Called without the lock, because MsgBoxProc takes it while the dialog runs. The box is
    // destroyed after the answer, whatever it is.
    std::uint32_t r = RunDialog(box);
    DestroyWindow(box);
    return r == dialogid::Error ? answer::Error : r;
}

}  // namespace gx
