// Frame windows: the standard frame with its frame controls, layout, system commands, and
// moving and sizing by keyboard.
#include <algorithm>

#include "platform/window/look.h"

namespace gx {
namespace detail {

namespace {

// A title bar counts as a border because it is drawn in the top border row. A frame with nothing
// but a title bar therefore still gets a box and a client inset by one cell.
bool HasBorder(const FrameState& f) {
    return (f.flags & (frameflag::Border | frameflag::DialogBorder | frameflag::SizeBorder | frameflag::TitleBar)) != 0;
}

// Ends moving or sizing by keyboard; does nothing if none is going on. The old placement is copied
// out under the lock and, if `restore` is set, applied once the lock is released. The capture is
// given back only if this frame still holds it.
void EndTrack(Window h, bool restore) {
    Placement saved{};
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !w->frame || !w->frame->track) return;
        saved = w->frame->trackSaved;
        w->frame->track = 0;
        if (S().capture == h) S().capture = {};
        ChangedL();
    }
    if (restore) PlaceWindow(h, {}, saved.x, saved.y, saved.width, saved.height, place::Move | place::Size);
}

// Handles one key while the frame is moved (mode 1) or sized (mode 2). Each step is applied to the
// window at once, so Enter has nothing left to do but end the mode, while Esc goes back to the
// placement saved by StartTrack().
Reply TrackKey(Window h, std::uint16_t key) {
    int mode;
    Placement p{};
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !w->frame) return 0;
        mode = w->frame->track;
        p = Placement{h, w->x, w->y, w->width, w->height, {}, 0};
    }
    // The smallest size that the keys can shrink a frame to: 12 columns by 3 rows.
    const int minCx = 12 * kCellW, minCy = 3 * kCellH;
    switch (key) {
    case key::Enter:
    case key::PadEnter: EndTrack(h, false); return 1;
    case key::Esc: EndTrack(h, true); return 1;
    case key::Left:
        if (mode == 1) p.x -= kCellW; else p.width = std::max(minCx, p.width - kCellW);
        break;
    case key::Right:
        if (mode == 1) p.x += kCellW; else p.width += kCellW;
        break;
    case key::Up:
        // y is the bottom edge and grows upward. Sizing moves the bottom edge and leaves the top
        // where it is: y 5 and height 10 cells become y 6 and height 9, with the top still at 15.
        // The height is tested first, or a frame at its minimum would creep upward.
        if (mode == 1) p.y += kCellH;
        else if (p.height - kCellH >= minCy) { p.y += kCellH; p.height -= kCellH; }
        break;
    case key::Down:
        if (mode == 1) p.y -= kCellH; else { p.y -= kCellH; p.height += kCellH; }
        break;
    default: return 1;   // other keys are swallowed while tracking
    }
    PlaceWindow(h, {}, p.x, p.y, p.width, p.height, place::Move | place::Size);
    return 1;
}

void StartTrack(Window h, int mode) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    // A minimized or maximized frame cannot be moved or sized by keyboard.
    if (!w || !w->frame || w->frame->minimized || w->frame->maximized) return;
    if (mode == 2 && !w->frame->dialog && !(w->frame->flags & frameflag::SizeBorder) && !w->frame->dialog) return;
    w->frame->track = mode;
    // Saved before the first key changes anything; this is what Esc brings back.
    w->frame->trackSaved = Placement{h, w->x, w->y, w->width, w->height, {}, 0};
    CloseMenuL();
    S().capture = h;
    ChangedL();
}

// Alt+letter on a frame opens the menu bar's submenu with that mnemonic.
bool MenuMnemonic(Window frame, char letter) {
    Window menu;
    int index = -1;
    {
        std::lock_guard lk(S().mu);
        menu = WindowFromIDL(frame, frameid::Menu);
        WindowRec* m = FindL(menu);
        if (!m || !m->menu) return false;
        // The first item with the letter wins. The comparison is exact, and the caller passes the
        // letter in lower case.
        for (std::size_t i = 0; i < m->menu->items.size(); ++i)
            if (MnemonicOf(m->menu->items[i].text) == letter) {
                index = static_cast<int>(i);
                break;
            }
    }
    if (index < 0) return false;
    // Sent after the lock is released. Positions are one-based, so item 0 goes out as 1, just as
    // the system menu is opened with 1; OpenMenuBar sends 0 in this place.
    Send(menu, menumsg::Open, static_cast<Param>(index + 1), 1);
    return true;
}

}  // namespace

