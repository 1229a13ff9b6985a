// The pixel painter: every window part drawn at its rectangle with flat colours and 1-pixel
// lines.
#include "platform/window/display/pixelpaint.h"

#include <algorithm>

#include "platform/window/look.h"

namespace gx::detail::pixel {

namespace {

// The display's sixteen colours, for what user windows paint into their cells.
constexpr Rgb kCellColours[16] = {
    {0x1E, 0x20, 0x24}, {0x2D, 0x4E, 0x86}, {0x2F, 0x7D, 0x4A}, {0x2E, 0x7F, 0x8C},
    {0xB8, 0x30, 0x28}, {0x80, 0x3C, 0x8C}, {0x9A, 0x6A, 0x1C}, kFace,
    {0x9A, 0x9C, 0xA0}, {0x4F, 0x78, 0xC0}, {0x4C, 0xA8, 0x6A}, {0x58, 0xB4, 0xC4},
    {0xE0, 0x58, 0x4C}, {0xB4, 0x68, 0xC4}, {0xE8, 0xC2, 0x3C}, {0xFF, 0xFF, 0xFF}};

// The drawing tools that the part painters below share. Boxes, lines and dots end in Fill, which
// cuts them to the clip, so a caller may pass a shape that lies partly or wholly outside it; text
// goes to the font with the same kind of clip. The surface and the font are only borrowed and must
// outlive the painter.
class Painter {
public:
    Painter(SDL_Surface* s, Font& f) : s_(s), font_(f) {}

    Uint32 Map(Rgb c) const { return SDL_MapRGB(s_->format, c.r, c.g, c.b); }

    void Fill(const Box& b, Rgb c, const Box& clip) {
        Box r = b.Intersect(clip);
        if (r.Empty()) return;
        SDL_Rect sr{r.x, r.y, r.w, r.h};
        SDL_FillRect(s_, &sr, Map(c));
    }
    void HLine(int x0, int x1, int y, Rgb c, const Box& clip) { Fill(Box{x0, y, x1 - x0, 1}, c, clip); }
    void VLine(int x, int y0, int y1, Rgb c, const Box& clip) { Fill(Box{x, y0, 1, y1 - y0}, c, clip); }
    // The frame lies inside the box: one that is 10 wide at x 5 has its right line at x 14. A box
    // inset by one pixel therefore gives a second line directly within the first.
    void Outline(const Box& b, Rgb c, const Box& clip) {
        if (b.Empty()) return;
        HLine(b.x, b.x + b.w, b.y, c, clip);
        HLine(b.x, b.x + b.w, b.y + b.h - 1, c, clip);
        VLine(b.x, b.y, b.y + b.h, c, clip);
        VLine(b.x + b.w - 1, b.y, b.y + b.h, c, clip);
    }
    void Dot(int x, int y, Rgb c, const Box& clip) { Fill(Box{x, y, 1, 1}, c, clip); }
    void Dotted(const Box& b, Rgb c, const Box& clip) {
        for (int x = b.x; x < b.x + b.w; x += 2) {
            Dot(x, b.y, c, clip);
            Dot(x, b.y + b.h - 1, c, clip);
        }
        for (int y = b.y; y < b.y + b.h; y += 2) {
            Dot(b.x, y, c, clip);
            Dot(b.x + b.w - 1, y, c, clip);
        }
    }
    // A line from (x0, y0) to (x1, y1), one pixel wide.
    void Line(int x0, int y0, int x1, int y1, Rgb c, const Box& clip) {
        // Bresenham's algorithm: dy is kept negative, and err tells which axis lags behind. Both
        // tests must use e2, taken before err changes, so that one turn can step in both
        // directions. From (0, 0) to (2, 3) the dots are (0, 0), (1, 1), (1, 2) and (2, 3).
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            Dot(x0, y0, c, clip);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    }

    SDL_Rect Sdl(const Box& b) const { return SDL_Rect{b.x, b.y, b.w, b.h}; }

