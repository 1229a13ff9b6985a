// Input from the display drivers, the screen size, the diskette hot key and snapshots.
#include <algorithm>

#include "platform/kernel/machine.h"
#include "platform/window/display/display.h"
#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

// Turns key presses and clicks from the drivers into messages on window queues, fits the frames to
// a new screen size, cycles diskettes and writes the screen state as text. InjectClick offers a
// click first to an open menu, then to an open drop-down list, then to the capturing window, and
// last to the window under the point. Window state is read under S().mu, but PlaceWindow and
// ActivateFrame are called after the lock is released, so the handles they need are collected
// first.
void OriginOf(const WindowRec* w, int& x, int& y) {
    x = y = 0;
    for (const WindowRec* p = w; p && p->h != kDesktop; p = FindL(p->parent)) {
        x += p->x;
        y += p->y;
    }
}

// The enabled window a disabled frame is waiting for (its modal dialog).
Window ModalOfL(Window frame, int depth = 0) {
    WindowRec* d = DesktopL();
    // The depth limit ends the search if windows own each other in a ring.
    if (!d || depth > 8) return {};
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        WindowRec* w = FindL(*it);
        if (!w || w->owner != frame || !(w->style & style::Visible)) continue;
        // A disabled dialog is itself waiting for another one, so the search goes on to the dialog
        // it owns; if there is none, the next window is tried.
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
    // The message carries the character in 16 bits, so anything beyond U+FFFF becomes a question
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
        // Pixel rows count from the bottom: on a 400-pixel screen y = 399 gives row 0 and y = 0
        // gives 399 / 16 = row 24.
        int c = x / kCellW, r = (s.screenH - 1 - y) / kCellH;
        if (c < 0 || r < 0 || c >= cols || r >= rows) return;
        if (WindowRec* m = FindL(s.menuTrack); m && m->menu) {
            auto boxes = MenuBoxesL(m);
            for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
                if (!it->box.Contains(c, r)) continue;
                // The first row of the box is not an item, so a box at row 1 clicked on row 2
                // gives item 0. Clicks on the top or bottom row fail the range check and are
                // swallowed.
                int idx = r - it->box.r0 - 1;
                if (idx >= 0 && idx < static_cast<int>(it->items->size()))
                    PostInputL(m->h, imsg::MenuHit, static_cast<Param>(it->level), static_cast<Param>(idx));
                return;
            }
            if (VisibleCellsL(m).Contains(c, r)) {
                int ox, oy;
                OriginOf(m, ox, oy);
                PostInputL(m->h, msg::ButtonDown, MakeParam(static_cast<std::uint16_t>(x - ox), static_cast<std::uint16_t>(y - oy)), 0);
                return;
            }
            // A click outside the menu only closes it and does not reach the window below.
            CloseMenuL();
            return;
        }
        if (WindowRec* cb = FindL(s.comboOpen); cb && cb->combo) {
            CellRect l = ComboListRectL(cb);
            if (l.Contains(c, r)) {
                // Adds the scroll position: with entry 5 at the top of a list starting at row 10,
                // a click on row 12 picks entry 7.
                int idx = cb->combo->top + (r - l.r0);
                if (idx >= 0 && idx < static_cast<int>(cb->combo->items.size()))
                    PostInputL(cb->h, imsg::PickEntry, static_cast<Param>(idx), 0);
                return;
            }
            // Closing the list uses up a click on the combo box itself, which would otherwise be
            // passed on to it as a new press. A click elsewhere closes the list and then goes on
            // to its own target.
            bool onIt = VisibleCellsL(cb).Contains(c, r);
            CloseComboL();
            if (onIt) return;
        }
        // The capturing window gets the press wherever it falls, with no position and without the
        // matching release.
        if (WindowRec* cap = FindL(s.capture)) {
            PostInputL(cap->h, msg::ButtonDown, 0, 0);
            return;
        }
        Window h = HitTestL(x, y);
        if (!h) {
            // Minimized frames wait along the bottom row.
            if (r == rows - 1) {
                // Labels start at column 1 with one free column between them: "[Edit]" covers
                // columns 1 to 6 and the next label starts at 8. This has to match where the
                // labels are drawn.
                int ic = 1;
                for (Window t : DesktopL()->children) {
                    WindowRec* w = FindL(t);
                    if (!w || !w->frame || !w->frame->minimized) continue;
                    int width = TextWidth("[" + w->text + "]");
                    if (c >= ic && c < ic + width) {
                        restore = t;
                        break;
                    }
                    ic += width + 1;
                }
            }
            if (!restore) return;
        } else {
            WindowRec* w = FindL(h);
            WindowRec* top = FindL(TopLevelL(h));
            if (top && (top->style & style::Disabled)) {
                // A frame blocked by a modal dialog does not get the click; the dialog is brought
                // forward instead.
                activate = ModalOfL(top->h);
            } else if (!EnabledL(w)) {
                // A disabled control in an enabled frame gets no message, but the click still
                // activates the frame.
                activate = top ? top->h : Window{};
            } else {
                int ox, oy;
                OriginOf(w, ox, oy);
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
    // The top edge wins over the bottom: a frame 500 high on a 400-pixel screen gets y = -100.
    // Sideways the left edge wins, so a frame that is too wide starts at x = 0.
    if (y + height > screenH) y = screenH - height;
    if (x + width > screenW) x = std::max<std::int32_t>(0, screenW - width);
}

void SetScreenSize(int cols, int rows) {
    // Both lists are filled under the lock and worked through after it is released, since
    // PlaceWindow is called without it.
    std::vector<Window> maxed;
    struct Move {
        Window window;
        std::int32_t x, y;
    };
    std::vector<Move> moves;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        cols = std::max(1, cols);
        rows = std::max(1, rows);
        // An unchanged size returns early, so no frame is moved and no open list is closed.
        if (s.screenW == cols * kCellW && s.screenH == rows * kCellH) return;
        s.screenW = cols * kCellW;
        s.screenH = rows * kCellH;
        if (WindowRec* d = DesktopL()) {
            d->width = s.screenW;
            d->height = s.screenH;
            for (Window h : d->children) {
                WindowRec* w = FindL(h);
                if (!w || !w->frame || w->frame->minimized) continue;
                if (w->frame->maximized) {
                    maxed.push_back(h);
                    continue;
                }
                // A frame pushed off the top by a smaller screen comes back down, so that its
                // title bar and menu bar stay reachable.
                std::int32_t x = w->x, y = w->y;
                KeepTopOnScreen(x, y, w->width, w->height, s.screenW, s.screenH);
                if (x != w->x || y != w->y) moves.push_back({h, x, y});
            }
        }
        if (s.comboOpen) CloseComboL();
        ChangedL();
    }
    for (Window h : maxed) {
        std::int32_t w = SystemValue(sysvalue::ScreenWidth), hh = SystemValue(sysvalue::ScreenHeight);
        PlaceWindow(h, {}, 0, 0, w, hh, place::Move | place::Size);
    }
    for (const Move& m : moves) PlaceWindow(m.window, {}, m.x, m.y, 0, 0, place::Move);
}

