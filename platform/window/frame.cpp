// Frame windows: the standard frame with its frame controls, layout, system commands, and
// moving and sizing by keyboard.
#include <algorithm>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

bool HasBorder(const FrameState& f) {
    return (f.flags & (fcf::Border | fcf::DlgBorder | fcf::SizeBorder | fcf::TitleBar)) != 0;
}

void EndTrack(HWND h, bool restore) {
    SWP saved{};
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !w->frame || !w->frame->track) return;
        saved = w->frame->trackSaved;
        w->frame->track = 0;
        if (S().capture == h) S().capture = 0;
        ChangedL();
    }
    if (restore) SetWindowPos(h, 0, saved.x, saved.y, saved.cx, saved.cy, swp::Move | swp::Size);
}

MRESULT TrackKey(HWND h, std::uint16_t key) {
    int mode;
    SWP p{};
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !w->frame) return 0;
        mode = w->frame->track;
        p = SWP{0, w->cy, w->cx, w->y, w->x, 0, h};
    }
    const int minCx = 12 * kCellW, minCy = 3 * kCellH;
    switch (key) {
    case vk::Newline:
    case vk::Enter: EndTrack(h, false); return 1;
    case vk::Esc: EndTrack(h, true); return 1;
    case vk::Left:
        if (mode == 1) p.x -= kCellW; else p.cx = std::max(minCx, p.cx - kCellW);
        break;
    case vk::Right:
        if (mode == 1) p.x += kCellW; else p.cx += kCellW;
        break;
    case vk::Up:
        if (mode == 1) p.y += kCellH;
        else if (p.cy - kCellH >= minCy) { p.y += kCellH; p.cy -= kCellH; }
        break;
    case vk::Down:
        if (mode == 1) p.y -= kCellH; else { p.y -= kCellH; p.cy += kCellH; }
        break;
    default: return 1;   // other keys are swallowed while tracking
    }
    SetWindowPos(h, 0, p.x, p.y, p.cx, p.cy, swp::Move | swp::Size);
    return 1;
}

void StartTrack(HWND h, int mode) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(h);
    if (!w || !w->frame || w->frame->minimized || w->frame->maximized) return;
    if (mode == 2 && !w->frame->dialog && !(w->frame->flags & fcf::SizeBorder) && !w->frame->dialog) return;
    w->frame->track = mode;
    w->frame->trackSaved = SWP{0, w->cy, w->cx, w->y, w->x, 0, h};
    CloseMenuL();
    S().capture = h;
    ChangedL();
}

// Alt+letter on a frame opens the menu bar's submenu with that mnemonic.
bool MenuMnemonic(HWND frame, char letter) {
    HWND menu;
    int index = -1;
    {
        std::lock_guard lk(S().mu);
        menu = WindowFromIDL(frame, fid::Menu);
        Window* m = FindL(menu);
        if (!m || !m->menu) return false;
        for (std::size_t i = 0; i < m->menu->items.size(); ++i)
            if (MnemonicOf(m->menu->items[i].text) == letter) {
                index = static_cast<int>(i);
                break;
            }
    }
    if (index < 0) return false;
    SendMsg(menu, mm::Open, static_cast<MPARAM>(index + 1), 1);
    return true;
}

}  // namespace

void LayoutFrameL(Window* f) {
    if (!f || !f->frame) return;
    const FrameState& fs = *f->frame;
    int bx = HasBorder(fs) ? kCellW : 0;
    int by = HasBorder(fs) ? kCellH : 0;
    int top = by;   // the title bar shares the top border row
    Window* sys = FindL(WindowFromIDL(f->h, fid::SysMenu));
    Window* menu = FindL(WindowFromIDL(f->h, fid::Menu));
    Window* client = FindL(WindowFromIDL(f->h, fid::Client));
    if (sys) {
        sys->x = kCellW;
        sys->y = f->cy - kCellH;
        sys->cx = 3 * kCellW;
        sys->cy = kCellH;
    }
    int menuH = 0;
    if (menu && (menu->style & ws::Visible)) {
        menuH = kCellH;
        menu->x = bx;
        menu->y = f->cy - top - kCellH;
        menu->cx = std::max(0, f->cx - 2 * bx);
        menu->cy = kCellH;
    }
    if (client) {
        client->x = bx;
        client->y = by;
        client->cx = std::max(0, f->cx - 2 * bx);
        client->cy = std::max(0, f->cy - by - top - menuH);
        ResizeSurfaceL(client);
        client->invalid = true;
    }
    ChangedL();
}