    // Text from its top-left corner; "~" marks the next letter, which is underlined. Answers the
    // width.
    int Text(int x, int y, const std::string& text, Rgb c, const Box& clip, bool mnemonic = true, bool bold = false) {
        // Splits the text into what is shown, what stands before the marked letter and the letter
        // itself: "O~pen" gives "Open", "O" and "p". Only the first mark counts and later ones are
        // drawn as they are; "~~" shows one underlined tilde, and a single mark at the very end is
        // dropped.
        std::string shown, before;
        std::string marked;
        bool next = false, found = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char ch = text[i];
            if (mnemonic && ch == '~' && !next && !found) {
                next = true;
                continue;
            }
            if (next) {
                // The whole UTF-8 sequence of the marked character.
                std::size_t n = 1;
                while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
                before = shown;
                marked = text.substr(i, n);
                shown += marked;
                i += n - 1;
                next = false;
                found = true;
                continue;
            }
            shown += ch;
        }
        int w = font_.Draw(s_, x, y, shown, c, bold, Sdl(clip));
        if (found) {
            // The underline's place is measured with the same face as the text, from the width of
            // what stands before the letter. It is at least one pixel wide, even when the letter
            // measures 0.
            int ux = x + font_.Width(before, bold), uw = std::max(1, font_.Width(marked, bold));
            HLine(ux, ux + uw, y + font_.Ascent() + 1, c, clip);
        }
        return w;
    }
    int TextWidth(const std::string& text, bool bold = false) { return font_.Width(StripMnemonic(text), bold); }
    int FontHeight() const { return font_.Height(); }

