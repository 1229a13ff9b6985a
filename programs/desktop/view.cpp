// What the desktop's windows show.
#include "programs/desktop/view.h"

#include <algorithm>

#include "platform/desktop/openplan.h"
#include "platform/desktop/setup.h"

namespace desktop {

namespace {

// Turns a desktop image into lists of icons and works out, in character cells, where those icons
// stand in a window. PlanFolder and PlanClassList build a FolderView; PlanWindowCells proposes a
// window size for it, and PlanGrid divides a given space into the Grid that PlacesOnPage and
// MoveSelection calculate with. Widths come from IconText and Cells throughout, so the planned
// columns agree with the text as it is cut and marked. The functions keep no state between calls.
constexpr int kGap = 2;   // blanks between columns

// The first `cells` characters of a UTF-8 text.
std::string FirstCells(std::string_view text, int cells) {
    std::size_t at = 0;
    // Each round steps over one lead byte and then its continuation bytes (10xxxxxx), so the cut
    // falls between characters.
    for (int n = 0; at < text.size() && n < cells; ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(text.substr(0, at));
}

}  // namespace

const char* ClassMark(std::string_view className) {
    if (className == qz::kFolderClass) return "▤";
    if (className == qz::kProgramClass) return "►";
    if (className == qz::kShadowClass) return "↗";
    if (className == qz::kClassListClass) return "≡";
    return "◆";
}

int Cells(std::string_view text) {
    int n = 0;
    // Continuation bytes are not counted: "…" is three bytes but one cell.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string IconText(const Icon& icon) {
    std::string title = icon.title;
    // The ellipsis takes the last cell: a title of 41 characters keeps 39 and ends at 40 cells,
    // while one of 40 stays whole.
    if (Cells(title) > kMaxIconTitle) title = FirstCells(title, kMaxIconTitle - 1) + "…";
    return icon.mark + " " + title;
}

std::string IconFileOf(std::string_view setup) {
    std::vector<qz::SetupItem> items;
    std::string error;
    if (!qz::ParseSetup(setup, items, error)) return {};
    const qz::SetupItem* icon = qz::FindSetupItem(items, "ICONFILE");
    if (!icon || icon->value.empty() || icon->value.back() == '\\' || icon->value.back() == '/') return {};
    return icon->value;
}

FolderView PlanFolder(const qz::DesktopImage& image, qz::Object folder) {
    FolderView v;
    // One pass finds both the folder and its contents, so the folder's own record may stand before
    // or after its objects.
    for (const qz::StoredObject& o : image.objects) {
        if (o.handle == folder && o.className == qz::kFolderClass) {
            v.exists = true;
            v.title = o.title;
        }
        // The test for a null folder keeps objects that have no folder from matching a null
        // handle.
        if (o.folder == folder && folder) v.icons.push_back({o.handle, ClassMark(o.className), o.title, IconFileOf(o.setup)});
    }
    // Objects may name a handle that is absent or is not a folder; their icons are dropped so that
    // a missing folder shows nothing.
    if (!v.exists) v.icons.clear();
    return v;
}

FolderView PlanClassList(const qz::DesktopImage& image, std::string_view title) {
    FolderView v;
    v.exists = true;
    v.classes = true;
    v.title = title;
    for (const char* builtin : {qz::kFolderClass, qz::kProgramClass, qz::kShadowClass})
        v.icons.push_back({{}, ClassMark(builtin), std::string(builtin) + "  (built in)"});
    for (const qz::StoredClass& c : image.classes)
        v.icons.push_back({{}, ClassMark(c.name), c.name + "  " + c.module});
    return v;
}

Grid PlanGrid(const std::vector<Icon>& icons, int columns, int rows) {
    Grid g;
    g.rows = std::max(1, rows);
    int widest = 1;
    for (const Icon& i : icons) widest = std::max(widest, Cells(IconText(i)));
    // A column is never wider than the window, even when one long title is.
    g.columnWidth = std::max(1, std::min(widest + kGap, columns));
    // The last column needs no gap after it, hence the added kGap: 38 cells with columns of 20
    // give (38 + 2) / 20 = 2 columns.
    g.columns = std::max(1, (columns + kGap) / g.columnWidth);
    return g;
}

std::vector<Place> PlacesOnPage(const Grid& grid, int count, int selected) {
    const int perPage = grid.rows * grid.columns;
    // The integer division rounds down to the page's first icon. With 5 rows and 2 columns, icon
    // 17 is on the page starting at 10, and its offset 7 puts it in the second column, row 2.
    const int first = selected < 0 ? 0 : selected / perPage * perPage;
    std::vector<Place> places;
    for (int i = first; i < count && i < first + perPage; ++i)
        places.push_back({i, (i - first) / grid.rows * grid.columnWidth, (i - first) % grid.rows});
    return places;
}

int MoveSelection(const Grid& grid, int count, int selected, Move move) {
    if (count <= 0) return -1;
    // With no valid selection, as after icons have gone, whatever the key the first icon is
    // selected.
    if (selected < 0 || selected >= count) return 0;
    const int perPage = grid.rows * grid.columns;
    int to = selected;
    switch (move) {
    case Move::Up: to = selected - 1; break;
    case Move::Down: to = selected + 1; break;
    case Move::Left: to = selected - grid.rows; break;
    case Move::Right: to = selected + grid.rows; break;
    case Move::Home: to = 0; break;
    case Move::End: to = count - 1; break;
    case Move::PageUp: to = selected - perPage; break;
    case Move::PageDown: to = selected + perPage; break;
    }
    // Off the ends the selection stays at the first or last icon.
    return std::clamp(to, 0, count - 1);
}

std::string CountText(const FolderView& view) {
    const std::size_t n = view.icons.size();
    const char* what = view.classes ? (n == 1 ? "class" : "classes") : (n == 1 ? "object" : "objects");
    return n == 0 ? std::string("No ") + what : std::to_string(n) + " " + what;
}

WindowCells PlanWindowCells(const FolderView& view, int screenColumns, int screenRows) {
    const std::vector<Icon>& icons = view.icons;
    // A frame takes two columns and three rows (the borders and the title bar), the window's
    // status line one row; windows leave room to cascade.
    const int maxColumns = std::max(10, screenColumns - 8);
    const int maxRows = std::max(3, screenRows - 9);
    int widest = 1;
    for (const Icon& i : icons) widest = std::max(widest, Cells(IconText(i)));
    // An empty view counts as one icon, which keeps the column count below at 1 or more and the
    // division by it valid.
    const int count = std::max<int>(1, static_cast<int>(icons.size()));
    const int columnWidth = std::min(widest + kGap, maxColumns);
    const int fit = std::max(1, (maxColumns + kGap) / columnWidth);
    // Rounded up: 30 icons at 16 rows need (30 + 15) / 16 = 2 columns, and the rows then shrink to
    // (30 + 1) / 2 = 15.
    const int columnsNeeded = (count + maxRows - 1) / maxRows;
    const int columns = std::min(fit, columnsNeeded);
    const int rows = std::min(maxRows, (count + columns - 1) / columns);
    // The title bar holds the system menu, the minimize and maximize buttons and blanks: 14 cells.
    const int titled = std::min(maxColumns, Cells(view.title) + 14);
    // The gap after the last column is taken off here; PlanGrid adds it back when it counts the
    // columns that fit.
    return {std::max({std::min(maxColumns, kMinWindowColumns), titled, std::min(maxColumns, columns * columnWidth - kGap)}),
            std::max(2, rows)};
}

}  // namespace desktop
