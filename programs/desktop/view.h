// What the desktop's windows show, as plain data: a folder's objects as icons (a text mark of
// the object's class and its title, and the picture of its icon file), the class list, and where the icons stand in a window.
//
// Icons stand in columns, filled from the top: as many rows as the window has, as many
// columns as fit side by side; the columns that do not fit are on further pages, and the page
// shown is the one that holds the selected icon.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/store.h"

namespace desktop {

struct Icon {
    qz::Object object;   // null in the class list
    std::string mark;    // one cell: the object's class
    std::string title;
    std::string picture;   // the icon file its ICONFILE names (a VYR path), or none
};

// The icon file a setup string's ICONFILE names: none when it names no file (a directory, as
// "X:\BRENVK21\", or nothing) or the setup string cannot be read.
std::string IconFileOf(std::string_view setup);

struct FolderView {
    bool exists = false;   // the folder is on the desktop
    bool classes = false;  // the class list
    std::string title;     // the window's title
    std::vector<Icon> icons;
};

// The window's status line when nothing else is said: "4 objects", "1 class", "No objects".
std::string CountText(const FolderView& view);

// The mark of a class: a folder, a program, a shadow, the class list, any other class.
const char* ClassMark(std::string_view className);

// The objects of `folder` in their order.
FolderView PlanFolder(const qz::DesktopImage& image, qz::Object folder);

// The class list: the built-in classes, then the registered ones with their modules.
FolderView PlanClassList(const qz::DesktopImage& image, std::string_view title);

// Cells a title may take in an icon (longer ones end in "…").
inline constexpr int kMaxIconTitle = 40;

// The icons' arrangement in a window of `columns` x `rows` cells of icon space.
struct Grid {
    int rows = 1;          // icons a column
    int columns = 1;       // columns a page
    int columnWidth = 1;   // cells, with the gap after it
};
Grid PlanGrid(const std::vector<Icon>& icons, int columns, int rows);

// An icon's place on the page shown.
struct Place {
    int index;    // into the icons
    int column;   // cells from the left
    int row;      // rows from the top
};
// The icons on the page that holds `selected`, with their places.
std::vector<Place> PlacesOnPage(const Grid& grid, int count, int selected);

// The icon a key moves the selection to: Up and Down within the column (on to the next
// column), Left and Right to the neighbouring column, Home and End, PageUp and PageDown a page.
enum class Move { Up, Down, Left, Right, Home, End, PageUp, PageDown };
int MoveSelection(const Grid& grid, int count, int selected, Move move);

// The cells an icon's text takes: the mark, a blank and the title, cut to kMaxIconTitle.
std::string IconText(const Icon& icon);
// The number of cells of a UTF-8 text (one a character).
int Cells(std::string_view text);

// The narrowest window: room in its status line for "Beep (Assembler) ended with code 0.".
inline constexpr int kMinWindowColumns = 36;

// The size of a window's icon space for its view on a screen of `screenColumns` x `screenRows`
// cells: tall enough for all icons in as few columns as fit, and wide enough for the title
// between the title bar's buttons.
struct WindowCells {
    int columns;
    int rows;
};
WindowCells PlanWindowCells(const FolderView& view, int screenColumns, int screenRows);

}  // namespace desktop