    Font& font() { return font_; }

private:
    SDL_Surface* s_;
    Font& font_;
};

// The top of something h high, centred in the box. An odd rest goes below: 15 in a box of 20
// leaves 2 pixels above and 3 below. When h is larger than the box, the top lies above it.
int Middle(const Box& b, int h) { return b.y + (b.h - h) / 2; }

// Paints from back to front: the face, the border lines, then the title bar with its buttons and
// text. Without a border flag only the face is painted; a title bar alone is enough to get the
// outer line.
void PaintFrame(Painter& p, const Piece& w) {
    const Box& r = w.rect;
    p.Fill(r, kFace, w.clip);
    const bool border = (w.frameFlags & (frameflag::Border | frameflag::DialogBorder | frameflag::SizeBorder | frameflag::TitleBar)) != 0;
    if (!border) return;
    const Rgb line = w.tracking ? kTrack : kLine;
    p.Outline(r, line, w.clip);
    // The dialog border wins when both flags are set. The sizing border's inner line runs just
    // outside the area that one cell on each side leaves free: in a window of 200 by 100 at the
    // origin it spans x 7 to 192 and y 15 to 84, around an area that starts at (8, 16).
    if (w.frameFlags & frameflag::DialogBorder) {
        p.Outline(Box{r.x + 3, r.y + 3, r.w - 6, r.h - 6}, line, w.clip);
    } else if (w.frameFlags & frameflag::SizeBorder) {
        // The sizing border: the band between the outer line and the client's edge.
        p.Outline(Box{r.x + kCellW - 1, r.y + kCellH - 1, r.w - 2 * kCellW + 2, r.h - 2 * kCellH + 2}, line, w.clip);
    }
    if (!(w.frameFlags & frameflag::TitleBar)) return;
    // The bar fills the first cell row below the outer line. Its lowest pixel row is then covered
    // by the line that parts it from the client, so the fill has to come first.
    const Box bar{r.x + 1, r.y + 1, r.w - 2, kCellH - 1};
    p.Fill(bar, w.active ? kTitle : kTitleIdle, w.clip);
    p.HLine(r.x, r.x + r.w, r.y + kCellH - 1, line, w.clip);
    const Rgb fg = w.active ? kTitleText : kText;
    auto button = [&](const Box& b, bool down) {
        if (b.Empty()) return;
        Box face{b.x + 4, b.y + 2, b.w - 8, b.h - 5};
        p.Outline(face, fg, w.clip);
        // A line at the bottom to minimize; a bar along the top to maximize; both to restore.
        if (down)
            p.HLine(face.x + 3, face.x + face.w - 3, face.y + face.h - 3, fg, w.clip);
        else
            p.HLine(face.x + 1, face.x + face.w - 1, face.y + 1, fg, w.clip);
    };
    button(w.minButton, true);
    if (!w.maxButton.Empty()) {
        // The second call draws the same outline again and adds the lower line, which makes the
        // restore picture.
        button(w.maxButton, false);
        if (w.maximized) button(w.maxButton, true);
    }
    // Four pixels stay free on either side. With 100 pixels between left and right the room is 92,
    // and a title 60 wide starts 20 from the left. A title wider than the room starts at the left
    // and loses its end to the clip.
    const int room = w.titleRight - w.titleLeft - 8;
    if (room > 0 && !w.text.empty()) {
        int tw = p.TextWidth(w.text, true);
        int x = w.titleLeft + 4 + std::max(0, (room - tw) / 2);
        Box clip = Box{w.titleLeft, bar.y, w.titleRight - w.titleLeft, bar.h}.Intersect(w.clip);
        p.Text(x, Middle(bar, p.FontHeight()), w.text, fg, clip, false, true);
    }
}

void PaintSystemMenu(Painter& p, const Piece& w) {
    const Box& r = w.rect;
    // The first and last pixel rows are left out; in a box one cell high on the title row, these
    // are where PaintFrame has drawn the outer line and the line under the title.
    const Box face{r.x, r.y + 1, r.w, r.h - 2};
    const Rgb bg = w.pressed ? kHot : (w.active ? kTitle : kTitleIdle);
    const Rgb fg = w.pressed ? kText : (w.active ? kTitleText : kText);
    p.Fill(face, bg, w.clip);
    // A bar: the system menu's picture.
    Box mark{r.x + r.w / 2 - 6, Middle(face, 3), 12, 3};
    p.Outline(mark, fg, w.clip);
}

void PaintMenuBar(Painter& p, const Piece& w) {
    p.Fill(w.rect, kFace, w.clip);
    p.HLine(w.rect.x, w.rect.x + w.rect.w, w.rect.y + w.rect.h - 1, kLine, w.clip);
    for (const MenuLine& l : w.items) {
        // One pixel row less than the item's box, so that the highlight does not cover the line
        // along the bottom of the bar. The text is cut to the same box and cannot run into the
        // next item.
        Box b{l.box.x, l.box.y, l.box.w, l.box.h - 1};
        if (l.hot) p.Fill(b, kHot, w.clip);
        p.Text(b.x + kCellW, Middle(b, p.FontHeight()), l.text, l.disabled ? kDisabled : kText, b.Intersect(w.clip));
    }
}

// Clipped to the screen and not to a window, since a pulldown may hang over the edge of the window
// it belongs to.
void PaintPulldown(Painter& p, const Pulldown& d, const Box& screen) {
    p.Fill(d.box, kFace, screen);
    p.Outline(d.box, kLine, screen);
    for (const MenuLine& l : d.lines) {
        if (l.separator) {
            p.HLine(d.box.x + 1, d.box.x + d.box.w - 1, l.box.y + l.box.h / 2, kLine, screen);
            continue;
        }
        // The highlight stays one pixel inside on the left and right, because the box's frame is
        // already drawn.
        if (l.hot) p.Fill(Box{d.box.x + 1, l.box.y, d.box.w - 2, l.box.h}, kHot, screen);
        const Rgb fg = l.disabled ? kDisabled : kText;
        const int ty = Middle(l.box, p.FontHeight());
        if (l.checked) {
            int cx = l.box.x, cy = l.box.y + l.box.h / 2;
            // The tick is 8 pixels wide, from cx to cx + 7, and so just fills the cell that is
            // kept free before the text.
            p.Line(cx, cy, cx + 2, cy + 3, fg, screen);
            p.Line(cx + 2, cy + 3, cx + 7, cy - 3, fg, screen);
        }
        if (l.picture) {
            p.Outline(Box{l.box.x + kCellW, Middle(l.box, 3), 12, 3}, fg, screen);
        } else {
            p.Text(l.box.x + kCellW, ty, l.text, fg, screen);
        }
        if (!l.shortcut.empty()) {
            int sw = p.TextWidth(l.shortcut);
            // Aligned to the right, ending one cell before the line's edge; that cell also holds
            // the submenu arrow. A tilde in a shortcut is drawn as a character.
            p.Text(l.box.x + l.box.w - kCellW - sw, ty, l.shortcut, fg, screen, false);
        }
        if (l.submenu) {
            int ax = l.box.x + l.box.w - 5, ay = l.box.y + l.box.h / 2;
            // Four columns, 7, 5, 3 and 1 pixels high, make a triangle that points to the right.
            for (int i = 0; i < 4; ++i) p.VLine(ax + i, ay - 3 + i, ay + 4 - i, fg, screen);
        }
    }
}

// The corner points follow the square's size. In a square of 12 the tick goes from (2, 6) over (5,
// 8) to (9, 2), and its second pass one pixel lower still stays inside the outline.
void PaintCheckMark(Painter& p, const Box& sq, Rgb c, const Box& clip) {
    // Two strokes, each two pixels wide.
    int x0 = sq.x + 2, y0 = sq.y + sq.h / 2, x1 = sq.x + sq.w / 2 - 1, y1 = sq.y + sq.h - 4, x2 = sq.x + sq.w - 3, y2 = sq.y + 2;
    for (int d = 0; d < 2; ++d) {
        p.Line(x0, y0 + d, x1, y1 + d, c, clip);
        p.Line(x1, y1 + d, x2, y2 + d, c, clip);
    }
}

void PaintButton(Painter& p, const Piece& w) {
    const Box& r = w.rect;
    // The low four bits of the style hold the kind of button; the other bits are flags, such as
    // the one for the default button. A kind that is not one of the two check boxes is painted as
    // a push button.
    const std::uint32_t kind = w.style & 0xF;
    const Rgb fg = w.enabled ? kText : kDisabled;
    const std::string label = CutAtTab(w.text);
    const int fh = p.FontHeight();
    if (kind == buttonstyle::CheckBox || kind == buttonstyle::AutoCheckBox) {
        // The square leaves a pixel free above and below: a control 16 high gets the full 12, one
        // 10 high gets 8.
        int side = std::min(kCheckSide, r.h - 2);
        Box sq{r.x + 1, Middle(r, side), side, side};
        p.Fill(sq, kClient, w.clip);
        p.Outline(sq, w.enabled ? kLine : kDisabled, w.clip);
        if (w.checked) PaintCheckMark(p, sq, fg, w.clip);
        int tx = sq.x + side + kCheckGap, ty = Middle(r, fh);
        int tw = p.Text(tx, ty, label, fg, w.clip);
        if (w.focus) p.Dotted(Box{tx - 2, ty - 1, tw + 4, fh + 2}, kText, w.clip);
        return;
    }
    const bool def = (w.style & buttonstyle::Default) != 0;
    p.Fill(r, w.pressed ? kHot : kFace, w.clip);
    p.Outline(r, w.enabled ? kLine : kDisabled, w.clip);
    if (def) p.Outline(Box{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, kLine, w.clip);
    int tw = p.TextWidth(label);
    // Centred, but never less than 2 pixels from the left edge, so that a label too long for the
    // button shows its beginning and is cut at the end.
    int tx = r.x + std::max(2, (r.w - tw) / 2), ty = Middle(r, fh);
    p.Text(tx, ty, label, fg, r.Intersect(w.clip));
    if (w.focus) p.Dotted(Box{r.x + 3, r.y + 3, r.w - 6, r.h - 6}, kText, w.clip);
}

void PaintCombo(Painter& p, const Piece& w) {
    // Only the field is painted here, though the window's rectangle may reach further down for the
    // list. An open list is a separate entry of the scene and is drawn after the windows.
    const Box field{w.rect.x, w.rect.y, w.rect.w, w.fieldHeight};
    const Box f = field.Intersect(w.clip);
    p.Fill(field, w.enabled ? kClient : kFace, f);
    p.Outline(field, w.enabled ? kLine : kDisabled, f);
    // The button is as wide as the field is high, but takes at most half the field: 20 in a field
    // of 100 by 20, and 15 in one of 30 by 20.
    const int bw = std::min(field.w / 2, field.h);
    const Box button{field.x + field.w - bw, field.y, bw, field.h};
    p.Fill(Box{button.x + 1, button.y + 1, button.w - 2, button.h - 2}, kFace, f);
    p.VLine(button.x, button.y, button.y + button.h, kLine, f);
    int ax = button.x + button.w / 2, ay = button.y + button.h / 2 - 2;
    // Four rows, 9, 7, 5 and 3 pixels wide, make an arrow that points down.
    for (int i = 0; i < 4; ++i) p.HLine(ax - 4 + i, ax + 5 - i, ay + i, w.enabled ? kText : kDisabled, f);
    const int fh = p.FontHeight();
    const Box text{field.x + 1, field.y + 1, field.w - bw - 2, field.h - 2};
    int tx = field.x + 5, ty = Middle(field, fh);
    // The highlight goes under the text and the dotted line over it, so the same box is used
    // before and after the text is drawn. Both places must change together.
    if (w.focus) p.Fill(Box{text.x + 2, ty - 1, std::min(text.w - 4, p.TextWidth(w.text) + 6), fh + 2}, kHot, text.Intersect(f));
    p.Text(tx, ty, w.text, w.enabled ? kText : kDisabled, text.Intersect(f), false);
    if (w.focus) p.Dotted(Box{text.x + 2, ty - 1, std::min(text.w - 4, p.TextWidth(w.text) + 6), fh + 2}, kText, text.Intersect(f));
}

// An entry field: the text in a framed field, its end kept in sight; with the focus a caret
// behind it.
void PaintEntry(Painter& p, const Piece& w) {
    const Box f = w.rect.Intersect(w.clip);
    p.Fill(w.rect, w.enabled ? kClient : kFace, f);
    p.Outline(w.rect, w.enabled ? kLine : kDisabled, f);
    // The 10 pixels cover the gap before the text, the caret and the frame. In a field 100 wide
    // the text gets 90, starts at 4 and has its caret at 95 at most.
    const int room = std::max(0, w.rect.w - 10);
    std::u32string text = FromUtf8(w.text);
    std::string shown = w.text;
    // Drops characters from the front until the rest fits, on the decoded text, so that no UTF-8
    // sequence is cut in two. Only the copy to be shown gets shorter; the window's text stays
    // whole.
    while (!text.empty() && p.font().Width(shown) > room) {
        text.erase(0, 1);
        shown.clear();
        for (char32_t c : text) shown += ToUtf8(c);
    }
    const Box inner{w.rect.x + 1, w.rect.y + 1, w.rect.w - 2, w.rect.h - 2};
    const int fh = p.FontHeight(), tx = w.rect.x + 4, ty = Middle(w.rect, fh);
    const int tw = p.Text(tx, ty, shown, w.enabled ? kText : kDisabled, inner.Intersect(f), false);
    // The caret stands one pixel behind the drawn width. Empty text draws 0 wide, so the caret is
    // then at the start of the field.
    if (w.focus) p.VLine(tx + tw + 1, ty, ty + fh, kText, inner.Intersect(f));
}

void PaintComboList(Painter& p, const ComboList& l, const Box& screen) {
    p.Fill(l.box, kClient, screen);
    p.Outline(l.box, kLine, screen);
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
        // Entries are one cell high and counted from the top of the box, so entry 2 starts 32
        // pixels down. An index in hot that matches no entry, such as -1, highlights nothing.
        Box row{l.box.x + 1, l.box.y + static_cast<int>(i) * kCellH, l.box.w - 2, kCellH};
        if (static_cast<int>(i) == l.hot) p.Fill(row, kHot, screen);
        p.Text(row.x + 4, Middle(row, p.FontHeight()), l.entries[i], kText, row.Intersect(screen), false);
    }
}

// A line-art picture (the rows of an icon resource): line characters become 1-pixel lines
// from the middle of their cell, blocks fill it, other characters are drawn in bold.
void PaintLineArt(Painter& p, const Piece& w) {
    std::size_t cols = 0;
    std::vector<std::u32string> rows;
    for (const std::string& r : w.iconRows) {
        rows.push_back(FromUtf8(r));
        cols = std::max(cols, rows.back().size());
    }
    if (rows.empty() || cols == 0) return;
    // The longest row sets the column count. The picture may shrink to fit but does not grow past
    // the normal cell: 6 columns in 32 pixels get 5 each, in 100 pixels they get 8.
    const int cw = std::max(1, std::min(w.rect.w / static_cast<int>(cols), kCellW)),
              ch = std::max(1, std::min(w.rect.h / static_cast<int>(rows.size()), kCellH));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            char32_t c = rows[y][x];
            Box cell{w.rect.x + static_cast<int>(x) * cw, w.rect.y + static_cast<int>(y) * ch, cw, ch};
            int mx = cell.x + cw / 2, my = cell.y + ch / 2;
            bool l = false, r = false, u = false, d = false;
            switch (c) {
            case U'─': l = r = true; break;
            case U'│': u = d = true; break;
            case U'┌': case U'╭': r = d = true; break;
            case U'┐': case U'╮': l = d = true; break;
            case U'└': case U'╰': r = u = true; break;
            case U'┘': case U'╯': l = u = true; break;
            case U'▀': p.Fill(Box{cell.x, cell.y, cw, ch / 2}, kIcon, w.clip); continue;
            case U'▄': p.Fill(Box{cell.x, my, cw, ch - ch / 2}, kIcon, w.clip); continue;
            case U'█': p.Fill(cell, kIcon, w.clip); continue;
            case U' ': continue;
            default: {
                std::string t = ToUtf8(c);
                int tw = p.TextWidth(t, true);
                p.Text(cell.x + (cw - tw) / 2, Middle(cell, p.FontHeight()), t, kIcon, w.clip, false, true);
                continue;
            }
            }
            // The arms include the middle pixel, so two of them join in a corner, and they reach
            // the cell's edge, so a line goes on without a gap into the next cell.
            if (l) p.HLine(cell.x, mx + 1, my, kIcon, w.clip);
            if (r) p.HLine(mx, cell.x + cw, my, kIcon, w.clip);
            if (u) p.VLine(mx, cell.y, my + 1, kIcon, w.clip);
            if (d) p.VLine(mx, my, cell.y + ch, kIcon, w.clip);
        }
}