// Places the system menu, menu bar and client inside the frame; the callers here hold S().mu. y
// counts from the bottom. A bordered frame of 80 by 25 cells with a menu bar gets the system menu
// at y 24, the menu at y 23 and a client of 78 by 22 at y 1.
void LayoutFrameL(WindowRec* f) {
    if (!f || !f->frame) return;
    const FrameState& fs = *f->frame;
    int bx = HasBorder(fs) ? kCellW : 0;
    int by = HasBorder(fs) ? kCellH : 0;
    int top = by;   // the title bar shares the top border row
    WindowRec* sys = FindL(WindowFromIDL(f->h, frameid::SystemMenu));
    WindowRec* menu = FindL(WindowFromIDL(f->h, frameid::Menu));
    WindowRec* client = FindL(WindowFromIDL(f->h, frameid::Client));
    if (sys) {
        sys->x = kCellW;
        sys->y = f->height - kCellH;
        sys->width = 3 * kCellW;
        sys->height = kCellH;
    }
    int menuH = 0;
    // A hidden menu bar takes no row; the client gets the space.
    if (menu && (menu->style & style::Visible)) {
        menuH = kCellH;
        menu->x = bx;
        menu->y = f->height - top - kCellH;
        menu->width = std::max(0, f->width - 2 * bx);
        menu->height = kCellH;
    }
    if (client) {
        client->x = bx;
        client->y = by;
        // A frame can be smaller than its borders, as when it is created with size 0, so widths
        // and heights stop at 0.
        client->width = std::max(0, f->width - 2 * bx);
        client->height = std::max(0, f->height - by - top - menuH);
        // Comes after the new width and height are stored, as the client record is all it is
        // given.
        ResizeSurfaceL(client);
        client->invalid = true;
    }
    ChangedL();
}

void RequestHelp(std::uint32_t mode, Window window, std::uint32_t topic, std::uint32_t subtopic) {
    HelpHook hook;
    {
        std::lock_guard lk(S().mu);
        // Copied so that the hook runs without S().mu being held. With no hook installed the
        // request is dropped.
        hook = S().helpHook;
    }
    if (hook) hook({}, mode, window, topic, subtopic);
}

