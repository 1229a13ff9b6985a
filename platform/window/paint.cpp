// Painting, system values, stock bitmaps, alarms and the task list.
#include <algorithm>
#include <cstring>

#include "platform/window/display/display.h"
#include "platform/window/internal.h"
#include "platform/kernel/files.h"

namespace gx {
namespace detail {
namespace {

// Named colours are matched first, then 0 to 15 pass through as cell colours. Any other value
// becomes white as a background or black as text.
std::uint8_t ColourOf(std::int32_t c, bool background) {
    switch (c) {
    case colour::WindowBackground:
    case colour::DialogBackground: return col::White;
    case colour::WindowText: return col::Black;
    default: break;
    }
    if (c >= 0 && c <= 15) return static_cast<std::uint8_t>(c);
    return background ? col::White : col::Black;
}

// The window behind a canvas if its cells can be drawn on, which takes a class of kind User;
// otherwise nullptr. The lock is held.
WindowRec* SurfaceL(Canvas canvas) {
    WindowRec* w = FindL(Window{canvas.value});
    if (!w || !w->cls || w->cls->kind != Kind::User) return nullptr;
    return w;
}

// Division truncates toward zero, so a negative remainder is moved into 0..b-1 first; b must be
// positive. With b = 8, 4 gives 1, -4 gives 0 and -5 gives -1.
int RoundDiv(int a, int b) {   // nearest, halves up, for any sign
    int q = a / b, r = a % b;
    if (r < 0) {
        r += b;
        --q;
    }
    return 2 * r >= b ? q + 1 : q;
}

}  // namespace
}  // namespace detail

using namespace detail;

// The rectangle is ignored: the whole window is marked, and with includeChildren its descendants
// too.
bool Invalidate(Window window, const Rect*, bool includeChildren) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return false;
    w->invalid = true;
    if (includeChildren)
        for (auto& [h, o] : S().windows)
            if (IsDescendantL(h, window)) o->invalid = true;
    if (w->queue) w->queue->cv.notify_all();
    ChangedL();
    return true;
}

Canvas BeginPaint(Window window, Canvas, Rect* rect) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return {};
    // Cleared before the caller draws, so an Invalidate that arrives during painting stays
    // pending.
    w->invalid = false;
    if (rect) *rect = Rect{0, 0, w->width, w->height};
    // A canvas is the window's handle value under another type, so each drawing call looks the
    // window up again and fails once it is gone.
    return Canvas{window.value};
}

bool EndPaint(Canvas canvas) {
    std::lock_guard lk(S().mu);
    if (!FindL(Window{canvas.value})) return false;
    ChangedL();
    return true;
}

// Unlike BeginPaint, this leaves the invalid mark as it is.
Canvas GetCanvas(Window window) {
    std::lock_guard lk(S().mu);
    return FindL(window) ? Canvas{window.value} : Canvas{};
}

bool ReleaseCanvas(Canvas canvas) {
    std::lock_guard lk(S().mu);
    if (!FindL(Window{canvas.value})) return false;
    ChangedL();
    return true;
}

// The file is read and decoded before the lock is taken, so slow disk access holds up no other
// thread. A null or empty name removes the picture and succeeds; a file that can't be read or
// decoded also removes it, but answers false.
bool SetWindowPicture(Window window, const char* iconFile) {
    std::shared_ptr<const IconPicture> picture;
    if (iconFile && *iconFile) {
        std::string bytes;
        if (krn::ReadWholeFile(iconFile, bytes) == krn::err::Ok)
            if (std::optional<IconPicture> p = ReadIconPicture(bytes)) picture = std::make_shared<const IconPicture>(std::move(*p));
    }
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return false;
    w->picture = picture;
    ChangedL();
    return picture || !iconFile || !*iconFile;
}

bool FillRect(Canvas canvas, const Rect* r, std::int32_t colour) {
    std::lock_guard lk(S().mu);
    WindowRec* w = SurfaceL(canvas);
    // A window without a drawable surface counts as success with nothing drawn; only a canvas
    // whose window is gone fails.
    if (!w) return FindL(Window{canvas.value}) != nullptr;
    Rect all{0, 0, w->width, w->height};
    if (!r) r = &all;
    int c0 = std::max(0, RoundDiv(r->left, kCellW)), c1 = std::min(w->scols, RoundDiv(r->right, kCellW));
    // Rect counts y up from the window's bottom, rows count down from the top: top == height gives
    // row 0. Rectangles sharing an edge round it alike, so they neither overlap nor leave a gap.
    int r0 = std::max(0, RoundDiv(w->height - r->top, kCellH)), r1 = std::min(w->srows, RoundDiv(w->height - r->bottom, kCellH));
    Cell cell{U' ', col::Black, ColourOf(colour, true), 0};
    for (int y = r0; y < r1; ++y)
        for (int x = c0; x < c1; ++x) w->surface[static_cast<std::size_t>(y) * w->scols + x] = cell;
    ChangedL();
    return true;
}