// A message box's icon: a disc in the colour of its kind with its mark.
bool PaintBoxIcon(Painter& p, const Piece& w) {
    // Recognises the icon by its text: three rows, with the mark as the third character of the
    // middle one. Where that does not hold the answer is false before anything is drawn, and
    // PaintStatic draws the rows as line art instead.
    if (w.iconRows.size() != 3) return false;
    std::u32string mid = FromUtf8(w.iconRows[1]);
    if (mid.size() < 3) return false;
    char32_t mark = mid[2];
    Rgb c;
    switch (mark) {
    case U'!': c = kWarning; break;
    case U'?': case U'i': c = kInfo; break;
    case U'X': c = kError; break;
    default: return false;
    }
    const int d = std::min({w.rect.w, w.rect.h, 32});
    const int cx = w.rect.x + w.rect.w / 2, cy = w.rect.y + w.rect.h / 2;
    // The disc is drawn row by row; half is the largest whole half-width that stays within the
    // radius. With d at 32 the radius is 16, which gives 16 in the middle row and 13 eight rows
    // away from it.
    for (int y = -d / 2; y < d / 2; ++y) {
        int half = 0;
        while ((half + 1) * (half + 1) + y * y <= (d / 2) * (d / 2)) ++half;
        p.HLine(cx - half, cx + half, cy + y, c, w.clip);
    }
    std::string t = ToUtf8(mark == U'X' ? U'×' : mark);
    int tw = p.TextWidth(t, true);
    p.Text(cx - tw / 2, cy - p.FontHeight() / 2, t, kIconMark, w.clip, false, true);
    return true;
}

