// Composing the screen from the windows, and finding the window under a point.
//
// The look: a blue desktop; windows with a light face and a frame of line characters; the
// active window's title bar in blue, inactive ones in the face colour; the menu bar with the
// mnemonic letters in red; pull-downs framed, the highlighted item in cyan, disabled items
// dimmed; push buttons in brackets, the default one marked with arrows; the keyboard focus in
// blue.
#include <algorithm>

#include "platform/window/internal.h"

namespace gx::detail {

namespace {

// Paints the window tree into a buffer of character cells and finds the window under a pixel.
// Compose holds the state lock, clears the buffer and paints from back to front: labels of
// minimized frames, the windows, an open combo list, pull-downs, and last the status text.
// DrawWindow picks the painter by class kind, then recurses into the children with the clip
// narrowed to their parent. HitTestL walks the same tree in the opposite order, so the window
// painted last is found first. MenuBoxesL and ComboListRectL work out their rectangles afresh from
// the current menu path and combo state.
constexpr std::uint8_t kFace = col::White;
constexpr std::uint8_t kText = col::Black;
constexpr std::uint8_t kDesk = col::Blue;
constexpr std::uint8_t kFocusBg = col::Blue;
constexpr std::uint8_t kFocusFg = col::BrightWhite;
constexpr std::uint8_t kHotBg = col::Cyan;
constexpr std::uint8_t kMnemonic = col::Red;
constexpr std::uint8_t kDisabled = col::Gray;

struct Box {
    char32_t h, v, tl, tr, bl, br, lt, rt;
};
constexpr Box kSingle{U'─', U'│', U'┌', U'┐', U'└', U'┘', U'├', U'┤'};
constexpr Box kDouble{U'═', U'║', U'╔', U'╗', U'╚', U'╝', U'╟', U'╢'};

// r is half open, so its last column is r.c1 - 1. A box from column 0 to 10 gets edges in columns
// 1 to 8 and corners in 0 and 9. The inside is left as it is.
void DrawBox(FrameBuffer& fb, const CellRect& r, const Box& b, std::uint8_t fg, std::uint8_t bg, const CellRect& clip) {
    if (r.Empty()) return;
    for (int c = r.c0 + 1; c < r.c1 - 1; ++c) {
        fb.Put(c, r.r0, b.h, fg, bg, 0, clip);
        fb.Put(c, r.r1 - 1, b.h, fg, bg, 0, clip);
    }
    for (int y = r.r0 + 1; y < r.r1 - 1; ++y) {
        fb.Put(r.c0, y, b.v, fg, bg, 0, clip);
        fb.Put(r.c1 - 1, y, b.v, fg, bg, 0, clip);
    }
    fb.Put(r.c0, r.r0, b.tl, fg, bg, 0, clip);
    fb.Put(r.c1 - 1, r.r0, b.tr, fg, bg, 0, clip);
    fb.Put(r.c0, r.r1 - 1, b.bl, fg, bg, 0, clip);
    fb.Put(r.c1 - 1, r.r1 - 1, b.br, fg, bg, 0, clip);
}

// Text with its mnemonic letter marked; answers the column after it. Stops at a tab.
int MnemonicText(FrameBuffer& fb, int c, int r, const std::string& text, std::uint8_t fg, std::uint8_t bg,
                 std::uint8_t mfg, std::uint8_t attr, const CellRect& clip) {
    // True while the previous character was a mnemonic mark. The mark takes no column: "~Open"
    // fills four cells with the O marked. A second ~ straight after the first is printed as a
    // literal ~.
    bool next = false;
    for (char32_t ch : FromUtf8(text)) {
        if (ch == U'\t') break;
        if (ch == U'~' && !next) {
            next = true;
            continue;
        }
        // Dimmed text keeps one colour throughout; its mnemonic letter is then told apart by the
        // underline alone.
        std::uint8_t f = next && !(attr & cattr::Dim) ? mfg : fg;
        fb.Put(c, r, ch, f, bg, static_cast<std::uint8_t>(attr | (next ? cattr::Underline : 0)), clip);
        next = false;
        ++c;
    }
    return c;
}

std::string CutAtTab(const std::string& s) {
    auto p = s.find('\t');
    return p == std::string::npos ? s : s.substr(0, p);
}

bool HasBorder(const FrameState& f) {
    return (f.flags & (frameflag::Border | frameflag::DialogBorder | frameflag::SizeBorder | frameflag::TitleBar)) != 0;
}

void DrawWindow(FrameBuffer& fb, WindowRec* w, CellRect clip);

// The order is face, border, title bar over the top border row, then buttons and title over the
// bar. DrawWindow paints the children afterwards, so the fill here does not wipe them out.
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
    // The system menu is a window of its own and paints its own button, so the bar starts after
    // it. If it is hidden or absent, the bar starts right after the corner.
    Window sys = WindowFromIDL(w->h, frameid::SystemMenu);
    if (WindowRec* sw = FindL(sys); sw && (sw->style & style::Visible)) c0 = std::max(c0, ScreenCellsL(sw).c1);
    for (int c = c0; c < c1; ++c) fb.Put(c, r.r0, U' ', tfg, tbg, tattr, clip);
    // Buttons are taken off the right end, three cells each, and right ends up as the limit for
    // the title. With c1 at 39 and both buttons present it goes 39, 36, 33.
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
    // Two cells go to the blanks around the title. With c0 at 1 and right at 33, 30 characters
    // fit; a title of 10 takes 12 cells and starts at 1 + (32 - 12) / 2 = 11.
    int avail = right - c0 - 2;
    if (avail > 0) {
        std::u32string u = FromUtf8(title);
        if (static_cast<int>(u.size()) > avail) u.resize(avail);
        std::string t;
        for (char32_t ch : u) t += ToUtf8(ch);
        int width = static_cast<int>(u.size()) + 2;
        int start = c0 + std::max(0, (right - c0 - width) / 2);
        fb.Text(start, r.r0, " " + t + " ", tfg, tbg, tattr, clip);
    }
}

void DrawStatic(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    std::uint32_t kind = w->style & 0xF;
    bool enabled = EnabledL(w);
    std::uint8_t fg = enabled ? kText : kDisabled;
    std::uint8_t attr = enabled ? 0 : cattr::Dim;
    CellRect cl = r.Intersect(clip);
    // Static text has no background of its own and takes over the colour its parent has already
    // painted in the cell. The test keeps At from being asked for a cell outside the buffer when
    // the window hangs over the edge.
    auto bgAt = [&](int c, int y) { return fb.Whole().Contains(c, y) ? fb.At(c, y).bg : kFace; };
    if (kind == staticstyle::Icon) {
        int y = r.r0;
        for (const std::string& row : w->iconRows) {
            int c = r.c0;
            for (char32_t ch : FromUtf8(row)) {
                fb.Put(c, y, ch, col::Blue, bgAt(c, y), cattr::Bold, cl);
                ++c;
            }
            ++y;
        }
        return;
    }
    if (kind == staticstyle::GroupBox) {
        DrawBox(fb, r, kSingle, fg, bgAt(r.c0, r.r0), cl);
        if (!w->text.empty()) fb.Text(r.c0 + 2, r.r0, " " + StripMnemonic(w->text) + " ", fg, bgAt(r.c0, r.r0), attr, cl);
        return;
    }
    int width = r.c1 - r.c0;
    std::vector<std::string> lines;
    if (w->style & textstyle::WordBreak) {
        lines = WrapText(w->text, width);
    } else {
        std::string t = w->text;
        auto p = t.find_first_of("\r\n");
        if (p != std::string::npos) t = t.substr(0, p);
        lines.push_back(t);
    }
    int rows = r.r1 - r.r0;
    int first = r.r0;
    // Two lines in five rows start one row down when centred and three rows down at the bottom.
    // Text that fills the rectangle or exceeds it starts at the top, and the loop below drops what
    // does not fit.
    if ((w->style & textstyle::VCenter) && static_cast<int>(lines.size()) < rows) first += (rows - static_cast<int>(lines.size())) / 2;
    if ((w->style & textstyle::Bottom) && static_cast<int>(lines.size()) < rows) first += rows - static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size() && first + static_cast<int>(i) < r.r1; ++i) {
        const std::string& line = lines[i];
        // Measured without the mark, which takes no cell; counting it would shift centred and
        // right-aligned text to the left.
        int tw = TextWidth((w->style & textstyle::Mnemonic) ? StripMnemonic(line) : line);
        int c = r.c0;
        if (w->style & textstyle::Center) c += std::max(0, (width - tw) / 2);
        if (w->style & textstyle::Right) c += std::max(0, width - tw);
        int y = first + static_cast<int>(i);
        bool mn = (w->style & textstyle::Mnemonic) != 0;
        bool next = false;
        for (char32_t ch : FromUtf8(line)) {
            if (mn && ch == U'~' && !next) {
                next = true;
                continue;
            }
            fb.Put(c, y, ch, next ? kMnemonic : fg, bgAt(c, y), attr, cl);
            next = false;
            ++c;
        }
    }
}