bool DrawText(Canvas canvas, std::int32_t x, std::int32_t y, const char* text, std::int32_t fg, std::int32_t bg) {
    if (!text) return false;
    std::lock_guard lk(S().mu);
    WindowRec* w = SurfaceL(canvas);
    if (!w) return false;
    // y is the bottom of the text's cell, so y = 0 lands on the window's last row and y = height -
    // kCellH on row 0.
    int row = RoundDiv(w->height - y - kCellH, kCellH);
    int c = RoundDiv(x, kCellW);
    if (row < 0 || row >= w->srows) return true;
    for (char32_t ch : FromUtf8(text)) {
        if (c >= w->scols) break;
        // Characters left of the surface are skipped but still counted, so the text is cut there,
        // not shifted.
        if (c >= 0) w->surface[static_cast<std::size_t>(row) * w->scols + c] = Cell{ch, ColourOf(fg, false), ColourOf(bg, true), 0};
        ++c;
    }
    ChangedL();
    return true;
}

bool GetFontMetrics(Canvas canvas, std::int32_t size, FontMetrics* m) {
    if (!m || size < static_cast<std::int32_t>(sizeof(FontMetrics))) {
        if (!m) return false;
    }
    FontMetrics f{};
    bool pixels = false;
    {
        std::lock_guard lk(S().mu);
        if (canvas && !FindL(Window{canvas.value})) return false;
        // A pixel display measures with its own font; the cell displays with the cell.
        pixels = S().pixelScreen;
        if (pixels) f = S().pixelFont;
    }
    if (!pixels) {
        std::strncpy(f.face, "System Cell", sizeof f.face - 1);
        f.maxBaselineExtent = kCellH;
        f.averageCharWidth = kCellW;
        f.maxCharIncrement = kCellW;
        f.internalLeading = 0;
        f.externalLeading = 0;
        f.maxAscender = 12;
        f.maxDescender = 4;
        f.emHeight = kCellH;
    }
    // A short buffer gets only the leading bytes and the answer false; a size of zero or less
    // copies nothing.
    std::size_t n = std::min<std::size_t>(sizeof f, size > 0 ? static_cast<std::size_t>(size) : 0);
    std::memcpy(m, &f, n);
    return n == sizeof f;
}

std::int32_t SystemValue(std::int32_t index) {
    std::lock_guard lk(S().mu);
    switch (index) {
    case sysvalue::ScreenWidth: return S().screenW;
    case sysvalue::ScreenHeight: return S().screenH;
    case sysvalue::BorderWidth:
    case sysvalue::DialogFrameWidth:
    case sysvalue::SizeBorderWidth: return kCellW;
    case sysvalue::BorderHeight:
    case sysvalue::DialogFrameHeight:
    case sysvalue::SizeBorderHeight:
    case sysvalue::TitleBarHeight:
    case sysvalue::MenuHeight: return kCellH;
    case sysvalue::IconWidth: return 4 * kCellW;
    case sysvalue::IconHeight: return 2 * kCellH;
    case sysvalue::CharWidth: return kCellW;
    case sysvalue::CharHeight: return kCellH;
    default: return 0;
    }
}

Bitmap StockBitmap(std::uint32_t id) {
    switch (id) {
    case stockbitmap::SystemMenu:
    case stockbitmap::Minimize:
    case stockbitmap::Maximize:
    case stockbitmap::Restore:
    case stockbitmap::CheckMark:
    // The handle is computed from the id alone, so asking twice gives the same one.
    case stockbitmap::ChildSystemMenu: return Bitmap{0x10000 + id};
    default: return {};
    }
}

bool Alarm(std::uint32_t style) {
    if (style > alarm::Error) return false;
    std::lock_guard lk(S().mu);
    // Recorded even without a display, so AlarmCount and AlarmAt can still report it.
    S().alarms.push_back(style);
    if (S().display) S().display->Bell();
    return true;
}

std::uint32_t AlarmCount() {
    std::lock_guard lk(S().mu);
    return static_cast<std::uint32_t>(S().alarms.size());
}

std::uint32_t AlarmAt(std::uint32_t index) {
    std::lock_guard lk(S().mu);
    // 0 is also a style Alarm accepts, so compare the index with AlarmCount to tell a missing
    // entry.
    return index < S().alarms.size() ? S().alarms[index] : 0u;
}

TaskEntry AddTask(const TaskInfo* entry) {
    if (!entry) return {};
    std::lock_guard lk(S().mu);
    // An entry may name no window, but a window it does name must exist.
    if (entry->window && !FindL(entry->window)) return {};
    SwitchEntry e;
    e.h = TaskEntry{S().nextTask++};
    e.c = *entry;
    // Ends the stored title even if the caller's array is full.
    e.c.title[sizeof e.c.title - 1] = 0;
    S().switches.push_back(e);
    return e.h;
}

std::uint32_t TaskList(TaskInfo* out, std::uint32_t max) {
    std::lock_guard lk(S().mu);
    std::uint32_t n = 0;
    for (auto& e : S().switches) {
        // Counting goes on past max, so a call with a null out tells how much room is needed.
        if (out && n < max) out[n] = e.c;
        ++n;
    }
    return n;
}

}  // namespace gx