void PaintStatic(Painter& p, const Piece& w) {
    const std::uint32_t kind = w.style & 0xF;
    const Rgb fg = w.enabled ? kText : kDisabled;
    const int fh = p.FontHeight();
    if (kind == staticstyle::Icon) {
        if (!PaintBoxIcon(p, w)) PaintLineArt(p, w);
        return;
    }
    if (kind == staticstyle::GroupBox) {
        // The frame starts half a text line down, so that its top line runs through the middle of
        // the title. Filling behind the title then cuts a gap into that line, with 3 pixels on
        // either side of the text; outline, fill and text must keep this order.
        Box b{w.rect.x, w.rect.y + fh / 2, w.rect.w, w.rect.h - fh / 2};
        p.Outline(b, kLine, w.clip);
        if (!w.text.empty()) {
            std::string t = StripMnemonic(w.text);
            int tw = p.TextWidth(t);
            p.Fill(Box{w.rect.x + 6, w.rect.y, tw + 6, fh}, kFace, w.clip);
            p.Text(w.rect.x + 9, w.rect.y, t, fg, w.clip, false);
        }
        return;
    }
    const bool mnemonic = (w.style & textstyle::Mnemonic) != 0;
    std::vector<std::string> lines;
    if (w.style & textstyle::WordBreak) {
        lines = WrapToWidth(w.text, w.rect.w, p.font());
    } else {
        // Without word breaking only the first line is shown; the text is cut at the first line
        // break.
        std::string t = w.text;
        auto at = t.find_first_of("\r\n");
        if (at != std::string::npos) t = t.substr(0, at);
        lines.push_back(t);
    }
    const int total = static_cast<int>(lines.size()) * fh;
    int y = w.rect.y;
    // Text taller than the control stays at the top, so its beginning is what shows. Two lines of
    // 15 in a height of 50 start 10 down when centred and 20 down at the bottom.
    if ((w.style & textstyle::VCenter) && total < w.rect.h) y += (w.rect.h - total) / 2;
    if ((w.style & textstyle::Bottom) && total < w.rect.h) y += w.rect.h - total;
    for (const std::string& line : lines) {
        // The width has to be that of the text as drawn: without the mark when it is a mnemonic,
        // with the tilde when it is not. Otherwise centred and right-aligned lines would be off.
        int tw = mnemonic ? p.TextWidth(line) : p.font().Width(line);
        int x = w.rect.x;
        if (w.style & textstyle::Center) x += std::max(0, (w.rect.w - tw) / 2);
        if (w.style & textstyle::Right) x += std::max(0, w.rect.w - tw);
        p.Text(x, y, line, fg, w.clip, mnemonic);
        y += fh;
    }
}