std::string StatusLine(std::string_view diskette, int cols, int rows, std::int32_t suggestedW,
                       std::int32_t suggestedH) {
    // Rounds up, so that a suggested width of 645 pixels asks for 81 columns.
    const int bestCols = (suggestedW + kCellW - 1) / kCellW, bestRows = (suggestedH + kCellH - 1) / kCellH;
    std::string line;
    // The hint does not ask for less than the screen already has: 100 x 20 with a best size of 80
    // x 25 reads 100 × 25.
    if (cols < bestCols || rows < bestRows)
        line = "best seen at " + std::to_string(std::max(cols, bestCols)) + " \u00d7 " +
               std::to_string(std::max(rows, bestRows)) + " or larger";
    if (!line.empty() && !diskette.empty()) line += "  ";
    line += diskette;
    return line;
}

std::string DisketteStatus() {
    const krn::MachineConfig& m = krn::Machine();
    for (const krn::DriveConfig& d : m.drives) {
        // Only the first removable drive is reported, the same one that NextDiskette changes.
        if (!d.removable) continue;
        std::string in = krn::InsertedMedium(d.letter);
        std::string s = std::string(1, d.letter) + ": ";
        if (in.empty()) return s + "no diskette  Ctrl+F4 inserts";
        const krn::MediumConfig* med = m.Medium(in);
        return s + (med && !med->label.empty() ? med->label : in) + "  Ctrl+F4 changes";
    }
    return "";
}

std::string NextDiskette() {
    const krn::MachineConfig& m = krn::Machine();
    for (const krn::DriveConfig& d : m.drives) {
        if (!d.removable) continue;
        std::vector<std::string> media = d.media;
        // A drive without a list of its own can take every medium of the machine.
        if (media.empty())
            for (const krn::MediumConfig& med : m.media) media.push_back(med.name);
        if (media.empty()) return DisketteStatus();
        std::string in = krn::InsertedMedium(d.letter);
        // Cycle through the media, then an empty drive, then the first medium again.
        std::size_t i = 0;
        // Compares the medium records, not the names, and skips names the machine does not know.
        for (; i < media.size(); ++i)
            if (!in.empty() && m.Medium(media[i]) && m.Medium(media[i]) == m.Medium(in)) break;
        std::string next;
        // With media A and B the order is A, B, empty, A. A medium that is not in the list also
        // leads back to the first.
        if (in.empty() || i == media.size())
            next = media[0];
        else if (i + 1 < media.size())
            next = media[i + 1];
        krn::InsertMedium(d.letter, next);
        return DisketteStatus();
    }
    return "";
}

}  // namespace detail

using namespace detail;

std::string Snapshot() {
    FrameBuffer fb;
    // Compose takes the lock itself, so it has to finish before the lock is taken below.
    Compose(fb, false);
    std::string out = fb.ToText();
    std::lock_guard lk(S().mu);
    State& s = S();
    auto describe = [](WindowRec* w) {
        std::string d = "#" + std::to_string(w->id) + " \"" + StripMnemonic(w->text) + "\"";
        return d;
    };
    out += "--\n";
    if (WindowRec* a = FindL(s.active))
        out += "active: " + describe(a) + "\n";
    else
        out += "active: none\n";
    if (WindowRec* f = FindL(s.focus))
        out += "focus: " + describe(f) + "\n";
    else
        out += "focus: none\n";
    if (WindowRec* m = FindL(s.menuTrack)) {
        out += "menu: open";
        // Writes the index chosen at each menu level, so a path of 2 and 0 reads "menu: open 2 0".
        for (int i : m->menu->path) out += " " + std::to_string(i);
        out += "\n";
    }
    return out;
}

}  // namespace gx
