// The screen: the windows composed into the cell frame buffer, the window under a point,
// and the text picture of the screen.
#include <algorithm>

#include "platform/window/look.h"

namespace gx {
namespace detail {

// Adds up positions from w to its top-level window, because each x and y is relative to the
// parent. A child at (10, 20) in a frame at (100, 50) gives (110, 70). The desktop itself is not
// added, and a null w gives (0, 0).
void ScreenOriginL(const WindowRec* w, int& x, int& y) {
    x = 0;
    y = 0;
    for (const WindowRec* p = w; p && p->h != kDesktop; p = FindL(p->parent)) {
        x += p->x;
        y += p->y;
    }
}

namespace {

// The window's own rectangle is tested before its children, so a child that sticks out of its
// parent cannot be hit there. Disabled windows are still answered.
Window HitWindowL(WindowRec* w, int c, int r) {
    if (!w || !(w->style & style::Visible) || w->destroying) return {};
    CellRect rect = ScreenCellsL(w);
    if (!rect.Contains(c, r)) return {};
    // children runs from bottom to top, so walking it backwards meets the topmost child first.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window h = HitWindowL(FindL(*it), c, r)) return h;
    return w->h;
}

void DrawUser(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    CellRect cl = r.Intersect(clip);
    for (int y = cl.r0; y < cl.r1; ++y)
        for (int c = cl.c0; c < cl.c1; ++c) {
            // Surface cells are counted from the unclipped corner r, not from cl. A window whose
            // r.c0 is -3 shows its surface column 3 in screen column 0.
            int sc = c - r.c0, sr = y - r.r0;
            if (sc < w->scols && sr < w->srows)
                fb.At(c, y) = w->surface[static_cast<std::size_t>(sr) * w->scols + sc];
            else
                fb.At(c, y) = Cell{U' ', kText, kFace, 0};
        }
}

// Paints a window first and its children over it, in list order, so the last child ends up on top.
// A window without a class is drawn from its surface.
void DrawWindow(FrameBuffer& fb, WindowRec* w, CellRect clip) {
    if (!w || !(w->style & style::Visible) || w->destroying) return;
    CellRect r = ScreenCellsL(w);
    CellRect inner = clip.Intersect(r);
    if (inner.Empty()) return;
    switch (w->cls ? w->cls->kind : Kind::User) {
    case Kind::Frame: DrawFrame(fb, w, r, clip); break;
    case Kind::Static: DrawStatic(fb, w, r, clip); break;
    case Kind::Button: DrawButton(fb, w, r, clip); break;
    case Kind::ComboBox: DrawCombo(fb, w, r, clip); break;
    case Kind::Menu: DrawMenuWindow(fb, w, r, clip); break;
    case Kind::Entry: DrawEntry(fb, w, r, clip); break;
    case Kind::User: DrawUser(fb, w, r, clip); break;
    case Kind::Desktop: break;
    }
    // Children are clipped to inner, the part of this window that can be seen, so they never paint
    // outside an ancestor.
    for (Window c : w->children) DrawWindow(fb, FindL(c), inner);
}

}  // namespace

CellRect ScreenCellsL(const WindowRec* w) {
    int x, y;
    ScreenOriginL(w, x, y);
    if (w->cls && w->cls->kind == Kind::ComboBox)
        return FieldPixelsToCells(x, y, w->width, w->height, kComboFieldHeight, S().screenH);
    return PixelsToCells(x, y, w->width, w->height, S().screenH);
}

CellRect VisibleCellsL(const WindowRec* w) {
    CellRect r = ScreenCellsL(w);
    for (const WindowRec* p = FindL(w->parent); p && p->h != kDesktop; p = FindL(p->parent))
        r = r.Intersect(ScreenCellsL(p));
    return r;
}

void Compose(FrameBuffer& fb, bool withStatus) {
    std::lock_guard lk(S().mu);
    State& s = S();
    int cols = std::max(1, s.screenW / kCellW), rows = std::max(1, s.screenH / kCellH);
    if (fb.Cols() != cols || fb.Rows() != rows) fb.Resize(cols, rows);
    fb.Fill(fb.Whole(), Cell{U' ', col::White, kDesk, 0}, fb.Whole());
    // -1 means no cursor; it stays so unless the focus window has visible cells.
    fb.cursorCol = fb.cursorRow = -1;
    WindowRec* d = DesktopL();
    if (!d) return;
    DrawMinimizedFrames(fb);
    for (Window h : d->children) DrawWindow(fb, FindL(h), fb.Whole());
    // The open combo list and the pulldown menus are drawn after the whole window tree, so they
    // cover all windows and are not clipped to their owners.
    if (WindowRec* c = FindL(s.comboOpen); c && c->combo && VisibleL(c)) DrawComboList(fb, c);
    if (WindowRec* m = FindL(s.menuTrack); m && m->menu)
        for (const MenuBox& b : MenuBoxesL(m)) DrawPulldown(fb, b);
    if (WindowRec* f = FindL(s.focus); f && VisibleL(f)) {
        CellRect r = VisibleCellsL(f);
        if (!r.Empty()) {
            fb.cursorCol = r.c0;
            // A button gets the cursor on its middle row: with 5 rows, (5 - 1) / 2 puts it 2 rows
            // below the first.
            fb.cursorRow = r.r0 + (f->cls && f->cls->kind == Kind::Button ? (r.r1 - r.r0 - 1) / 2 : 0);
            if (f->cls && f->cls->kind == Kind::Entry) {   // behind the text
                fb.cursorCol = std::min(r.c1 - 1, r.c0 + TextWidth(f->text));
                fb.cursorRow = r.r0 + (r.r1 - r.r0 - 1) / 2;
            }
        }
    }
    if (withStatus && !s.statusText.empty()) {
        std::string t = " " + s.statusText + " ";
        int c = cols - TextWidth(t);
        // Right-aligned in the last row: 7 cells of text on 80 columns start at column 73. Text
        // wider than the screen starts at column 0, so its beginning stays readable.
        fb.Text(std::max(0, c), rows - 1, t, col::Black, col::Cyan, 0, fb.Whole());
    }
}

namespace {

// The window under a screen pixel (origin at the bottom left) by the windows' own rectangles.
Window HitPixelL(WindowRec* w, int x, int y) {
    if (!w || !(w->style & style::Visible) || w->destroying) return {};
    int ox, oy;
    ScreenOriginL(w, ox, oy);
    // The right and top edges are exclusive: ox 10 with width 20 covers pixels 10 to 29.
    if (x < ox || y < oy || x >= ox + w->width || y >= oy + w->height) return {};
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window h = HitPixelL(FindL(*it), x, y)) return h;
    return w->h;
}

}  // namespace

Window HitTestL(int x, int y) {
    WindowRec* d = DesktopL();
    if (!d) return {};
    if (S().pixelScreen) {
        if (x < 0 || y < 0) return {};
        for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
            if (Window h = HitPixelL(FindL(*it), x, y)) return h;
        return {};
    }
    // Pixels count up from the bottom and rows count down from the top, so y is flipped first:
    // with screenH 480, y 479 becomes 0 and falls in row 0.
    int c = x / kCellW, r = (S().screenH - 1 - y) / kCellH;
    // Integer division rounds toward zero, so x = -1 would pass for column 0 without this test.
    if (x < 0 || y < 0) return {};
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
        if (Window h = HitWindowL(FindL(*it), c, r)) return h;
    return {};
}

}  // namespace detail

using namespace detail;

std::string Snapshot() {
    FrameBuffer fb;
    Compose(fb, false);
    std::string out = fb.ToText();
    // Compose takes the lock itself, so it is taken here only once Compose has returned.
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
        for (int i : m->menu->path) out += " " + std::to_string(i);
        out += "\n";
    }
    return out;
}

}  // namespace gx
