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
    // Searches the desktop's children from the top down, so the uppermost matching dialog wins.
    // The depth limit ends the recursion even if owners form a ring.
    WindowRec* d = DesktopL();
    if (!d || depth > 8) return {};
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        WindowRec* w = FindL(*it);
        if (!w || w->owner != frame || !(w->style & style::Visible)) continue;
        if (w->style & style::Disabled) {
            // A disabled dialog may itself wait for a dialog it owns, so the chain is followed
            // down to the enabled one. If that leads nowhere, the next child is tried.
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
    // The message carries the character in 16 bits, so one beyond 0xFFFF arrives as a question
    // mark.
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
        // y counts up from the bottom but rows count down from the top: y = screenH - 1 is in row
        // 0. Division rounds towards zero, so x = -1 would also give column 0; that is why the
        // next line tests the pixels and not the cells.
        int c = x / kCellW, r = (s.screenH - 1 - y) / kCellH;
        if (x < 0 || y < 0 || x >= s.screenW || y >= s.screenH) return;
        // A screen of pixels may end inside a cell: its last pixels are still on it.
        if (!s.pixelScreen && (c >= cols || r >= rows)) return;
        if (WindowRec* m = FindL(s.menuTrack); m && m->menu) {
            MenuClickL(m, c, r, x, y);   // an open menu takes every click
            return;
        }
        // Unlike the menu, an open list may decline the click, which then goes on to the windows
        // below.
        if (WindowRec* cb = FindL(s.comboOpen); cb && cb->combo && ComboListClickL(cb, c, r)) return;
        // While a frame is moved or sized by keyboard, a click anywhere reaches that frame as a
        // bare press without a position.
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
            // A frame that waits under a modal dialog gets no message; the click brings its dialog
            // forward instead.
            if (top && (top->style & style::Disabled)) {
                activate = ModalOfL(top->h);
            } else if (!EnabledL(w)) {
                // Only the control or a parent inside the frame is disabled: the frame still
                // becomes active, but the click is dropped.
                activate = top ? top->h : Window{};
            } else {
                int ox, oy;
                ScreenOriginL(w, ox, oy);
                Param pos = MakeParam(static_cast<std::uint16_t>(x - ox), static_cast<std::uint16_t>(y - oy));
                if (doubleClick) {
                    PostInputL(h, msg::DoubleClick, pos, 0);
                } else {
                    // The display reports a click as one event, so press and release are posted
                    // together, in this order.
                    PostInputL(h, msg::ButtonDown, pos, 0);
                    PostInputL(h, msg::ButtonUp, pos, 0);
                }
            }
        }
    }
    // These calls wait until the block above has released the lock, since they may reach window
    // procedures, which must run without it.
    if (restore) {
        PlaceWindow(restore, {}, 0, 0, 0, 0, place::Restore);
        return;
    }
    if (activate) ActivateFrame(activate);
}

// y is the bottom edge, so y + height is the top. A frame taller than the screen gets a negative y
// and loses its bottom, not its title: height 500 on a screen of 480 gives y = -20. A frame too
// wide starts at x = 0.
void KeepTopOnScreen(std::int32_t& x, std::int32_t& y, std::int32_t width, std::int32_t height,
                     std::int32_t screenW, std::int32_t screenH) {
    if (y + height > screenH) y = screenH - height;
    if (x + width > screenW) x = std::max<std::int32_t>(0, screenW - width);
}

ScreenPlace PlaceOnScreen(const ScreenPlace& now, std::int32_t width, std::int32_t height, std::int32_t screenW,
                          std::int32_t screenH) {
    ScreenPlace p;
    // The start is the frame's own place, not where an earlier call pushed it, so repeated changes
    // of size don't add up. With y = 300 and height 150, a screen of 400 gives y = 250 and keeps
    // ownY = 300; back at 480 the frame returns to 300 and away is cleared.
    p.ownX = now.away ? now.ownX : now.x;
    p.ownY = now.away ? now.ownY : now.y;
    p.x = p.ownX;
    p.y = p.ownY;
    KeepTopOnScreen(p.x, p.y, width, height, screenW, screenH);
    p.away = p.x != p.ownX || p.y != p.ownY;
    return p;
}

void FitToScreenL(WindowRec* w) {
    // The window must have a frame state; the caller checks this.
    FrameState& f = *w->frame;
    ScreenPlace p = PlaceOnScreen({w->x, w->y, f.awayFromOwnPlace, f.ownX, f.ownY}, w->width, w->height,
                                  S().screenW, S().screenH);
    w->x = p.x;
    w->y = p.y;
    f.awayFromOwnPlace = p.away;
    f.ownX = p.ownX;
    f.ownY = p.ownY;
}

void SetScreenSize(int cols, int rows) { SetScreenPixels(std::max(1, cols) * kCellW, std::max(1, rows) * kCellH); }