void DrawButton(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    bool focus = S().focus == w->h;
    bool enabled = EnabledL(w);
    CellRect cl = r.Intersect(clip);
    // The button uses one row: height 3 gives the middle one, height 2 the upper one. Compose
    // places the cursor with the same formula, so the two must change together.
    int y = r.r0 + (r.r1 - r.r0 - 1) / 2;
    std::uint32_t kind = w->style & 0xF;
    std::string label = CutAtTab(w->text);
    auto bgAt = [&](int c) { return fb.Whole().Contains(c, y) ? fb.At(c, y).bg : kFace; };
    std::uint8_t attr = enabled ? 0 : cattr::Dim;
    if (kind == buttonstyle::CheckBox || kind == buttonstyle::AutoCheckBox) {
        std::uint8_t fg = enabled ? kText : kDisabled;
        int c = fb.Text(r.c0, y, w->checked ? "[x]" : "[ ]", fg, bgAt(r.c0), attr, cl);
        c = fb.Text(c, y, " ", fg, bgAt(c), attr, cl);
        std::uint8_t lfg = focus ? kFocusFg : fg;
        if (focus) {
            MnemonicText(fb, c, y, label, lfg, kFocusBg, kMnemonic, attr, cl);
        } else {
            int cc = c;
            bool next = false;
            for (char32_t ch : FromUtf8(label)) {
                if (ch == U'~' && !next) {
                    next = true;
                    continue;
                }
                fb.Put(cc, y, ch, next ? kMnemonic : lfg, bgAt(cc), attr, cl);
                next = false;
                ++cc;
            }
        }
        return;
    }
    // A push button: its face across the rectangle, the label centred.
    bool def = (w->style & buttonstyle::Default) != 0;
    std::uint8_t bg = focus ? kFocusBg : col::Cyan;
    std::uint8_t fg = focus ? kFocusFg : (enabled ? kText : kDisabled);
    std::uint8_t battr = static_cast<std::uint8_t>(attr | (focus ? cattr::Bold : 0));
    int width = r.c1 - r.c0;
    for (int c = r.c0; c < r.c1; ++c) fb.Put(c, y, U' ', fg, bg, battr, cl);
    // Brackets need 2 cells, arrows 4. The label is painted last and may cover them: in 10 cells a
    // label of 8 starts at offset 1, on top of the left arrow.
    if (width >= 2) {
        fb.Put(r.c0, y, U'[', fg, bg, battr, cl);
        fb.Put(r.c1 - 1, y, U']', fg, bg, battr, cl);
    }
    if (def && width >= 4) {
        fb.Put(r.c0 + 1, y, U'►', fg, bg, battr, cl);
        fb.Put(r.c1 - 2, y, U'◄', fg, bg, battr, cl);
    }
    int lw = TextWidth(StripMnemonic(label));
    int start = r.c0 + std::max(0, (width - lw) / 2);
    MnemonicText(fb, start, y, label, fg, bg, focus ? col::Yellow : kMnemonic, battr, cl);
}

