// Painting, system values, stock bitmaps, alarms and the task list.
#include <algorithm>
#include <cstring>

#include "platform/window/display/display.h"
#include "platform/window/internal.h"

namespace gx {
namespace detail {
namespace {

std::uint8_t ColourOf(std::int32_t c, bool background) {
    switch (c) {
    case clr::WindowBackground:
    case clr::DialogBackground: return col::White;
    case clr::WindowText: return col::Black;
    default: break;
    }
    if (c >= 0 && c <= 15) return static_cast<std::uint8_t>(c);
    return background ? col::White : col::Black;
}

Window* SurfaceL(HPS hps) {
    Window* w = FindL(static_cast<HWND>(hps));
    if (!w || !w->cls || w->cls->kind != Kind::User) return nullptr;
    return w;
}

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

bool InvalidateRect(HWND hwnd, const RECT*, bool includeChildren) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return false;
    w->invalid = true;
    if (includeChildren)
        for (auto& [h, o] : S().windows)
            if (IsDescendantL(h, hwnd)) o->invalid = true;
    if (w->queue) w->queue->cv.notify_all();
    ChangedL();
    return true;
}

bool UpdateWindow(HWND hwnd) {
    bool due;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w) return false;
        due = w->invalid && w->cls && w->cls->kind == Kind::User;
        if (due) w->invalid = false;
    }
    if (due) SendMsg(hwnd, msg::Paint, 0, 0);
    return true;
}

HPS BeginPaint(HWND hwnd, HPS, RECT* prcl) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return 0;
    w->invalid = false;
    if (prcl) *prcl = RECT{0, 0, w->cx, w->cy};
    return static_cast<HPS>(hwnd);
}

bool EndPaint(HPS hps) {
    std::lock_guard lk(S().mu);
    if (!FindL(static_cast<HWND>(hps))) return false;
    ChangedL();
    return true;
}

HPS GetPS(HWND hwnd) {
    std::lock_guard lk(S().mu);
    return FindL(hwnd) ? static_cast<HPS>(hwnd) : 0;
}

bool ReleasePS(HPS hps) {
    std::lock_guard lk(S().mu);
    if (!FindL(static_cast<HWND>(hps))) return false;
    ChangedL();
    return true;
}

bool FillRect(HPS hps, const RECT* r, std::int32_t colour) {
    std::lock_guard lk(S().mu);
    Window* w = SurfaceL(hps);
    if (!w) return FindL(static_cast<HWND>(hps)) != nullptr;
    RECT all{0, 0, w->cx, w->cy};
    if (!r) r = &all;
    int c0 = std::max(0, RoundDiv(r->xLeft, kCellW)), c1 = std::min(w->scols, RoundDiv(r->xRight, kCellW));
    int r0 = std::max(0, RoundDiv(w->cy - r->yTop, kCellH)), r1 = std::min(w->srows, RoundDiv(w->cy - r->yBottom, kCellH));
    Cell cell{U' ', col::Black, ColourOf(colour, true), 0};
    for (int y = r0; y < r1; ++y)
        for (int x = c0; x < c1; ++x) w->surface[static_cast<std::size_t>(y) * w->scols + x] = cell;
    ChangedL();
    return true;
}

bool DrawString(HPS hps, std::int32_t x, std::int32_t y, const char* text, std::int32_t fg, std::int32_t bg) {
    if (!text) return false;
    std::lock_guard lk(S().mu);
    Window* w = SurfaceL(hps);
    if (!w) return false;
    int row = RoundDiv(w->cy - y - kCellH, kCellH);
    int c = RoundDiv(x, kCellW);
    if (row < 0 || row >= w->srows) return true;
    for (char32_t ch : FromUtf8(text)) {
        if (c >= w->scols) break;
        if (c >= 0) w->surface[static_cast<std::size_t>(row) * w->scols + c] = Cell{ch, ColourOf(fg, false), ColourOf(bg, true), 0};
        ++c;
    }
    ChangedL();
    return true;
}