// The standard behaviour of a frame, also for FrameProc. Commands and Close go on to the client,
// system commands are carried out here, and keys either drive moving and sizing or open a menu. In
// the key and mouse cases 1 means that the message was used.
Reply FrameDefault(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::Command: {
        Window client = ChildById(h, frameid::Client);
        return client ? Send(client, msg::Command, param1, param2) : 0;
    }
    case msg::Help: {
        std::uint32_t fid = 0, focusId = 0;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w) return 0;
            fid = w->id;
            // The focus counts only if it lies within this frame; otherwise the subtopic stays 0.
            if (WindowRec* f = FindL(S().focus); f && IsDescendantL(f->h, h)) focusId = f->id;
        }
        RequestHelp(helpmode::Window, h, fid, focusId);
        return 0;
    }
    case msg::SystemCommand: {
        std::uint16_t cmd = Low16(param1);
        switch (cmd) {
        case syscmd::Close: Send(h, msg::Close, 0, 0); return 0;
        case syscmd::Move: StartTrack(h, 1); return 0;
        case syscmd::Size: StartTrack(h, 2); return 0;
        case syscmd::OpenSystemMenu: {
            Window sys = ChildById(h, frameid::SystemMenu);
            if (sys) Send(sys, menumsg::Open, 1, 1);
            return 0;
        }
        case syscmd::OpenMenuBar: {
            Window menu = ChildById(h, frameid::Menu);
            if (menu) Send(menu, menumsg::Open, 0, 0);
            return 0;
        }
        case syscmd::Minimize: PlaceWindow(h, {}, 0, 0, 0, 0, place::Minimize); return 0;
        case syscmd::Maximize: PlaceWindow(h, {}, 0, 0, 0, 0, place::Maximize | place::Activate); return 0;
        case syscmd::Restore: PlaceWindow(h, {}, 0, 0, 0, 0, place::Restore); return 0;
        default: return 0;
        }
    }
    case msg::Char: {
        std::uint16_t fl = Low16(param1);
        // Without this each keystroke would act twice, once going down and once coming up.
        if (fl & keyflag::Release) return 0;
        int track;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            track = w && w->frame ? w->frame->track : 0;
        }
        // While the frame is being moved or sized each key press goes to TrackKey(), so Alt+letter
        // cannot open a menu then. The high half of param2 holds the virtual key, the low half the
        // character.
        if (track) return TrackKey(h, High16(param2));
        if ((fl & keyflag::Alt) && (fl & keyflag::Char)) {
            char letter = static_cast<char>(std::tolower(Low16(param2) & 0xFF));
            if (MenuMnemonic(h, letter)) return 1;
        }
        return 0;
    }
    case msg::ButtonDown:
    case msg::DoubleClick: {
        // A click on the frame itself: the title bar's buttons, or just activation.
        int x = static_cast<std::int16_t>(Low16(param1)), y = static_cast<std::int16_t>(High16(param1));
        std::uint32_t flags = 0;
        bool maximized = false, track = false;
        int cx = 0, cy = 0;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w || !w->frame) return 0;
            flags = w->frame->flags;
            maximized = w->frame->maximized;
            track = w->frame->track != 0;
            cx = w->width;
            cy = w->height;
        }
        // A click ends moving or sizing and keeps the placement reached so far; it has no other
        // effect.
        if (track) {
            EndTrack(h, false);
            return 1;
        }
        // A double click is passed on as a plain press too, before the title bar's buttons are
        // looked at.
        DefaultWindowProc(h, msg::ButtonDown, param1, param2);
        if ((flags & frameflag::TitleBar) && y >= cy - kCellH) {
            // Must agree with the places where DrawFrame() puts the buttons. In a frame 40 cells
            // wide the right corner is column 39, the maximize button covers 36 to 38 and the
            // minimize button 33 to 35. Without a maximize button the minimize button moves to 36
            // to 38.
            int col = x / kCellW, cols = (cx + kCellW / 2) / kCellW;
            int right = cols - 1;
            if (flags & frameflag::MaxButton) {
                if (col >= right - 3 && col < right) {
                    // Posted rather than sent, so that this click is finished before the frame
                    // changes its size.
                    Post(h, msg::SystemCommand, maximized ? syscmd::Restore : syscmd::Maximize, source::Other);
                    return 1;
                }
                right -= 3;
            }
            if ((flags & frameflag::MinButton) && col >= right - 3 && col < right) {
                Post(h, msg::SystemCommand, syscmd::Minimize, source::Other);
                return 1;
            }
            // Clicks on the buttons have returned by now, so this is a double click on the rest of
            // the title bar. It toggles the size only if the frame has a maximize button.
            if (m == msg::DoubleClick && (flags & frameflag::MaxButton))
                Post(h, msg::SystemCommand, maximized ? syscmd::Restore : syscmd::Maximize, source::Other);
        }
        return 1;
    }
    case msg::FrameChanged:
    case msg::Size: {
        std::lock_guard lk(S().mu);
        LayoutFrameL(FindL(h));
        return 0;
    }
    case msg::Activate: {
        std::lock_guard lk(S().mu);
        // The title bar's colours depend on which frame is active, so a change of activation needs
        // a redraw.
        ChangedL();
        return 0;
    }
    case msg::Close: {
        Window client = ChildById(h, frameid::Client);
        // The client decides whether to close. syscmd::Close arrives here as well, because it
        // sends msg::Close to the frame.
        if (client) return Send(client, msg::Close, param1, param2);
        return DefaultWindowProc(h, m, param1, param2);
    }
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

Reply FrameProc(Window h, MessageId m, Param param1, Param param2) { return FrameDefault(h, m, param1, param2); }