void DrawCombo(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    bool focus = S().focus == w->h;
    bool enabled = EnabledL(w);
    CellRect cl = r.Intersect(clip);
    int y = r.r0;
    std::uint8_t bg = focus ? kFocusBg : col::Cyan;
    std::uint8_t fg = focus ? kFocusFg : (enabled ? kText : kDisabled);
    std::uint8_t attr = enabled ? 0 : cattr::Dim;
    for (int c = r.c0; c < r.c1; ++c) fb.Put(c, y, U' ', fg, bg, attr, cl);
    std::string t = w->text;
    const ComboState& cs = *w->combo;
    if (cs.sel >= 0 && cs.sel < static_cast<int>(cs.items.size())) t = cs.items[cs.sel];
    CellRect textClip = cl;
    textClip.c1 = std::min(textClip.c1, r.c1 - 1);
    fb.Text(r.c0 + 1, y, t, fg, bg, attr, textClip);
    fb.Put(r.c1 - 1, y, U'▼', col::BrightWhite, col::Black, 0, cl);
}

void DrawMenuWindow(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    MenuState& m = *w->menu;
    bool tracking = S().menuTrack == w->h && m.open;
    CellRect cl = r.Intersect(clip);
    if (w->style & menustyle::TitleButton) {
        // The system menu: a button at the left of the title bar.
        Window frame = w->parent;
        // The button lies in the parent's title bar, so its colours follow the state of that
        // frame, not of the menu window.
        bool active = S().active == frame;
        std::uint8_t bg = tracking ? kHotBg : (active ? col::Blue : kFace);
        std::uint8_t fg = tracking ? kText : (active ? col::BrightWhite : kText);
        for (int c = r.c0; c < r.c1; ++c) fb.Put(c, r.r0, U' ', fg, bg, 0, cl);
        fb.Text(r.c0, r.r0, "[≡]", fg, bg, cattr::Bold, cl);
        return;
    }
    fb.Fill(r, Cell{U' ', kText, kFace, 0}, clip);
    auto cols = BarItemColsL(w, r);
    for (std::size_t i = 0; i < m.items.size() && i < cols.size(); ++i) {
        const MenuEntry& it = m.items[i];
        bool hot = tracking && !m.path.empty() && m.path[0] == static_cast<int>(i);
        bool dis = (it.attr & itemattr::Disabled) != 0;
        std::uint8_t bg = hot ? kHotBg : kFace;
        std::uint8_t fg = dis ? kDisabled : kText;
        std::uint8_t attr = dis ? cattr::Dim : 0;
        for (int c = cols[i].first; c < cols[i].second; ++c) fb.Put(c, r.r0, U' ', fg, bg, attr, cl);
        MnemonicText(fb, cols[i].first + 1, r.r0, CutAtTab(it.text), fg, bg, kMnemonic, attr, cl);
    }
}

