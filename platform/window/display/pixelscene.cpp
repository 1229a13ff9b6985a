// The scene of the pixel display, taken from the windows under the window-system lock.
#include "platform/window/display/pixelscene.h"

#include <algorithm>

#include "platform/window/look.h"

namespace gx::detail::pixel {

// Builds the plain-data scene that is later painted without the lock. CaptureScene holds the
// window-system lock for its whole pass and walks the desktop's children; AddWindowL adds a window
// and then its children, each clipped to what shows of its parent, so the list runs from parents
// to children. The open drop-down list and pull-downs go into lists of their own, unclipped by any
// window. Window positions, counted from the bottom of the screen, become boxes counted from the
// top.
Box Box::Intersect(const Box& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    // Boxes that don't meet get a width or height of 0: x 0 to 10 against 20 to 30 gives x0 = 20,
    // x1 = 10 and w = 0, so Empty() holds.
    return Box{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Box CellsToBox(const CellRect& r) { return Box{r.c0 * kCellW, r.r0 * kCellH, (r.c1 - r.c0) * kCellW, (r.r1 - r.r0) * kCellH}; }

namespace {

Box ScreenBoxL(const WindowRec* w) {
    int x, y;
    ScreenOriginL(w, x, y);
    // The window's top edge is y + height from the bottom: on a screen 480 high, y = 100 and
    // height 50 give 480 - 150 = 330.
    return Box{x, S().screenH - (y + w->height), w->width, w->height};
}

MenuLine LineOf(const MenuEntry& it) {
    MenuLine l;
    l.text = CutAtTab(it.text);
    l.shortcut = ShortcutText(it.text);
    l.separator = (it.style & itemstyle::Separator) != 0;
    l.disabled = (it.attr & itemattr::Disabled) != 0;
    l.checked = (it.attr & itemattr::Checked) != 0;
    l.submenu = !it.sub.empty();
    l.picture = (it.style & itemstyle::Bitmap) && it.text.empty();
    return l;
}

void FrameParts(const WindowRec* w, Piece& p) {
    const FrameState& f = *w->frame;
    p.frameFlags = f.flags;
    p.dialog = f.dialog;
    p.maximized = f.maximized;
    p.tracking = f.track != 0;
    // The title bar's parts where the frame answers clicks on them: cells of the top row.
    const int cols = (w->width + kCellW / 2) / kCellW;
    // The column just right of the next button, counted back from the frame's right edge with the
    // last column left free. With 20 columns the maximize button takes 16 to 18, the minimize
    // button 13 to 15, and the title ends before column 13.
    int right = cols - 1;
    if (f.flags & frameflag::MaxButton) {
        p.maxButton = Box{p.rect.x + (right - 3) * kCellW, p.rect.y, 3 * kCellW, kCellH};
        right -= 3;
    }
    if (f.flags & frameflag::MinButton) {
        p.minButton = Box{p.rect.x + (right - 3) * kCellW, p.rect.y, 3 * kCellW, kCellH};
        right -= 3;
    }
    p.titleLeft = p.rect.x + kCellW;
    p.titleRight = p.rect.x + right * kCellW;
    if (const WindowRec* sys = FindL(WindowFromIDL(w->h, frameid::SystemMenu)); sys && (sys->style & style::Visible)) {
        Box s = ScreenBoxL(sys);
        p.titleLeft = std::max(p.titleLeft, s.x + s.w);
    }
}

void AddWindowL(Scene& sc, WindowRec* w, const Box& parentClip) {
    // Returning here also leaves out the whole subtree, since the children are reached only at the
    // end.
    if (!w || !(w->style & style::Visible) || w->destroying) return;
    State& s = S();
    Piece p;
    p.rect = ScreenBoxL(w);
    p.clip = p.rect.Intersect(parentClip);
    if (p.clip.Empty()) return;
    p.text = w->text;
    p.style = w->style;
    p.enabled = EnabledL(w);
    p.focus = s.focus == w->h;
    p.checked = w->checked;
    p.pressed = w->pressed;
    p.picture = w->picture;
    switch (w->cls ? w->cls->kind : Kind::User) {
    case Kind::Frame:
        p.part = Part::Frame;
        p.active = s.active == w->h;
        FrameParts(w, p);
        break;
    case Kind::Static:
        p.part = Part::Static;
        p.iconRows = w->iconRows;
        break;
    case Kind::Button: p.part = Part::Button; break;
    case Kind::Entry: p.part = Part::Entry; break;
    case Kind::ComboBox: {
        p.part = Part::Combo;
        p.fieldHeight = std::min(kComboFieldHeight, w->height);
        const ComboState& cs = *w->combo;
        // Without a valid selection the window's own text stays.
        if (cs.sel >= 0 && cs.sel < static_cast<int>(cs.items.size())) p.text = cs.items[cs.sel];
        break;
    }
    case Kind::Menu: {
        const MenuState& m = *w->menu;
        const bool tracking = s.menuTrack == w->h && m.open;
        if (w->style & menustyle::TitleButton) {
            p.part = Part::SystemMenu;
            p.active = s.active == w->parent;
            p.pressed = tracking;
            break;
        }
        p.part = Part::MenuBar;
        const CellRect r = ScreenCellsL(w);
        auto cols = BarItemColsL(w, r);
        for (std::size_t i = 0; i < m.items.size() && i < cols.size(); ++i) {
            MenuLine l = LineOf(m.items[i]);
            // The columns are screen cells; taking off r.c0 and adding the window's pixel edge
            // places them inside the window's box.
            l.box = Box{p.rect.x + (cols[i].first - r.c0) * kCellW, p.rect.y, (cols[i].second - cols[i].first) * kCellW,
                        p.rect.h};
            l.hot = tracking && !m.path.empty() && m.path[0] == static_cast<int>(i);
            p.items.push_back(std::move(l));
        }
        break;
    }
    case Kind::User:
        p.part = Part::User;
        p.cols = w->scols;
        p.rows = w->srows;
        p.cells = w->surface;
        break;
    case Kind::Desktop: return;
    }
    sc.pieces.push_back(std::move(p));
    // A copy, not a reference: the calls below grow sc.pieces, which may move its elements, and p
    // has been moved from.
    const Box inner = sc.pieces.back().clip;
    for (Window c : w->children) AddWindowL(sc, FindL(c), inner);
}

}  // namespace

Scene CaptureScene() {
    Scene sc;
    std::lock_guard lk(S().mu);
    State& s = S();
    sc.width = s.screenW;
    sc.height = s.screenH;
    WindowRec* d = DesktopL();
    if (!d) return sc;
    const Box screen{0, 0, s.screenW, s.screenH};
    const int rows = std::max(1, s.screenH / kCellH);
    // Labels stand side by side in the bottom row from column 1, with a free cell between them:
    // widths 6 and 8 take columns 1 to 6 and 8 to 15.
    int ic = 1;
    for (Window h : d->children) {
        WindowRec* w = FindL(h);
        if (!w || !w->frame || !w->frame->minimized) continue;
        std::string label = "[" + w->text + "]";
        int width = TextWidth(label);
        // The box has room for the brackets, but the text is stored without them.
        sc.minimized.emplace_back(CellsToBox(CellRect{ic, rows - 1, ic + width, rows}), w->text);
        ic += width + 1;
    }
    for (Window h : d->children) AddWindowL(sc, FindL(h), screen);
    if (WindowRec* c = FindL(s.comboOpen); c && c->combo && VisibleL(c)) {
        ComboList l;
        const CellRect cells = ComboListRectL(c);
        l.box = CellsToBox(cells);
        const ComboState& cs = *c->combo;
        for (int r = 0; r < cells.r1 - cells.r0; ++r) {
            int i = cs.top + r;
            if (i < 0 || i >= static_cast<int>(cs.items.size())) break;
            // The hot entry becomes a row of the box: with top 5 and hot 7 it is row 2.
            if (i == cs.hot) l.hot = r;
            l.entries.push_back(cs.items[i]);
        }
        sc.lists.push_back(std::move(l));
    }
    if (WindowRec* m = FindL(s.menuTrack); m && m->menu)
        for (const MenuBox& b : MenuBoxesL(m)) {
            Pulldown pd;
            pd.box = CellsToBox(b.box);
            for (std::size_t i = 0; i < b.items->size(); ++i) {
                MenuLine l = LineOf((*b.items)[i]);
                // One cell is left free on each side, so item 0 lies in the box's second row.
                l.box = Box{pd.box.x + kCellW, pd.box.y + kCellH * (1 + static_cast<int>(i)), pd.box.w - 2 * kCellW, kCellH};
                l.hot = b.hot == static_cast<int>(i);
                pd.lines.push_back(std::move(l));
            }
            sc.pulldowns.push_back(std::move(pd));
        }
    return sc;
}

}  // namespace gx::detail::pixel