// Paints in layers: the face, the border box, then the title bar over the top border row. It takes
// no lock and expects w->frame to be set. Leaving early without a border never loses a title bar,
// since HasBorder() counts one as a border.
void DrawFrame(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    const FrameState& f = *w->frame;
    State& s = S();
    bool active = s.active == w->h;
    fb.Fill(r, Cell{U' ', kText, kFace, 0}, clip);
    if (!HasBorder(f)) return;
    std::uint8_t bfg = f.track ? col::Yellow : kText;
    std::uint8_t bbg = f.track ? col::Red : kFace;
    DrawBox(fb, r, (f.flags & frameflag::DialogBorder) ? kDouble : kSingle, bfg, bbg, clip);
    if (!(f.flags & frameflag::TitleBar)) return;
    // The title bar fills the top border row between the corners.
    std::uint8_t tbg = active ? col::Blue : kFace;
    std::uint8_t tfg = active ? col::BrightWhite : kText;
    std::uint8_t tattr = active ? cattr::Bold : 0;
    int c0 = r.c0 + 1, c1 = r.c1 - 1;
    Window sys = WindowFromIDL(w->h, frameid::SystemMenu);
    // The title starts after the system menu when that is visible: with the frame at column 0 the
    // menu covers columns 1 to 3 and the title area begins at 4.
    if (WindowRec* sw = FindL(sys); sw && (sw->style & style::Visible)) c0 = std::max(c0, ScreenCellsL(sw).c1);
    for (int c = c0; c < c1; ++c) fb.Put(c, r.r0, U' ', tfg, tbg, tattr, clip);
    int right = c1;
    if (f.flags & frameflag::MaxButton) {
        right -= 3;
        fb.Text(right, r.r0, f.maximized ? "[↕]" : "[▲]", tfg, tbg, tattr, clip);
    }
    if (f.flags & frameflag::MinButton) {
        right -= 3;
        fb.Text(right, r.r0, "[▼]", tfg, tbg, tattr, clip);
    }
    std::string title = w->text;
    // Two cells are kept for the blanks around the title. With c0 4 and right 33 there is room for
    // 27 characters; a title of 9 takes 11 cells and starts at 4 + (29 - 11) / 2 = 13.
    int avail = right - c0 - 2;
    if (avail > 0) {
        // Cut by characters, not bytes, so that a UTF-8 sequence is never split.
        std::u32string u = FromUtf8(title);
        if (static_cast<int>(u.size()) > avail) u.resize(avail);
        std::string t;
        for (char32_t ch : u) t += ToUtf8(ch);
        int width = static_cast<int>(u.size()) + 2;
        int start = c0 + std::max(0, (right - c0 - width) / 2);
        fb.Text(start, r.r0, " " + t + " ", tfg, tbg, tattr, clip);
    }
}

void DrawMinimizedFrames(FrameBuffer& fb) {
    // Minimized frames wait as small labels along the bottom of the desktop.
    WindowRec* d = DesktopL();
    if (!d) return;
    int rows = fb.Rows();
    int ic = 1;
    for (Window h : d->children) {
        WindowRec* w = FindL(h);
        if (!w || !w->frame || !w->frame->minimized) continue;
        std::string label = "[" + w->text + "]";
        ic = fb.Text(ic, rows - 1, label, col::BrightWhite, col::Black, 0, fb.Whole()) + 1;
    }
}

// Finds the minimized frame whose label covers column c, or answers an empty window. It has to
// walk the same children with the same label text and gap as DrawMinimizedFrames(). With frames A
// and Notes, "[A]" covers columns 1 to 3 and "[Notes]" 5 to 11; column 4 belongs to neither.
Window MinimizedFrameAtL(int c) {
    WindowRec* d = DesktopL();
    if (!d) return {};
    int ic = 1;
    for (Window t : d->children) {
        WindowRec* w = FindL(t);
        if (!w || !w->frame || !w->frame->minimized) continue;
        int width = TextWidth("[" + w->text + "]");
        if (c >= ic && c < ic + width) return t;
        ic += width + 1;
    }
    return {};
}

}  // namespace detail

using namespace detail;