void DrawPulldown(FrameBuffer& fb, const MenuBox& b) {
    CellRect all = fb.Whole();
    fb.Fill(b.box, Cell{U' ', kText, kFace, 0}, all);
    DrawBox(fb, b.box, kSingle, kText, kFace, all);
    int inner0 = b.box.c0 + 1, inner1 = b.box.c1 - 1;
    for (std::size_t i = 0; i < b.items->size(); ++i) {
        const MenuEntry& it = (*b.items)[i];
        int y = b.box.r0 + 1 + static_cast<int>(i);
        if (it.style & itemstyle::Separator) {
            fb.Put(b.box.c0, y, kSingle.lt, kText, kFace, 0, all);
            for (int c = inner0; c < inner1; ++c) fb.Put(c, y, kSingle.h, kText, kFace, 0, all);
            fb.Put(b.box.c1 - 1, y, kSingle.rt, kText, kFace, 0, all);
            continue;
        }
        bool hot = b.hot == static_cast<int>(i);
        bool dis = (it.attr & itemattr::Disabled) != 0;
        std::uint8_t bg = hot ? kHotBg : kFace;
        std::uint8_t fg = dis ? kDisabled : kText;
        std::uint8_t attr = dis ? cattr::Dim : 0;
        for (int c = inner0; c < inner1; ++c) fb.Put(c, y, U' ', fg, bg, attr, all);
        if (it.attr & itemattr::Checked) fb.Put(inner0, y, U'√', fg, bg, attr, all);
        std::string text = it.text;
        if ((it.style & itemstyle::Bitmap) && text.empty()) text = "≡";
        MnemonicText(fb, inner0 + 1, y, CutAtTab(text), fg, bg, kMnemonic, attr, all);
        std::string sc = ShortcutText(it.text);
        // Right-aligned, with one column left over for the submenu arrow. If inner1 is 20 and the
        // shortcut is 2 wide, it takes columns 17 and 18, and 19 stays free.
        if (!sc.empty()) fb.Text(inner1 - 1 - TextWidth(sc), y, sc, fg, bg, attr, all);
        if (!it.sub.empty()) fb.Put(inner1 - 1, y, U'►', fg, bg, attr, all);
    }
}