// The step a window's picture is drawn with: the least whole one that fits the window's height.
int PictureStep(const Piece& w) {
    const int room = std::max(1, w.rect.h);
    // Divides rounding up: a picture 40 high in a window of 16 gets step 3 and is drawn 14 high,
    // while step 2 would need 20. The window must have a picture, as the pointer is not tested
    // here.
    return std::max(1, (w.picture->height + room - 1) / room);
}

// A window's picture at its top left, every PictureStep-th pixel.
void PaintPicture(Painter& p, const Piece& w) {
    const IconPicture& pic = *w.picture;
    const int step = PictureStep(w);
    for (int y = 0; y * step < pic.height; ++y)
        for (int x = 0; x * step < pic.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * step) * static_cast<std::size_t>(pic.width) +
                                   static_cast<std::size_t>(x * step);
            // Pixels that do not show are left out, so what the part's painter has drawn before
            // remains visible there.
            if (!pic.shows[at]) continue;
            const std::uint32_t c = pic.rgb[at];
            p.Fill(Box{w.rect.x + x, w.rect.y + y, 1, 1},
                   Rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)}, w.clip);
        }
}

// A window that paints cells: their backgrounds cell by cell, their text in runs of one colour
// drawn in the proportional font from the cell a run starts in. A run ends at two blanks, so
// that text set in columns (a right-aligned line count) starts where its cells are.
void PaintUser(Painter& p, const Piece& w) {
    p.Fill(w.rect, kFace, w.clip);
    // Cells under the window's picture show their background but no text.
    int coveredCols = 0, coveredRows = 0;
    if (w.picture) {
        const int step = PictureStep(w);
        // Rounds up twice, first to the pixels drawn and then to whole cells. A picture of 40 by
        // 40 with step 3 is drawn 14 by 14 and covers 2 columns and 1 row.
        coveredCols = ((w.picture->width + step - 1) / step + kCellW - 1) / kCellW;
        coveredRows = ((w.picture->height + step - 1) / step + kCellH - 1) / kCellH;
    }
    for (int r = 0; r < w.rows; ++r) {
        const Cell* row = &w.cells[static_cast<std::size_t>(r) * w.cols];
        const int y = w.rect.y + r * kCellH;
        // The row's backgrounds come before its text, because a run in the proportional font may
        // be wider than its cells and would be painted over. White needs no fill: its table entry
        // is the face colour the window already has.
        for (int c = 0; c < w.cols; ++c)
            if (row[c].bg != col::White)
                p.Fill(Box{w.rect.x + c * kCellW, y, kCellW, kCellH}, kCellColours[row[c].bg & 15], w.clip);
        int c = r < coveredRows ? coveredCols : 0;
        while (c < w.cols) {
            if (row[c].ch == U' ') {
                ++c;
                continue;
            }
            const int start = c;
            std::string run;
            // A single blank stays in the run, so "ab cd  12" gives the runs "ab cd" and "12"; a
            // blank in the last column ends a run too. The run starts at a character that is not
            // blank, so it takes at least one cell and the outer loop moves on.
            while (c < w.cols && row[c].fg == row[start].fg && row[c].bg == row[start].bg &&
                   !(row[c].ch == U' ' && (c + 1 >= w.cols || row[c + 1].ch == U' '))) {
                run += ToUtf8(row[c].ch);
                ++c;
            }
            const Box b{w.rect.x + start * kCellW, y, (c - start) * kCellW, kCellH};
            p.Text(b.x, Middle(b, p.FontHeight()), run, kCellColours[row[start].fg & 15], w.clip, false);
        }
    }
}

}  // namespace

