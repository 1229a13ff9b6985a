// What the pixel display draws: the windows as plain data, taken under the window-system lock
// in one pass (CaptureScene) and then painted without it. Rectangles are screen pixels with the
// origin at the top left, as the host window has them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/display/framebuffer.h"
#include "platform/window/iconfile.h"

namespace gx::detail::pixel {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    Box Intersect(const Box& o) const;
    bool operator==(const Box&) const = default;
};

enum class Part { Frame, Static, Button, Combo, Entry, MenuBar, SystemMenu, User };

struct MenuLine {
    std::string text;    // with "~" before the mnemonic, the shortcut cut off
    std::string shortcut;
    Box box;             // the item's own rectangle (menu bars) or row (pull-downs)
    bool separator = false, disabled = false, checked = false, submenu = false, hot = false;
    bool picture = false;   // an item shown as a picture (the system menu's top item)
};

struct Pulldown {
    Box box;
    std::vector<MenuLine> lines;
};

// One window, in the order windows are drawn (parents before children, bottom to top).
struct Piece {
    Part part = Part::User;
    Box rect;   // the window's rectangle
    Box clip;   // what of it shows inside its parents
    std::string text;
    std::uint32_t style = 0;
    bool enabled = true, focus = false, active = false, checked = false, pressed = false;
    // Frames: their flags (frameflag::), and their parts as the window system places them.
    std::uint32_t frameFlags = 0;
    bool dialog = false, maximized = false, tracking = false;
    int titleLeft = 0, titleRight = 0;   // the title's room between the buttons, screen x
    Box minButton, maxButton;            // empty when the frame has none
    // Static icons: the rows of the picture.
    std::vector<std::string> iconRows;
    // Drop-down lists: the field's height; the text of the chosen entry.
    int fieldHeight = 0;
    // Menu bars: the items.
    std::vector<MenuLine> items;
    // User windows: the cells they painted, `cols` a row.
    int cols = 0, rows = 0;
    std::vector<Cell> cells;
    // Any window: the picture given with SetWindowPicture, drawn over the rest.
    std::shared_ptr<const IconPicture> picture;
};

struct ComboList {
    Box box;
    std::vector<std::string> entries;   // those shown, from the first one in the box
    int hot = -1;                       // index into `entries`
};

struct Scene {
    int width = 0, height = 0;
    std::vector<Piece> pieces;
    std::vector<Pulldown> pulldowns;          // the open menu's pull-downs, outermost first
    std::vector<ComboList> lists;             // the open drop-down list (none or one)
    std::vector<std::pair<Box, std::string>> minimized;   // labels of minimized frames
};

// Takes the scene of the whole screen (takes the window-system lock).
Scene CaptureScene();

// Cells to pixels on a screen `screenH` pixels high (cell rows from the top).
Box CellsToBox(const CellRect& r);

}  // namespace gx::detail::pixel