void DrawUser(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    // Cells are written through At without a clip, so the loop bounds have to be the clip. It
    // stays inside the buffer because Compose starts with fb.Whole() and each level only narrows
    // it.
    CellRect cl = r.Intersect(clip);
    for (int y = cl.r0; y < cl.r1; ++y)
        for (int c = cl.c0; c < cl.c1; ++c) {
            // Counted from the window's corner, not from the clip, so a window cut at the left
            // still shows the right part of its surface.
            int sc = c - r.c0, sr = y - r.r0;
            if (sc < w->scols && sr < w->srows)
                fb.At(c, y) = w->surface[static_cast<std::size_t>(sr) * w->scols + sc];
            else
                fb.At(c, y) = Cell{U' ', kText, kFace, 0};
        }
}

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
    case Kind::User: DrawUser(fb, w, r, clip); break;
    case Kind::Desktop: break;
    }
    // Children follow their parent, and a later sibling covers an earlier one. HitWindowL depends
    // on this order.
    for (Window c : w->children) DrawWindow(fb, FindL(c), inner);
}

// Origin of a window on the screen in pixels.
void Origin(const WindowRec* w, int& x, int& y) {
    x = 0;
    y = 0;
    // Each position is relative to the parent: a child at (8, 16) in a frame at (40, 100) gives
    // (48, 116). The desktop's own position is not added.
    for (const WindowRec* p = w; p && p->h != kDesktop; p = FindL(p->parent)) {
        x += p->x;
        y += p->y;
    }
}

Window HitWindowL(WindowRec* w, int c, int r) {
    if (!w || !(w->style & style::Visible) || w->destroying) return {};
    CellRect rect = ScreenCellsL(w);
    // Refusing the point before asking the children matches the clipping in DrawWindow: the part
    // of a child outside its parent cannot be hit.
    if (!rect.Contains(c, r)) return {};
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window h = HitWindowL(FindL(*it), c, r)) return h;
    return w->h;
}

}  // namespace

CellRect ScreenCellsL(const WindowRec* w) {
    int x, y;
    Origin(w, x, y);
    return PixelsToCells(x, y, w->width, w->height, S().screenH);
}

CellRect VisibleCellsL(const WindowRec* w) {
    CellRect r = ScreenCellsL(w);
    for (const WindowRec* p = FindL(w->parent); p && p->h != kDesktop; p = FindL(p->parent))
        r = r.Intersect(ScreenCellsL(p));
    return r;
}