void RequestHelp(std::uint32_t mode, HWND hwnd, std::uint32_t topic, std::uint32_t subtopic) {
    HELPHOOKPROC hook;
    {
        std::lock_guard lk(S().mu);
        hook = S().helpHook;
    }
    if (hook) hook(1, mode, hwnd, topic, subtopic);
}

MRESULT FrameDefault(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case msg::Command: {
        HWND client = WindowFromID(h, fid::Client);
        return client ? SendMsg(client, msg::Command, mp1, mp2) : 0;
    }
    case msg::Help: {
        std::uint32_t fid = 0, focusId = 0;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            fid = w->id;
            if (Window* f = FindL(S().focus); f && IsDescendantL(f->h, h)) focusId = f->id;
        }
        RequestHelp(hlpm::Window, h, fid, focusId);
        return 0;
    }
    case msg::SysCommand: {
        std::uint16_t cmd = Short1(mp1);
        switch (cmd) {
        case sc::Close: SendMsg(h, msg::Close, 0, 0); return 0;
        case sc::Move: StartTrack(h, 1); return 0;
        case sc::Size: StartTrack(h, 2); return 0;
        case sc::SysMenu: {
            HWND sys = WindowFromID(h, fid::SysMenu);
            if (sys) SendMsg(sys, mm::Open, 1, 1);
            return 0;
        }
        case sc::AppMenu: {
            HWND menu = WindowFromID(h, fid::Menu);
            if (menu) SendMsg(menu, mm::Open, 0, 0);
            return 0;
        }
        case sc::Minimize: SetWindowPos(h, 0, 0, 0, 0, 0, swp::Minimize); return 0;
        case sc::Maximize: SetWindowPos(h, 0, 0, 0, 0, 0, swp::Maximize | swp::Activate); return 0;
        case sc::Restore: SetWindowPos(h, 0, 0, 0, 0, 0, swp::Restore); return 0;
        default: return 0;
        }
    }
    case msg::Char: {
        std::uint16_t fl = Short1(mp1);
        if (fl & kc::KeyUp) return 0;
        int track;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            track = w && w->frame ? w->frame->track : 0;
        }
        if (track) return TrackKey(h, Short2(mp2));
        if ((fl & kc::Alt) && (fl & kc::Char)) {
            char letter = static_cast<char>(std::tolower(Short1(mp2) & 0xFF));
            if (MenuMnemonic(h, letter)) return 1;
        }
        return 0;
    }
    case msg::Button1Down:
    case msg::Button1DblClk: {
        // A click on the frame itself: the title bar's buttons, or just activation.
        int x = static_cast<std::int16_t>(Short1(mp1)), y = static_cast<std::int16_t>(Short2(mp1));
        std::uint32_t flags = 0;
        bool maximized = false, track = false;
        int cx = 0, cy = 0;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w || !w->frame) return 0;
            flags = w->frame->flags;
            maximized = w->frame->maximized;
            track = w->frame->track != 0;
            cx = w->cx;
            cy = w->cy;
        }
        if (track) {
            EndTrack(h, false);
            return 1;
        }
        DefWindowProc(h, msg::Button1Down, mp1, mp2);
        if ((flags & fcf::TitleBar) && y >= cy - kCellH) {
            int col = x / kCellW, cols = (cx + kCellW / 2) / kCellW;
            int right = cols - 1;
            if (flags & fcf::MaxButton) {
                if (col >= right - 3 && col < right) {
                    PostMsg(h, msg::SysCommand, maximized ? sc::Restore : sc::Maximize, cmdsrc::Other);
                    return 1;
                }
                right -= 3;
            }
            if ((flags & fcf::MinButton) && col >= right - 3 && col < right) {
                PostMsg(h, msg::SysCommand, sc::Minimize, cmdsrc::Other);
                return 1;
            }
            if (m == msg::Button1DblClk && (flags & fcf::MaxButton))
                PostMsg(h, msg::SysCommand, maximized ? sc::Restore : sc::Maximize, cmdsrc::Other);
        }
        return 1;
    }
    case msg::UpdateFrame:
    case msg::Size: {
        std::lock_guard lk(S().mu);
        LayoutFrameL(FindL(h));
        return 0;
    }
    case msg::Activate: {
        std::lock_guard lk(S().mu);
        ChangedL();
        return 0;
    }
    case msg::Close: {
        HWND client = WindowFromID(h, fid::Client);
        if (client) return SendMsg(client, msg::Close, mp1, mp2);
        return DefWindowProc(h, m, mp1, mp2);
    }
    default: return DefWindowProc(h, m, mp1, mp2);
    }
}