bool QueryFontMetrics(HPS hps, std::int32_t size, FONTMETRICS* m) {
    if (!m || size < static_cast<std::int32_t>(sizeof(FONTMETRICS))) {
        if (!m) return false;
    }
    {
        std::lock_guard lk(S().mu);
        if (hps && !FindL(static_cast<HWND>(hps))) return false;
    }
    FONTMETRICS f{};
    std::strncpy(f.szFacename, "System Cell", sizeof f.szFacename - 1);
    f.lMaxBaselineExt = kCellH;
    f.lAveCharWidth = kCellW;
    f.lMaxCharInc = kCellW;
    f.lInternalLeading = 0;
    f.lExternalLeading = 0;
    f.lMaxAscender = 12;
    f.lMaxDescender = 4;
    f.lEmHeight = kCellH;
    std::size_t n = std::min<std::size_t>(sizeof f, size > 0 ? static_cast<std::size_t>(size) : 0);
    std::memcpy(m, &f, n);
    return n == sizeof f;
}

std::int32_t QuerySysValue(HWND, std::int32_t index) {
    std::lock_guard lk(S().mu);
    switch (index) {
    case sv::CxScreen: return S().screenW;
    case sv::CyScreen: return S().screenH;
    case sv::CxBorder:
    case sv::CxDlgFrame:
    case sv::CxSizeBorder: return kCellW;
    case sv::CyBorder:
    case sv::CyDlgFrame:
    case sv::CySizeBorder:
    case sv::CyTitleBar:
    case sv::CyMenu: return kCellH;
    case sv::CxIcon: return 4 * kCellW;
    case sv::CyIcon: return 2 * kCellH;
    case sv::CxChar: return kCellW;
    case sv::CyChar: return kCellH;
    default: return 0;
    }
}

HBITMAP GetSysBitmap(HWND, std::uint32_t id) {
    switch (id) {
    case sbmp::SysMenu:
    case sbmp::Minimize:
    case sbmp::Maximize:
    case sbmp::Restore:
    case sbmp::CheckMark:
    case sbmp::ChildSysMenu: return 0x10000 + id;
    default: return 0;
    }
}

bool Alarm(HWND, std::uint32_t style) {
    if (style > wa::Error) return false;
    std::lock_guard lk(S().mu);
    S().alarms.push_back(style);
    if (S().display) S().display->Bell();
    return true;
}

std::uint32_t QueryAlarmCount() {
    std::lock_guard lk(S().mu);
    return static_cast<std::uint32_t>(S().alarms.size());
}

std::uint32_t QueryAlarm(std::uint32_t index) {
    std::lock_guard lk(S().mu);
    return index < S().alarms.size() ? S().alarms[index] : 0xFFFFFFFFu;
}

HSWITCH AddSwitchEntry(const SWCNTRL* entry) {
    if (!entry) return 0;
    std::lock_guard lk(S().mu);
    if (entry->hwnd && !FindL(entry->hwnd)) return 0;
    SwitchEntry e;
    e.h = S().nextSwitch++;
    e.c = *entry;
    e.c.szSwtitle[sizeof e.c.szSwtitle - 1] = 0;
    S().switches.push_back(e);
    return e.h;
}

bool RemoveSwitchEntry(HSWITCH entry) {
    std::lock_guard lk(S().mu);
    auto& v = S().switches;
    auto it = std::find_if(v.begin(), v.end(), [&](const SwitchEntry& e) { return e.h == entry; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

bool QuerySwitchEntry(HSWITCH entry, SWCNTRL* out) {
    if (!out) return false;
    std::lock_guard lk(S().mu);
    for (auto& e : S().switches)
        if (e.h == entry) {
            *out = e.c;
            return true;
        }
    return false;
}

HSWITCH QuerySwitchHandle(HWND hwnd) {
    std::lock_guard lk(S().mu);
    for (auto& e : S().switches)
        if (e.c.hwnd == hwnd) return e.h;
    return 0;
}

std::uint32_t QuerySwitchList(SWCNTRL* out, std::uint32_t max) {
    std::lock_guard lk(S().mu);
    std::uint32_t n = 0;
    for (auto& e : S().switches) {
        if (out && n < max) out[n] = e.c;
        ++n;
    }
    return n;
}

}  // namespace gx
