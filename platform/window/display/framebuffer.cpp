// The cell frame buffer and the pixel-to-cell geometry.
#include "platform/window/display/framebuffer.h"

#include <algorithm>

namespace gx::detail {

// Keeps the screen as a grid of character cells with clipped drawing, and converts pixel
// rectangles and UTF-8 to and from it. Cell rectangles exclude c1 and r1, and rows count from the
// top while pixel y counts from the bottom, so the conversions need the screen height. Fill and
// Put leave out what is beyond the clip or the buffer, and Text draws through Put. An empty
// intersection gets size zero, not a negative one.
CellRect CellRect::Intersect(const CellRect& o) const {
    CellRect r{std::max(c0, o.c0), std::max(r0, o.r0), std::min(c1, o.c1), std::min(r1, o.r1)};
    if (r.c1 < r.c0) r.c1 = r.c0;
    if (r.r1 < r.r0) r.r1 = r.r0;
    return r;
}

// The old contents are lost and the caller must draw again. At least one cell is kept.
void FrameBuffer::Resize(int cols, int rows) {
    cols_ = std::max(1, cols);
    rows_ = std::max(1, rows);
    cells_.assign(static_cast<std::size_t>(cols_) * rows_, Cell{});
}

void FrameBuffer::Fill(const CellRect& rect, const Cell& cell, const CellRect& clip) {
    CellRect r = rect.Intersect(clip).Intersect(Whole());
    for (int y = r.r0; y < r.r1; ++y)
        for (int x = r.c0; x < r.c1; ++x) At(x, y) = cell;
}

void FrameBuffer::Put(int c, int r, char32_t ch, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr, const CellRect& clip) {
    if (!clip.Contains(c, r) || !Whole().Contains(c, r)) return;
    At(c, r) = Cell{ch, fg, bg, attr};
}

// Each code point takes one column. The answer is the column after the text even where it was
// clipped.
int FrameBuffer::Text(int c, int r, const std::string& utf8, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr,
                      const CellRect& clip) {
    for (char32_t ch : FromUtf8(utf8)) {
        Put(c, r, ch, fg, bg, attr, clip);
        ++c;
    }
    return c;
}

std::string FrameBuffer::ToText() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        std::string line;
        for (int c = 0; c < cols_; ++c) line += ToUtf8(At(c, r).ch);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

namespace {
// Plain division rounds toward zero, which would shift windows partly off the screen: -3 / 8 gives
// 0, and the correction makes it -1.
int FloorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

// Each edge is rounded on its own to the nearest cell border, so windows that touch in pixels also
// touch in cells. With cells 8 wide, x = 3 gives column 0 and x = 4 gives column 1.
CellRect PixelsToCells(int x, int y, int cx, int cy, int screenH) {
    CellRect r;
    r.c0 = FloorDiv(x + kCellW / 2, kCellW);
    r.c1 = FloorDiv(x + cx + kCellW / 2, kCellW);
    r.r0 = FloorDiv(screenH - (y + cy) + kCellH / 2, kCellH);
    r.r1 = FloorDiv(screenH - y + kCellH / 2, kCellH);
    // A thin but not empty window keeps one cell, or it would vanish.
    if (cx > 0 && r.c1 <= r.c0) r.c1 = r.c0 + 1;
    if (cy > 0 && r.r1 <= r.r0) r.r1 = r.r0 + 1;
    if (r.c1 < r.c0) r.c1 = r.c0;
    if (r.r1 < r.r0) r.r1 = r.r0;
    return r;
}

CellRect FieldPixelsToCells(int x, int y, int cx, int cy, int fieldCy, int screenH) {
    CellRect r = PixelsToCells(x, y, cx, cy, screenH);
    const int fieldBottom = y + cy - std::clamp(fieldCy, 0, std::max(0, cy));
    // The first row is the one ending at the bottom of the field, which is the top fieldCy pixels
    // of the control.
    r.r0 = FloorDiv(screenH - fieldBottom + kCellH / 2, kCellH) - 1;
    if (r.r1 <= r.r0) r.r1 = r.r0 + 1;
    return r;
}

void CellCentre(int c, int r, int screenH, int& x, int& y) {
    x = c * kCellW + kCellW / 2;
    y = screenH - (r * kCellH + kCellH / 2);
}

std::u32string FromUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t ch;
        int n;
        if (b < 0x80) {
            ch = b;
            n = 1;
        } else if ((b >> 5) == 6) {
            ch = b & 0x1F;
            n = 2;
        } else if ((b >> 4) == 14) {
            ch = b & 0x0F;
            n = 3;
        } else if ((b >> 3) == 30) {
            ch = b & 0x07;
            n = 4;
        } else {
            out += U'?';
            ++i;
            continue;
        }
        if (i + n > s.size()) {
            out += U'?';
            break;
        }
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb >> 6) != 2) {
                ok = false;
                break;
            }
            ch = (ch << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out += U'?';
            // Only the bad lead byte is skipped, so the bytes after it get their own chance: C3 41
            // gives "?A".
            ++i;
            continue;
        }
        // Control characters become spaces, so they still fill one cell.
        out += (ch < 0x20 ? U' ' : ch);
        i += n;
    }
    return out;
}

// For 0xE9 the two-byte branch gives C3 (C0 | 3) and A9 (80 | 29).
std::string ToUtf8(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

int TextWidth(const std::string& utf8) { return static_cast<int>(FromUtf8(utf8).size()); }

}  // namespace gx::detail