std::vector<std::string> WrapToWidth(const std::string& text, int width, Font& font) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The end position itself is allowed: empty text gives one empty line, and text that ends in a
    // line break gives an empty last line.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        std::size_t i = 0;
        while (i < para.size()) {
            std::size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            // Skips just one blank, so a second one yields an empty word and is kept when the
            // words are joined again: "a  b" stays as it is if it fits.
            i = sp == std::string::npos ? para.size() : sp + 1;
            std::string candidate = line.empty() ? word : line + " " + word;
            if (font.Width(candidate) <= width || line.empty()) {
                line = candidate;
                // A word wider than the line alone: broken where it no longer fits.
                while (font.Width(line) > width && line.size() > 1) {
                    // Goes back by bytes until the piece fits, then further to the start of a
                    // UTF-8 sequence. The cut is never less than 1, so each turn shortens the line
                    // and the loop ends. What is left over stays in line, and the next word may
                    // join it.
                    std::size_t cut = line.size() - 1;
                    while (cut > 1 && font.Width(line.substr(0, cut)) > width) --cut;
                    while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
                    out.push_back(line.substr(0, cut));
                    line = line.substr(cut);
                }
            } else {
                out.push_back(line);
                line = word;
            }
        }
        out.push_back(line);
        if (end == std::string::npos) break;
        // A carriage return with a line feed counts as one break, either of them alone also as
        // one.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