// Builds a frame in steps: the hidden frame window, its flags and position, the menus and key
// table, the client, the task list entry, and last the showing. If the menu or the client cannot
// be made, the frame is destroyed and the answer is empty. Without frameFlags the standard set is
// used.
Window CreateFrame(Window parent, std::uint32_t frameStyle, std::uint32_t* frameFlags, const char* clientClass,
                     const char* title, std::uint32_t clientStyle, Module module, std::uint32_t resId, Window* client) {
    if (client) *client = {};
    std::uint32_t flags = frameFlags ? *frameFlags : frameflag::Standard;
    // Visible is held back so that no half-built frame appears; it is honoured at the end.
    Window f = CreateWindow(parent, classname::Frame, title, frameStyle & ~style::Visible, 0, 0, 0, 0, {}, kTop, resId,
                          nullptr, nullptr);
    if (!f) return {};
    const ResourceModule* mod = ModuleOrProgram(module);
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(f);
        w->frame->flags = flags;
        w->frame->module = module;
        if ((flags & frameflag::Icon) && mod)
            for (const IconDef& ic : mod->icons)
                if (ic.id == resId)
                    for (const char* row : ic.rows) w->frame->icon.emplace_back(row ? row : "");
        // The shell's position: cascaded from the top left, three quarters of the screen.
        State& s = S();
        // Rounded down to whole cells: a screen of 80 by 25 cells gives a frame of 60 by 18.
        int cx = (s.screenW * 3 / 4) / kCellW * kCellW;
        int cy = (s.screenH * 3 / 4) / kCellH * kCellH;
        // k runs from 0 to 5 and starts again. On 25 rows the first frame is at x 2, y 25 - 18 - 1
        // = 6, and the sixth at x 12, y 1, each one row lower than the one before.
        int k = s.cascade++ % 6;
        w->x = (2 + 2 * k) * kCellW;
        w->y = s.screenH - cy - (1 + k) * kCellH;
        // Matters on low screens: 10 rows give a height of 7, and the sixth frame would get y -3.
        if (w->y < 0) w->y = 0;
        w->width = cx;
        w->height = cy;
    }
    if (flags & frameflag::SystemMenu) {
        Window sys = CreateWindow(f, classname::Menu, "", style::Visible | menustyle::TitleButton, 0, 0, 0, 0, f, kTop, frameid::SystemMenu,
                                nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (WindowRec* sw = FindL(sys)) {
            // The system menu window holds one entry, the title bar's button, with the real menu
            // as its submenu.
            MenuEntry top;
            top.id = syscmd::OpenSystemMenu;
            top.style = itemstyle::Bitmap | itemstyle::Submenu | itemstyle::SystemCommand;
            top.bitmap = StockBitmap(stockbitmap::SystemMenu);
            top.sub = DefaultSystemMenu();
            sw->menu->items.push_back(std::move(top));
        }
    }
    if (flags & frameflag::Menu) {
        if (!LoadMenu(f, module, resId)) {
            DestroyWindow(f);
            return {};
        }
    }
    if (flags & frameflag::KeyTable) {
        KeyTable a = LoadKeyTable({}, module, resId);
        // A key table that cannot be loaded is passed over; unlike the menu it does not make the
        // call fail.
        if (a) SetKeyTable({}, a, f);
    }
    {
        std::lock_guard lk(S().mu);
        LayoutFrameL(FindL(f));
    }
    if (clientClass && *clientClass) {
        Placement p{};
        GetPlacement(f, &p);
        // The client starts close to its final size, allowing for two border rows and a menu row:
        // a frame of 60 by 18 gives 58 by 15. The layout that follows corrects this, for example
        // to 16 rows without a menu.
        Window c = CreateWindow(f, clientClass, "", style::Visible | clientStyle, kCellW, kCellH, p.width - 2 * kCellW,
                              p.height - 3 * kCellH, f, kTop, frameid::Client, nullptr, nullptr);
        if (!c) {
            DestroyWindow(f);
            return {};
        }
        {
            std::lock_guard lk(S().mu);
            LayoutFrameL(FindL(f));
        }
        if (client) *client = c;
    }
    // Messages handled while the children were created may have destroyed the frame, so this is
    // checked before it is listed or shown.
    if (!IsWindow({}, f)) return {};
    if (flags & frameflag::TaskList) {
        TaskInfo e{};
        e.window = f;
        e.visible = 1;
        // A title longer than the field is cut, and a null title becomes empty.
        std::snprintf(e.title, sizeof e.title, "%s", title ? title : "");
        AddTask(&e);
    }
    if (frameStyle & style::Visible) {
        ShowWindow(f, true);
        ActivateFrame(f);
    }
    return f;
}

}  // namespace gx