MRESULT FrameProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) { return FrameDefault(h, m, mp1, mp2); }

}  // namespace detail

using namespace detail;

HWND CreateStdWindow(HWND parent, std::uint32_t frameStyle, std::uint32_t* frameFlags, const char* clientClass,
                     const char* title, std::uint32_t clientStyle, HMODULE module, std::uint32_t resId, HWND* client) {
    if (client) *client = 0;
    std::uint32_t flags = frameFlags ? *frameFlags : fcf::Standard;
    HWND f = CreateWindow(parent, wc::Frame, title, frameStyle & ~ws::Visible, 0, 0, 0, 0, 0, HWND_TOP, resId,
                          nullptr, nullptr);
    if (!f) return 0;
    const ResourceModule* mod = ModuleOrProgram(module);
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(f);
        w->frame->flags = flags;
        w->frame->module = module;
        if ((flags & fcf::Icon) && mod)
            for (const IconDef& ic : mod->icons)
                if (ic.id == resId)
                    for (const char* row : ic.rows) w->frame->icon.emplace_back(row ? row : "");
        // The shell's position: cascaded from the top left, three quarters of the screen.
        State& s = S();
        int cx = (s.screenW * 3 / 4) / kCellW * kCellW;
        int cy = (s.screenH * 3 / 4) / kCellH * kCellH;
        int k = s.cascade++ % 6;
        w->x = (2 + 2 * k) * kCellW;
        w->y = s.screenH - cy - (1 + k) * kCellH;
        if (w->y < 0) w->y = 0;
        w->cx = cx;
        w->cy = cy;
    }
    if (flags & fcf::SysMenu) {
        HWND sys = CreateWindow(f, wc::Menu, "", ws::Visible | ms::TitleButton, 0, 0, 0, 0, f, HWND_TOP, fid::SysMenu,
                                nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (Window* sw = FindL(sys)) {
            MenuItem top;
            top.id = sc::SysMenu;
            top.style = mis::Bitmap | mis::Submenu | mis::SysCommand;
            top.bitmap = GetSysBitmap(HWND_DESKTOP, sbmp::SysMenu);
            top.sub = DefaultSystemMenu();
            sw->menu->items.push_back(std::move(top));
        }
    }
    if (flags & fcf::Menu) {
        if (!LoadMenu(f, module, resId)) {
            DestroyWindow(f);
            return 0;
        }
    }
    if (flags & fcf::AccelTable) {
        HACCEL a = LoadAccelTable(1, module, resId);
        if (a) SetAccelTable(1, a, f);
    }
    {
        std::lock_guard lk(S().mu);
        LayoutFrameL(FindL(f));
    }
    if (clientClass && *clientClass) {
        SWP p{};
        QueryWindowPos(f, &p);
        HWND c = CreateWindow(f, clientClass, "", ws::Visible | clientStyle, kCellW, kCellH, p.cx - 2 * kCellW,
                              p.cy - 3 * kCellH, f, HWND_TOP, fid::Client, nullptr, nullptr);
        if (!c) {
            DestroyWindow(f);
            return 0;
        }
        {
            std::lock_guard lk(S().mu);
            LayoutFrameL(FindL(f));
        }
        if (client) *client = c;
    }
    if (!IsWindow(1, f)) return 0;
    if (flags & fcf::TaskList) {
        SWCNTRL e{};
        e.hwnd = f;
        e.visible = 1;
        std::snprintf(e.szSwtitle, sizeof e.szSwtitle, "%s", title ? title : "");
        AddSwitchEntry(&e);
    }
    if (frameStyle & ws::Visible) {
        ShowWindow(f, true);
        ActivateFrame(f);
    }
    return f;
}

}  // namespace gx