// Paints from back to front, so the order is what decides who covers whom: the desktop, the
// minimized windows, the pieces in the order of the scene, then open lists and pulldowns over
// them.
void Paint(const Scene& scene, SDL_Surface* to, Font& font) {
    Painter p(to, font);
    const Box screen{0, 0, scene.width, scene.height};
    p.Fill(screen, kDesk, screen);
    for (const auto& [box, title] : scene.minimized) {
        p.Fill(box, kFace, screen);
        p.Outline(box, kLine, screen);
        p.Text(box.x + 4, Middle(box, p.FontHeight()), title, kText, box, false);
    }
    for (const Piece& w : scene.pieces) {
        switch (w.part) {
        case Part::Frame: PaintFrame(p, w); break;
        case Part::Static: PaintStatic(p, w); break;
        case Part::Button: PaintButton(p, w); break;
        case Part::Combo: PaintCombo(p, w); break;
        case Part::Entry: PaintEntry(p, w); break;
        case Part::MenuBar: PaintMenuBar(p, w); break;
        case Part::SystemMenu: PaintSystemMenu(p, w); break;
        case Part::User: PaintUser(p, w); break;
        }
        // Comes after the part's own painter, whose background fill would otherwise wipe the
        // picture out.
        if (w.picture) PaintPicture(p, w);
    }
    for (const ComboList& l : scene.lists) PaintComboList(p, l, screen);
    for (const Pulldown& d : scene.pulldowns) PaintPulldown(p, d, screen);
}

}  // namespace gx::detail::pixel
