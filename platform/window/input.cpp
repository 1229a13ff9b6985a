// Input as the display drivers deliver it: keys go to the window that takes keys now, clicks
// to the window under the pointer (or to the open menu or list, which take them first); and
// the screen size.
#include <algorithm>

#include "platform/window/display/display.h"
#include "platform/window/look.h"

namespace gx::detail {

namespace {

// The enabled window a disabled frame is waiting for (its modal dialog).
Window ModalOfL(Window frame, int depth = 0) {
    WindowRec* d = DesktopL();
    if (!d || depth > 8) return {};
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        WindowRec* w = FindL(*it);
        if (!w || w->owner != frame || !(w->style & style::Visible)) continue;
        if (w->style & style::Disabled) {
            if (Window inner = ModalOfL(w->h, depth + 1)) return inner;
            continue;
        }
        return w->h;
    }
    return {};
}

}  // namespace

void InjectKey(std::uint16_t vkey, char32_t ch, std::uint16_t flags) {
    std::lock_guard lk(S().mu);
    Window target = KeyTargetL();
    WindowRec* w = FindL(target);
    if (!w || !w->queue) return;   // keys for a window under a modal dialog go nowhere
    std::uint16_t c16 = ch < 0x10000 ? static_cast<std::uint16_t>(ch) : u'?';
    Posted p;
    p.q = Message{target, msg::Char, MakeParam(flags, 1), MakeParam(c16, vkey), NowMs(), {}};
    p.keyInput = true;
    w->queue->posted.push_back(p);
    w->queue->cv.notify_all();
}

void InjectClick(int x, int y, bool doubleClick) {
    Window activate{};
    Window restore{};
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        int cols = s.screenW / kCellW, rows = s.screenH / kCellH;
        int c = x / kCellW, r = (s.screenH - 1 - y) / kCellH;
        if (c < 0 || r < 0 || c >= cols || r >= rows) return;
        if (WindowRec* m = FindL(s.menuTrack); m && m->menu) {
            MenuClickL(m, c, r, x, y);   // an open menu takes every click
            return;
        }
        if (WindowRec* cb = FindL(s.comboOpen); cb && cb->combo && ComboListClickL(cb, c, r)) return;
        if (WindowRec* cap = FindL(s.capture)) {
            PostInputL(cap->h, msg::ButtonDown, 0, 0);
            return;
        }
        Window h = HitTestL(x, y);
        if (!h) {
            // Minimized frames wait along the bottom row.
            if (r == rows - 1) restore = MinimizedFrameAtL(c);
            if (!restore) return;
        } else {
            WindowRec* w = FindL(h);
            WindowRec* top = FindL(TopLevelL(h));
            if (top && (top->style & style::Disabled)) {
                activate = ModalOfL(top->h);
            } else if (!EnabledL(w)) {
                activate = top ? top->h : Window{};
            } else {
                int ox, oy;
                ScreenOriginL(w, ox, oy);
                Param pos = MakeParam(static_cast<std::uint16_t>(x - ox), static_cast<std::uint16_t>(y - oy));
                if (doubleClick) {
                    PostInputL(h, msg::DoubleClick, pos, 0);
                } else {
                    PostInputL(h, msg::ButtonDown, pos, 0);
                    PostInputL(h, msg::ButtonUp, pos, 0);
                }
            }
        }
    }
    if (restore) {
        PlaceWindow(restore, {}, 0, 0, 0, 0, place::Restore);
        return;
    }
    if (activate) ActivateFrame(activate);
}

void KeepTopOnScreen(std::int32_t& x, std::int32_t& y, std::int32_t width, std::int32_t height,
                     std::int32_t screenW, std::int32_t screenH) {
    if (y + height > screenH) y = screenH - height;
    if (x + width > screenW) x = std::max<std::int32_t>(0, screenW - width);
}

ScreenPlace PlaceOnScreen(const ScreenPlace& now, std::int32_t width, std::int32_t height, std::int32_t screenW,
                          std::int32_t screenH) {
    ScreenPlace p;
    p.ownX = now.away ? now.ownX : now.x;
    p.ownY = now.away ? now.ownY : now.y;
    p.x = p.ownX;
    p.y = p.ownY;
    KeepTopOnScreen(p.x, p.y, width, height, screenW, screenH);
    p.away = p.x != p.ownX || p.y != p.ownY;
    return p;
}

void FitToScreenL(WindowRec* w) {
    FrameState& f = *w->frame;
    ScreenPlace p = PlaceOnScreen({w->x, w->y, f.awayFromOwnPlace, f.ownX, f.ownY}, w->width, w->height,
                                  S().screenW, S().screenH);
    w->x = p.x;
    w->y = p.y;
    f.awayFromOwnPlace = p.away;
    f.ownX = p.ownX;
    f.ownY = p.ownY;
}

void SetScreenSize(int cols, int rows) {
    std::vector<Window> maxed;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        cols = std::max(1, cols);
        rows = std::max(1, rows);
        if (s.screenW == cols * kCellW && s.screenH == rows * kCellH) return;
        s.screenW = cols * kCellW;
        s.screenH = rows * kCellH;
        if (WindowRec* d = DesktopL()) {
            d->width = s.screenW;
            d->height = s.screenH;
            for (Window h : d->children) {
                WindowRec* w = FindL(h);
                if (!w || !w->frame) continue;
                if (w->frame->maximized) {
                    maxed.push_back(h);
                    continue;
                }
                // A frame pushed off the top by a smaller screen comes back down, so that its
                // title bar and menu bar stay reachable; a larger one takes it back to its place.
                // Moving it changes no size: no message goes to it.
                FitToScreenL(w);
            }
        }
        if (s.comboOpen) CloseComboL();
        ChangedL();
    }
    for (Window h : maxed) {
        std::int32_t w = SystemValue(sysvalue::ScreenWidth), hh = SystemValue(sysvalue::ScreenHeight);
        PlaceWindow(h, {}, 0, 0, w, hh, place::Move | place::Size);
    }
}

}  // namespace gx::detail
