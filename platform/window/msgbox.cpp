// Message boxes: a modal dialog built from a text, a title, an icon and standard buttons.
#include <algorithm>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

inline constexpr std::uint32_t kMsgTextId = 0x7F01;
inline constexpr std::uint32_t kMsgIconId = 0x7F02;

namespace {

struct Btn {
    std::uint32_t id;
    const char* label;
};

std::vector<Btn> ButtonsOf(std::uint32_t style) {
    std::vector<Btn> b;
    switch (style & 0xF) {
    case mb::OkCancel: b = {{mbid::Ok, "~OK"}, {mbid::Cancel, "~Cancel"}}; break;
    case mb::YesNo: b = {{mbid::Yes, "~Yes"}, {mbid::No, "~No"}}; break;
    case mb::YesNoCancel: b = {{mbid::Yes, "~Yes"}, {mbid::No, "~No"}, {mbid::Cancel, "~Cancel"}}; break;
    case mb::Enter: b = {{mbid::Enter, "~Enter"}}; break;
    default: b = {{mbid::Ok, "~OK"}}; break;
    }
    if (style & mb::Help) b.push_back({mbid::Help, "~Help"});
    return b;
}

std::vector<std::string> IconRows(std::uint32_t style) {
    const char* sym = nullptr;
    switch (style & 0xF0) {
    case mb::IconWarning: sym = "│ ! │"; break;
    case mb::IconQuestion: sym = "│ ? │"; break;
    case mb::IconInformation: sym = "│ i │"; break;
    case mb::IconError: sym = "│ X │"; break;
    default: return {};
    }
    return {"╭───╮", sym, "╰───╯"};
}

MRESULT MsgBoxProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    if (m == msg::Command || m == msg::Close) {
        std::uint32_t id = m == msg::Close ? did::Cancel : Short1(mp1);
        std::uint32_t number = 0;
        std::vector<std::uint32_t> buttons;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            number = w->frame->windowNumber;
            for (HWND c : w->children)
                if (Window* cw = FindL(c); cw && cw->cls && cw->cls->kind == Kind::Button && cw->id != mbid::Help)
                    buttons.push_back(cw->id);
        }
        if (id == mbid::Help) {
            RequestHelp(hlpm::MessageBox, h, number, 0);
            return 0;
        }
        bool known = std::find(buttons.begin(), buttons.end(), id) != buttons.end();
        if (!known && id == did::Cancel && buttons.size() == 1) {
            // Esc answers a box with a single button by that button.
            id = buttons[0];
            known = true;
        }
        if (known) DismissDlg(h, id);
        return 0;
    }
    return DefDlgProc(h, m, mp1, mp2);
}

}  // namespace
}  // namespace detail

using namespace detail;

