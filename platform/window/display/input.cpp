// Input from the display drivers, the screen size, the diskette hot key and snapshots.
#include <algorithm>

#include "platform/kernel/machine.h"
#include "platform/window/display/display.h"
#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

void OriginOf(const Window* w, int& x, int& y) {
    x = y = 0;
    for (const Window* p = w; p && p->h != HWND_DESKTOP; p = FindL(p->parent)) {
        x += p->x;
        y += p->y;
    }
}

// The enabled window a disabled frame is waiting for (its modal dialog).
HWND ModalOfL(HWND frame, int depth = 0) {
    Window* d = DesktopL();
    if (!d || depth > 8) return 0;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        Window* w = FindL(*it);
        if (!w || w->owner != frame || !(w->style & ws::Visible)) continue;
        if (w->style & ws::Disabled) {
            if (HWND inner = ModalOfL(w->h, depth + 1)) return inner;
            continue;
        }
        return w->h;
    }
    return 0;
}

}  // namespace

void InjectKey(std::uint16_t vkey, char32_t ch, std::uint16_t flags) {
    std::lock_guard lk(S().mu);
    HWND target = KeyTargetL();
    Window* w = FindL(target);
    if (!w || !w->queue) return;   // keys for a window under a modal dialog go nowhere
    std::uint16_t c16 = ch < 0x10000 ? static_cast<std::uint16_t>(ch) : u'?';
    Posted p;
    p.q = QMSG{target, msg::Char, MpFrom2Short(flags, 1), MpFrom2Short(c16, vkey), NowMs(), {}};
    p.keyInput = true;
    w->queue->posted.push_back(p);
    w->queue->cv.notify_all();
}

void InjectClick(int x, int y, bool doubleClick) {
    HWND activate = 0;
    HWND restore = 0;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        int cols = s.screenW / kCellW, rows = s.screenH / kCellH;
        int c = x / kCellW, r = (s.screenH - 1 - y) / kCellH;
        if (c < 0 || r < 0 || c >= cols || r >= rows) return;
        if (Window* m = FindL(s.menuTrack); m && m->menu) {
            auto boxes = MenuBoxesL(m);
            for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
                if (!it->box.Contains(c, r)) continue;
                int idx = r - it->box.r0 - 1;
                if (idx >= 0 && idx < static_cast<int>(it->items->size()))
                    PostInputL(m->h, imsg::MenuHit, static_cast<MPARAM>(it->level), static_cast<MPARAM>(idx));
                return;
            }
            if (VisibleCellsL(m).Contains(c, r)) {
                int ox, oy;
                OriginOf(m, ox, oy);
                PostInputL(m->h, msg::Button1Down, MpFrom2Short(static_cast<std::uint16_t>(x - ox), static_cast<std::uint16_t>(y - oy)), 0);
                return;
            }
            CloseMenuL();
            return;
        }
        if (Window* cb = FindL(s.comboOpen); cb && cb->combo) {
            CellRect l = ComboListRectL(cb);
            if (l.Contains(c, r)) {
                int idx = cb->combo->top + (r - l.r0);
                if (idx >= 0 && idx < static_cast<int>(cb->combo->items.size()))
                    PostInputL(cb->h, imsg::PickEntry, static_cast<MPARAM>(idx), 0);
                return;
            }
            bool onIt = VisibleCellsL(cb).Contains(c, r);
            CloseComboL();
            if (onIt) return;
        }
        if (Window* cap = FindL(s.capture)) {
            PostInputL(cap->h, msg::Button1Down, 0, 0);
            return;
        }
        HWND h = HitTestL(x, y);
        if (!h) {
            // Minimized frames wait along the bottom row.
            if (r == rows - 1) {
                int ic = 1;
                for (HWND t : DesktopL()->children) {
                    Window* w = FindL(t);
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
            Window* w = FindL(h);
            Window* top = FindL(TopLevelL(h));
            if (top && (top->style & ws::Disabled)) {
                activate = ModalOfL(top->h);
            } else if (!EnabledL(w)) {
                activate = top ? top->h : 0;
            } else {
                int ox, oy;
                OriginOf(w, ox, oy);
                MPARAM pos = MpFrom2Short(static_cast<std::uint16_t>(x - ox), static_cast<std::uint16_t>(y - oy));
                if (doubleClick) {
                    PostInputL(h, msg::Button1DblClk, pos, 0);
                } else {
                    PostInputL(h, msg::Button1Down, pos, 0);
                    PostInputL(h, msg::Button1Up, pos, 0);
                }
            }
        }
    }
    if (restore) {
        SetWindowPos(restore, 0, 0, 0, 0, 0, swp::Restore);
        return;
    }
    if (activate) ActivateFrame(activate);
}

void SetScreenSize(int cols, int rows) {
    std::vector<HWND> maxed;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        cols = std::max(1, cols);
        rows = std::max(1, rows);
        if (s.screenW == cols * kCellW && s.screenH == rows * kCellH) return;
        s.screenW = cols * kCellW;
        s.screenH = rows * kCellH;
        if (Window* d = DesktopL()) {
            d->cx = s.screenW;
            d->cy = s.screenH;
            for (HWND h : d->children)
                if (Window* w = FindL(h); w && w->frame && w->frame->maximized) maxed.push_back(h);
        }
        if (s.comboOpen) CloseComboL();
        ChangedL();
    }
    for (HWND h : maxed) {
        std::int32_t w = QuerySysValue(HWND_DESKTOP, sv::CxScreen), hh = QuerySysValue(HWND_DESKTOP, sv::CyScreen);
        SetWindowPos(h, 0, 0, 0, w, hh, swp::Move | swp::Size);
    }
}

std::string DisketteStatus() {
    const krn::MachineConfig& m = krn::Machine();
    for (const krn::DriveConfig& d : m.drives) {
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
        if (media.empty())
            for (const krn::MediumConfig& med : m.media) media.push_back(med.name);
        if (media.empty()) return DisketteStatus();
        std::string in = krn::InsertedMedium(d.letter);
        // Cycle through the media, then an empty drive, then the first medium again.
        std::size_t i = 0;
        for (; i < media.size(); ++i)
            if (!in.empty() && m.Medium(media[i]) && m.Medium(media[i]) == m.Medium(in)) break;
        std::string next;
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
    Compose(fb, false);
    std::string out = fb.ToText();
    std::lock_guard lk(S().mu);
    State& s = S();
    auto describe = [](Window* w) {
        std::string d = "#" + std::to_string(w->id) + " \"" + StripMnemonic(w->text) + "\"";
        return d;
    };
    out += "--\n";
    if (Window* a = FindL(s.active))
        out += "active: " + describe(a) + "\n";
    else
        out += "active: none\n";
    if (Window* f = FindL(s.focus))
        out += "focus: " + describe(f) + "\n";
    else
        out += "focus: none\n";
    if (Window* m = FindL(s.menuTrack)) {
        out += "menu: open";
        for (int i : m->menu->path) out += " " + std::to_string(i);
        out += "\n";
    }
    return out;
}

}  // namespace gx