// Each half-open pair covers a label with a blank on both sides; one cell separates the items.
// From r.c0 = 0, labels 4 and 5 wide give 1 to 7 and 8 to 15. Painting and MenuBoxesL share these
// columns.
std::vector<std::pair<int, int>> BarItemColsL(WindowRec* menu, const CellRect& r) {
    std::vector<std::pair<int, int>> out;
    int c = r.c0 + 1;
    for (const MenuEntry& it : menu->menu->items) {
        int w = TextWidth(StripMnemonic(it.text)) + 2;
        out.emplace_back(c, c + w);
        c += w + 1;
    }
    return out;
}

// path[0] is the top item, path[n] the highlighted item in box n. So {1, 2} gives one box, the
// submenu of item 1 with entry 2 highlighted; {1, 2, 0} adds the submenu of that entry. A path of
// one index gives no box. The boxes point into the menu's own item lists and are valid only while
// those stay unchanged.
std::vector<MenuBox> MenuBoxesL(WindowRec* menu) {
    std::vector<MenuBox> out;
    MenuState& m = *menu->menu;
    if (!m.open || m.path.empty()) return out;
    State& s = S();
    int cols = s.screenW / kCellW, rows = s.screenH / kCellH;
    CellRect r = ScreenCellsL(menu);
    std::vector<MenuEntry>* items = &m.items;
    int anchorC, anchorR;
    if (menu->style & menustyle::TitleButton) {
        anchorC = r.c0;
        anchorR = r.r1;
    } else {
        auto bar = BarItemColsL(menu, r);
        if (m.path[0] < 0 || m.path[0] >= static_cast<int>(bar.size())) return out;
        anchorC = bar[m.path[0]].first;
        anchorR = r.r1;
    }
    for (std::size_t level = 1; level < m.path.size(); ++level) {
        // A bad index or an entry without a submenu ends the chain; the boxes found so far are
        // still returned.
        int idx = m.path[level - 1];
        if (idx < 0 || idx >= static_cast<int>(items->size())) break;
        std::vector<MenuEntry>* sub = &(*items)[idx].sub;
        if (sub->empty()) break;
        int width = 0;
        for (const MenuEntry& it : *sub) {
            int w = TextWidth(StripMnemonic(it.text));
            std::string sc = ShortcutText(it.text);
            if (!sc.empty()) w += 3 + TextWidth(sc);
            if (!it.sub.empty()) w += 2;
            width = std::max(width, w);
        }
        // Adds two borders, the check mark column and a free column. A label of 6 with a submenu
        // counts 8 and makes a box 12 wide.
        width += 4;
        int height = static_cast<int>(sub->size()) + 2;
        // The right limit comes first and zero second, so a box wider than the screen loses its
        // right side. On 80 columns, a box 20 wide anchored at 70 moves to 60.
        int c0 = std::min(anchorC, cols - width);
        c0 = std::max(0, c0);
        int r0 = anchorR;
        if (r0 + height > rows) r0 = std::max(0, rows - height);
        MenuBox b;
        b.box = CellRect{c0, r0, c0 + width, r0 + height};
        b.items = sub;
        b.level = static_cast<int>(level);
        b.hot = m.path[level];
        out.push_back(b);
        items = sub;
        // The next box overlaps this one's right border and starts on the highlighted row, or on
        // the first entry's row if nothing is highlighted.
        anchorC = b.box.c1 - 1;
        anchorR = b.box.r0 + 1 + std::max(0, b.hot);
    }
    return out;
}

CellRect ComboListRectL(WindowRec* combo) {
    CellRect r = ScreenCellsL(combo);
    const ComboState& cs = *combo->combo;
    // At least 3 rows, but no more than there are items, and at most 8. A combo 1 row high with 5
    // items gets 3 rows, one 12 high with 20 items gets 8, an empty list gets 1.
    int rows = std::max(3, r.r1 - r.r0 - 1);
    rows = std::min<int>(rows, std::max<int>(1, static_cast<int>(cs.items.size())));
    rows = std::min(rows, 8);
    CellRect l{r.c0, r.r0 + 1, r.c1, r.r0 + 1 + rows};
    int screenRows = S().screenH / kCellH;
    // Without room below, the list goes above at the same height. On 25 rows, a combo at row 22
    // with 3 list rows would need 23 to 26, so it gets 19 to 22.
    if (l.r1 > screenRows) {
        int h = l.r1 - l.r0;
        l.r1 = r.r0;
        l.r0 = r.r0 - h;
    }
    return l;
}