std::uint32_t MessageBox(HWND parent, HWND owner, const char* text, const char* title, std::uint32_t windowId,
                         std::uint32_t style) {
    if (!parent) parent = HWND_DESKTOP;
    if (owner == HWND_DESKTOP) owner = 0;
    std::string body = text ? text : "";
    std::vector<Btn> buttons = ButtonsOf(style);
    std::vector<std::string> icon = IconRows(style);
    int screenCols, screenRows, ownerCols = -1, ownerRows = -1, ownerC = 0, ownerR = 0;
    {
        std::lock_guard lk(S().mu);
        if (!CurrentQueueL()) return mbid::Error;
        screenCols = S().screenW / kCellW;
        screenRows = S().screenH / kCellH;
        if (Window* o = FindL(owner); o && VisibleL(o)) {
            CellRect r = ScreenCellsL(FindL(TopLevelL(owner)));
            ownerC = r.c0;
            ownerR = r.r0;
            ownerCols = r.c1 - r.c0;
            ownerRows = r.r1 - r.r0;
        }
    }
    // Sizes in cells.
    int iconW = icon.empty() ? 0 : 7;
    int maxText = std::max(20, std::min(60, screenCols - 8 - iconW));
    int longest = 0;
    for (const std::string& l : WrapText(body, maxText)) longest = std::max(longest, TextWidth(l));
    int textW = std::max(1, longest);
    std::vector<std::string> lines = WrapText(body, textW);
    int textH = std::max<int>(static_cast<int>(lines.size()), icon.empty() ? 1 : 3);
    int btnW = 0;
    std::vector<int> widths;
    for (const Btn& b : buttons) {
        int w = std::max(8, TextWidth(StripMnemonic(b.label)) + 4);
        widths.push_back(w);
        btnW += w + 2;
    }
    btnW -= 2;
    std::string t = title ? title : "";
    int cols = std::max({2 + 2 + iconW + textW + 2, btnW + 6, TextWidth(t) + 12});
    cols = std::min(cols, screenCols);
    int rows = std::min(1 + 1 + textH + 1 + 1 + 1 + 1, screenRows);
    int c0 = ownerCols > 0 ? ownerC + (ownerCols - cols) / 2 : (screenCols - cols) / 2;
    int r0 = ownerRows > 0 ? ownerR + (ownerRows - rows) / 2 : (screenRows - rows) / 2;
    c0 = std::clamp(c0, 0, std::max(0, screenCols - cols));
    r0 = std::clamp(r0, 0, std::max(0, screenRows - rows));
    int H = screenRows * kCellH;
    int px = c0 * kCellW, py = H - (r0 + rows) * kCellH, pcx = cols * kCellW, pcy = rows * kCellH;

    std::uint32_t flags = fcf::DlgBorder | fcf::TitleBar | ((style & mb::Moveable) ? fcf::SysMenu : 0);
    HWND box = CreateWindow(parent, wc::Frame, t.c_str(), 0, px, py, pcx, pcy, owner, HWND_TOP, windowId, nullptr, nullptr);
    if (!box) return mbid::Error;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(box);
        w->proc = MsgBoxProc;
        w->frame->dialog = true;
        w->frame->msgbox = true;
        w->frame->flags = flags;
        w->frame->windowNumber = windowId;
    }
    if (flags & fcf::SysMenu) {
        HWND sys = CreateWindow(box, wc::Menu, "", ws::Visible | ms::TitleButton, 0, 0, 0, 0, box, HWND_TOP, fid::SysMenu,
                                nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (Window* sw = FindL(sys)) {
            MenuItem top;
            top.id = sc::SysMenu;
            top.style = mis::Bitmap | mis::Submenu | mis::SysCommand;
            MenuItem move;
            move.id = sc::Move;
            move.text = "~Move\tAlt+F7";
            move.style = mis::Text | mis::SysCommand;
            MenuItem close;
            close.id = sc::Close;
            close.text = "~Close\tAlt+F4";
            close.style = mis::Text | mis::SysCommand;
            top.sub = {move, close};
            sw->menu->items.push_back(std::move(top));
        }
    }
    // Rows from the top: 0 title, 1 blank, 2.. text, then blank, buttons, blank, bottom border.
    auto yOfRow = [&](int rowFromTop, int height) { return pcy - (rowFromTop + height) * kCellH; };
    if (!icon.empty()) {
        HWND ic = CreateWindow(box, wc::Static, "", ws::Visible | ss::Icon, 2 * kCellW, yOfRow(2, 3), 5 * kCellW,
                               3 * kCellH, box, HWND_TOP, kMsgIconId, nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (Window* iw = FindL(ic)) iw->iconRows = icon;
    }
    CreateWindow(box, wc::Static, body.c_str(), ws::Visible | ss::Text | dt::WordBreak, (2 + iconW) * kCellW,
                 yOfRow(2, textH), textW * kCellW, textH * kCellH, box, HWND_TOP, kMsgTextId, nullptr, nullptr);
    int bx = (cols - btnW) / 2;
    int defIndex = (style & mb::DefButton2) && buttons.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::uint32_t st = ws::Visible | ws::TabStop | bs::PushButton | (i == 0 ? ws::Group : 0) |
                           (static_cast<int>(i) == defIndex ? bs::Default : 0);
        CreateWindow(box, wc::Button, buttons[i].label, st, bx * kCellW, yOfRow(rows - 3, 1), widths[i] * kCellW, kCellH,
                     box, HWND_TOP, buttons[i].id, nullptr, nullptr);
        bx += widths[i] + 2;
    }
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(box);
        if (!w) return mbid::Error;
        LayoutFrameL(w);
        HWND def = WindowFromIDL(box, buttons[defIndex].id);
        w->frame->lastFocus = def;
    }
    std::uint32_t r = ProcessDlg(box);
    DestroyWindow(box);
    return r == did::Error ? mbid::Error : r;
}

}  // namespace gx
