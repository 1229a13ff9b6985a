// The cell frame buffer: the screen as a grid of 8 x 16-pixel character cells.
//
// Windows are composed into it under the window-system lock (Compose); the display drivers
// only show it and feed input back. Pixel coordinates have the origin at the bottom left of
// the screen; cell rows count from the top.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/gx.h"

namespace gx::detail {

inline constexpr int kCellW = 8;
inline constexpr int kCellH = 16;

// Colours 0-7 are the display's eight colours, 8-15 their bright forms.
namespace col {
inline constexpr std::uint8_t Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5,
                              Brown = 6, White = 7, Gray = 8, BrightBlue = 9, BrightGreen = 10,
                              BrightCyan = 11, BrightRed = 12, BrightMagenta = 13, Yellow = 14,
                              BrightWhite = 15;
}
namespace cattr {
inline constexpr std::uint8_t Bold = 1, Underline = 2, Reverse = 4, Dim = 8;
}

struct Cell {
    char32_t ch = U' ';
    std::uint8_t fg = col::Black;
    std::uint8_t bg = col::White;
    std::uint8_t attr = 0;
    bool operator==(const Cell&) const = default;
};

// A rectangle of cells: columns [c0, c1), rows [r0, r1) from the top.
struct CellRect {
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    bool Empty() const { return c1 <= c0 || r1 <= r0; }
    bool Contains(int c, int r) const { return c >= c0 && c < c1 && r >= r0 && r < r1; }
    CellRect Intersect(const CellRect& o) const;
};

class FrameBuffer {
public:
    void Resize(int cols, int rows);
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    Cell& At(int c, int r) { return cells_[static_cast<std::size_t>(r) * cols_ + c]; }
    const Cell& At(int c, int r) const { return cells_[static_cast<std::size_t>(r) * cols_ + c]; }
    // Drawing, clipped to `clip` and the buffer.
    void Fill(const CellRect& rect, const Cell& cell, const CellRect& clip);
    void Put(int c, int r, char32_t ch, std::uint8_t fg, std::uint8_t bg, std::uint8_t attr, const CellRect& clip);
    // Writes UTF-8 text from (c, r); answers the column after the last character.
    int Text(int c, int r, const std::string& utf8, std::uint8_t fg, std::uint8_t bg,
             std::uint8_t attr, const CellRect& clip);
    CellRect Whole() const { return {0, 0, cols_, rows_}; }
    // The text of the screen: one line per row, trailing blanks cut.
    std::string ToText() const;

    int cursorCol = -1, cursorRow = -1;   // the focus, where a driver puts its cursor

private:
    int cols_ = 0, rows_ = 0;
    std::vector<Cell> cells_;
};

// Pixel rectangle (left, bottom, width, height, screen coordinates) to cells, with the given
// screen height in pixels. Edges are rounded to the nearest cell boundary; a rectangle with a
// size keeps at least one cell.
CellRect PixelsToCells(int x, int y, int cx, int cy, int screenH);
// A drop-down list's rectangle to cells. Its field, the top `fieldCy` pixels, is one row of
// cells: the row that a one-row label with the field's bottom edge stands on, so a field taller
// than its label by its border still shares the label's row wherever the pair stands. The list
// part below keeps the rectangle's bottom edge, and the whole keeps at least the field's row.
CellRect FieldPixelsToCells(int x, int y, int cx, int cy, int fieldCy, int screenH);
// The centre of a cell in screen pixels.
void CellCentre(int c, int r, int screenH, int& x, int& y);

std::u32string FromUtf8(const std::string& s);
std::string ToUtf8(char32_t ch);
int TextWidth(const std::string& utf8);   // in cells

// Composes the whole screen from the windows (takes the window-system lock).
void Compose(FrameBuffer& fb, bool withStatus);
// The window at a screen point, for input (lock held). Null = the desktop or nothing.
Window HitTestL(int x, int y);

}  // namespace gx::detail