void SetScreenPixels(int width, int height) {
    std::vector<Window> maxed;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        width = std::max(1, width);
        height = std::max(1, height);
        if (s.screenW == width && s.screenH == height) return;
        s.screenW = width;
        s.screenH = height;
        if (WindowRec* d = DesktopL()) {
            d->width = s.screenW;
            d->height = s.screenH;
            for (Window h : d->children) {
                WindowRec* w = FindL(h);
                if (!w || !w->frame) continue;
                if (w->frame->maximized) {
                    // Maximized frames must take a new size, which needs PlaceWindow, so their
                    // handles are kept until the lock is free.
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
        // Read afresh for each frame, because the lock is free between the calls and the screen
        // may have changed again.
        std::int32_t w = SystemValue(sysvalue::ScreenWidth), hh = SystemValue(sysvalue::ScreenHeight);
        PlaceWindow(h, {}, 0, 0, w, hh, place::Move | place::Size);
    }
}

FrameGrab GrabFrameAt(int x, int y) {
    std::lock_guard lk(S().mu);
    FrameGrab g;
    WindowRec* w = FindL(HitTestL(x, y));
    // Only an enabled top-level frame hit directly can be grabbed; a hit on one of its controls
    // returns the empty grab, whose frame is null.
    if (!w || !w->frame || w->parent != kDesktop || (w->style & style::Disabled)) return g;
    const FrameState& f = *w->frame;
    if (f.maximized || f.minimized || f.track) return g;
    const int rx = x - w->x, ry = y - w->y;
    const bool sizing = (f.flags & frameflag::SizeBorder) != 0;
    int edges = 0;
    if (sizing) {
        // Two edges can be set together, which makes a corner. The top strip is only 3 pixels
        // high, so the rest of the title row is left for moving.
        if (rx < kCellW) edges |= edge::Left;
        if (rx >= w->width - kCellW) edges |= edge::Right;
        if (ry < kCellH) edges |= edge::Bottom;
        if (ry >= w->height - 3) edges |= edge::Top;
    }
    const bool titleRow = (f.flags & frameflag::TitleBar) && ry >= w->height - kCellH;
    if (titleRow && !(edges & edge::Top)) {
        // Not on the minimize and maximize buttons, which the frame answers by its cells.
        const int col = rx / kCellW, cols = (w->width + kCellW / 2) / kCellW;
        // The last column lies past the buttons, and each button takes the three columns before
        // it. With 40 columns, right is 39, the maximize button covers 36 to 38 and the minimize
        // button 33 to 35; without a maximize button, minimize moves to 36 to 38.
        int right = cols - 1;
        if (f.flags & frameflag::MaxButton) {
            if (col >= right - 3 && col < right) return g;
            right -= 3;
        }
        if ((f.flags & frameflag::MinButton) && col >= right - 3 && col < right) return g;
        if (col >= right) edges &= edge::Right;   // the corner past the buttons sizes
        if (!edges) g.move = true;
    }
    if (!g.move && !edges) return g;
    g.frame = w->h;
    g.edges = g.move ? 0 : edges;
    g.x = w->x;
    g.y = w->y;
    g.width = w->width;
    g.height = w->height;
    return g;
}

Placement DraggedPlacement(const FrameGrab& g, int dx, int dy) {
    // dx and dy count from the grab, not from the last step, so each call starts again from the
    // saved rectangle.
    Placement p{g.frame, g.x, g.y, g.width, g.height, {}, 0};
    if (g.move) {
        p.x += dx;
        p.y += dy;
        return p;
    }
    const int minW = 12 * kCellW, minH = 3 * kCellH;
    if (g.edges & edge::Right) p.width = std::max(minW, g.width + dx);
    if (g.edges & edge::Left) {
        p.width = std::max(minW, g.width - dx);
        // The right edge stays put: x = 100 and width 300 dragged by 50 give width 250 and x =
        // 150. Taking x from the limited width keeps this true at the minimum size too.
        p.x = g.x + g.width - p.width;
    }
    // The origin is the bottom left, so dragging the top changes only the height, while the bottom
    // edge below must also move y.
    if (g.edges & edge::Top) p.height = std::max(minH, g.height + dy);
    if (g.edges & edge::Bottom) {
        p.height = std::max(minH, g.height - dy);
        p.y = g.y + g.height - p.height;
    }
    return p;
}

void DragFrame(const FrameGrab& g, int dx, int dy) {
    if (!g.frame) return;
    Placement p = DraggedPlacement(g, dx, dy);
    // A plain move leaves out the size flag. A grab that found nothing has already returned above.
    PlaceWindow(g.frame, {}, p.x, p.y, p.width, p.height, place::Move | (g.move ? 0u : place::Size));
}

bool WheelGoesToList() {
    std::lock_guard lk(S().mu);
    if (S().comboOpen) return true;
    WindowRec* f = FindL(S().focus);
    // A focused drop-down list takes the wheel even while its list is closed.
    return f && f->combo;
}

Window CloseBoxTarget() {
    std::lock_guard lk(S().mu);
    if (WindowRec* a = FindL(S().active); a && (a->style & style::Visible)) return a->h;
    WindowRec* d = DesktopL();
    if (!d) return {};
    // Without a visible active window, the topmost visible frame is taken; null if there is none.
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
        if (WindowRec* w = FindL(*it); w && w->frame && (w->style & style::Visible)) return w->h;
    return {};
}

}  // namespace gx::detail