void Compose(FrameBuffer& fb, bool withStatus) {
    // Held for the whole picture, because the helpers follow pointers into live windows and menu
    // items.
    std::lock_guard lk(S().mu);
    State& s = S();
    int cols = std::max(1, s.screenW / kCellW), rows = std::max(1, s.screenH / kCellH);
    if (fb.Cols() != cols || fb.Rows() != rows) fb.Resize(cols, rows);
    fb.Fill(fb.Whole(), Cell{U' ', col::White, kDesk, 0}, fb.Whole());
    fb.cursorCol = fb.cursorRow = -1;
    WindowRec* d = DesktopL();
    if (!d) return;
    // Minimized frames wait as small labels along the bottom of the desktop.
    int ic = 1;
    for (Window h : d->children) {
        WindowRec* w = FindL(h);
        if (!w || !w->frame || !w->frame->minimized) continue;
        std::string label = "[" + w->text + "]";
        ic = fb.Text(ic, rows - 1, label, col::BrightWhite, col::Black, 0, fb.Whole()) + 1;
    }
    for (Window h : d->children) DrawWindow(fb, FindL(h), fb.Whole());
    // Painted after the window tree and clipped only by the screen, so the list can reach past the
    // combo's parent.
    if (WindowRec* c = FindL(s.comboOpen); c && VisibleL(c)) {
        CellRect l = ComboListRectL(c);
        const ComboState& cs = *c->combo;
        for (int y = l.r0; y < l.r1; ++y) {
            // top is the first item shown: with top at 5, the list's third row shows item 7.
            int i = cs.top + (y - l.r0);
            bool hot = i == cs.hot;
            std::uint8_t bg = hot ? kFocusBg : col::Cyan, fg = hot ? kFocusFg : kText;
            for (int x = l.c0; x < l.c1; ++x) fb.Put(x, y, U' ', fg, bg, 0, fb.Whole());
            if (i >= 0 && i < static_cast<int>(cs.items.size())) fb.Text(l.c0 + 1, y, cs.items[i], fg, bg, 0, l);
        }
    }
    if (WindowRec* m = FindL(s.menuTrack); m && m->menu)
        for (const MenuBox& b : MenuBoxesL(m)) DrawPulldown(fb, b);
    if (WindowRec* f = FindL(s.focus); f && VisibleL(f)) {
        CellRect r = VisibleCellsL(f);
        if (!r.Empty()) {
            fb.cursorCol = r.c0;
            fb.cursorRow = r.r0 + (f->cls && f->cls->kind == Kind::Button ? (r.r1 - r.r0 - 1) / 2 : 0);
        }
    }
    if (withStatus && !s.statusText.empty()) {
        std::string t = " " + s.statusText + " ";
        int c = cols - TextWidth(t);
        fb.Text(std::max(0, c), rows - 1, t, col::Black, col::Cyan, 0, fb.Whole());
    }
}

Window HitTestL(int x, int y) {
    WindowRec* d = DesktopL();
    if (!d) return {};
    // Pixel y counts from the bottom, rows from the top. With rows of 16 pixels on a screen 480
    // high, y = 0 gives 479 / 16 = 29, the last row.
    int c = x / kCellW, r = (S().screenH - 1 - y) / kCellH;
    // Division truncates towards zero, so a slightly negative x would land in column 0 without
    // this test.
    if (x < 0 || y < 0) return {};
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
        if (Window h = HitWindowL(FindL(*it), c, r)) return h;
    return {};
}

}  // namespace gx::detail
