// Classes and windows: creation, destruction, visibility, position, text, relations, focus
// and activation, and the default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

void AddClassL(const char* name, WNDPROC proc, Kind kind, std::uint32_t style = 0) {
    auto c = std::make_unique<Class>();
    c->name = name;
    c->proc = proc;
    c->kind = kind;
    c->style = style;
    S().classes[name] = std::move(c);
}

Window* NewWindowL(Class* cls, HWND parent) {
    auto w = std::make_unique<Window>();
    w->h = S().nextHwnd++;
    w->cls = cls;
    w->proc = cls ? cls->proc : nullptr;
    w->parent = parent;
    Window* raw = w.get();
    S().windows[raw->h] = std::move(w);
    if (Window* p = FindL(parent)) p->children.push_back(raw->h);
    return raw;
}

}  // namespace

void ResizeSurfaceL(Window* w) {
    if (!w->cls || w->cls->kind != Kind::User) return;
    int cols = std::max(0, (w->cx + kCellW / 2) / kCellW);
    int rows = std::max(0, (w->cy + kCellH / 2) / kCellH);
    if (cols == w->scols && rows == w->srows) return;
    std::vector<Cell> fresh(static_cast<std::size_t>(cols) * rows, Cell{U' ', col::Black, col::White, 0});
    for (int r = 0; r < std::min(rows, w->srows); ++r)
        for (int c = 0; c < std::min(cols, w->scols); ++c)
            fresh[static_cast<std::size_t>(r) * cols + c] = w->surface[static_cast<std::size_t>(r) * w->scols + c];
    w->surface = std::move(fresh);
    w->scols = cols;
    w->srows = rows;
}

namespace {

// The windows owned by h that are top-level (dialogs, message boxes).
std::vector<HWND> OwnedTopLevelsL(HWND h) {
    std::vector<HWND> out;
    if (Window* d = DesktopL())
        for (HWND c : d->children)
            if (Window* w = FindL(c); w && w->owner == h) out.push_back(c);
    return out;
}

void BringToTopL(HWND h, int depth = 0) {
    Window* w = FindL(h);
    if (!w || depth > 16) return;
    Window* p = FindL(w->parent);
    if (!p) return;
    auto& v = p->children;
    auto it = std::find(v.begin(), v.end(), h);
    if (it != v.end()) {
        v.erase(it);
        v.push_back(h);
    }
    // Owned windows stay above their owner.
    if (w->parent == HWND_DESKTOP)
        for (HWND o : OwnedTopLevelsL(h)) BringToTopL(o, depth + 1);
}

}  // namespace

void RegisterBuiltinClassesL() {
    if (!S().classes.count(wc::Frame)) {
        AddClassL(wc::Frame, FrameProc, Kind::Frame);
        AddClassL(wc::Button, ButtonProc, Kind::Button);
        AddClassL(wc::Static, StaticProc, Kind::Static);
        AddClassL(wc::ComboBox, ComboProc, Kind::ComboBox);
        AddClassL(wc::Menu, MenuProc, Kind::Menu);
        AddClassL("#desktop", nullptr, Kind::Desktop);
    }
    if (!FindL(HWND_DESKTOP)) {
        auto w = std::make_unique<Window>();
        w->h = HWND_DESKTOP;
        w->cls = S().classes["#desktop"].get();
        w->style = ws::Visible;
        w->cx = S().screenW;
        w->cy = S().screenH;
        S().windows[HWND_DESKTOP] = std::move(w);
    }
}

HWND FocusTargetL(Window* f) {
    if (!f) return 0;
    if (f->frame) {
        HWND last = f->frame->lastFocus;
        Window* lw = FindL(last);
        if (lw && IsDescendantL(last, f->h) && VisibleL(lw) && EnabledL(lw)) return last;
        if (f->frame->dialog) {
            if (HWND t = FirstTabStopL(f)) return t;
        }
        if (Window* c = FindL(WindowFromIDL(f->h, fid::Client))) return c->h;
    }
    return f->h;
}

HWND WindowFromIDL(HWND parent, std::uint32_t id) {
    Window* p = FindL(parent);
    if (!p) return 0;
    for (HWND c : p->children)
        if (Window* w = FindL(c); w && w->id == id) return c;
    return 0;
}

void SetFocusImpl(HWND h) {
    HWND old = 0, oldActive = 0, newActive = 0;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        Window* w = FindL(h);
        if (h && !w) return;
        old = FindL(s.focus) ? s.focus : 0;
        HWND top = h ? TopLevelL(h) : 0;
        if (top && top != s.active) {
            oldActive = FindL(s.active) ? s.active : 0;
            s.active = top;
            newActive = top;
            BringToTopL(top);
        }
        if (old == h && !newActive) return;
        s.focus = h;
        if (Window* t = FindL(top); t && t->frame && h != top) t->frame->lastFocus = h;
        ChangedL();
    }
    if (newActive) {
        if (oldActive) SendMsg(oldActive, msg::Activate, 0, newActive);
        SendMsg(newActive, msg::Activate, 1, oldActive);
    }
    if (old != h) {
        if (old) SendMsg(old, msg::SetFocus, h, 0);
        if (h) SendMsg(h, msg::SetFocus, old, 1);
    }
}

bool ActivateFrame(HWND frame) {
    HWND target = 0;
    {
        std::lock_guard lk(S().mu);
        Window* f = FindL(frame);
        if (!f || f->parent != HWND_DESKTOP) return false;
        if (!(f->style & ws::Visible)) return false;
        BringToTopL(frame);
        ChangedL();
        if (S().active == frame && S().focus && IsDescendantL(S().focus, frame)) return true;
        target = FocusTargetL(f);
    }
    SetFocusImpl(target);
    return true;
}

// Activates the topmost visible, enabled top-level window other than `except`.
void ActivateNextL(HWND except, HWND& pick) {
    pick = 0;
    Window* d = DesktopL();
    if (!d) return;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        Window* w = FindL(*it);
        if (!w || *it == except || !(w->style & ws::Visible) || (w->style & ws::Disabled)) continue;
        pick = *it;
        return;
    }
}

}  // namespace detail

using namespace detail;

bool RegisterClass(HAB, const char* className, WNDPROC proc, std::uint32_t classStyle, std::uint32_t) {
    if (!className || !*className || !proc || className[0] == '#') return false;
    std::lock_guard lk(S().mu);
    if (!DesktopL()) RegisterBuiltinClassesL();
    auto& c = S().classes[className];
    if (!c) c = std::make_unique<Class>();
    c->name = className;
    c->proc = proc;
    c->style = classStyle;
    c->kind = Kind::User;
    return true;
}

HWND CreateWindow(HWND parent, const char* className, const char* text, std::uint32_t style,
                  std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, HWND owner,
                  HWND insertBehind, std::uint32_t id, void* ctlData, void* presParams) {
    HWND h = 0;
    CREATESTRUCT cs{};
    Kind kind = Kind::User;
    {
        std::lock_guard lk(S().mu);
        Queue* q = CurrentQueueL();
        if (!q || !className) return 0;
        if (!parent) parent = HWND_DESKTOP;
        if (!FindL(parent)) return 0;
        auto it = S().classes.find(className);
        if (it == S().classes.end() || it->second->kind == Kind::Desktop) return 0;
        Window* w = NewWindowL(it->second.get(), parent);
        kind = it->second->kind;
        w->queue = q;
        w->owner = FindL(owner) ? owner : 0;
        w->id = id;
        w->style = style;
        w->text = text ? text : "";
        w->x = x;
        w->y = y;
        w->cx = std::max(0, cx);
        w->cy = std::max(0, cy);
        if (kind == Kind::Menu) w->menu = std::make_unique<MenuState>();
        if (kind == Kind::ComboBox) w->combo = std::make_unique<ComboState>();
        if (kind == Kind::Frame) w->frame = std::make_unique<FrameState>();
        if (kind == Kind::Button && (style & 0xF) == bs::PushButton) {
            // nothing extra
        }
        if (insertBehind == HWND_BOTTOM) {
            auto& v = FindL(parent)->children;
            v.erase(std::find(v.begin(), v.end(), w->h));
            v.insert(v.begin(), w->h);
        }
        ResizeSurfaceL(w);
        w->invalid = true;
        h = w->h;
        cs = CREATESTRUCT{presParams, ctlData, id, insertBehind, w->owner, w->cy, w->cx, w->y, w->x,
                          style, nullptr, nullptr, parent};
        cs.pszText = text;
        cs.pszClass = className;
    }
    if (SendMsg(h, msg::Create, MpFromPtr(ctlData), MpFromPtr(&cs)) != 0) {
        DestroyWindow(h);
        return 0;
    }
    if (kind == Kind::User) SendMsg(h, msg::Size, 0, MpFrom2Short(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)));
    std::lock_guard lk(S().mu);
    if (!FindL(h)) return 0;
    ChangedL();
    return h;
}

bool DestroyWindow(HWND hwnd) {
    if (hwnd == HWND_DESKTOP) return false;
    {
        std::unique_lock lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w) return false;
        if (w->queue && w->queue != CurrentQueueL()) {
            lk.unlock();
            return RunOnOwner(hwnd, [hwnd] { return static_cast<MRESULT>(DestroyWindow(hwnd)); }) != 0;
        }
    }
    std::vector<HWND> owned, children;
    {
        std::lock_guard lk(S().mu);
        owned = OwnedTopLevelsL(hwnd);
    }
    for (HWND o : owned) DestroyWindow(o);
    SendMsg(hwnd, msg::Destroy, 0, 0);
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w) return true;
        children = w->children;
    }
    for (HWND c : children) DestroyWindow(c);
    HWND pick = 0;
    bool wasActive = false;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        Window* w = FindL(hwnd);
        if (!w) return true;
        w->destroying = true;
        if (Window* p = FindL(w->parent)) {
            auto& v = p->children;
            v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
        }
        if (s.focus == hwnd || (s.focus && !FindL(s.focus))) s.focus = 0;
        if (s.active == hwnd) {
            s.active = 0;
            wasActive = true;
        }
        if (s.capture == hwnd) s.capture = 0;
        if (s.menuTrack == hwnd) s.menuTrack = 0;
        if (s.comboOpen == hwnd) s.comboOpen = 0;
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                       s.timers.end());
        s.switches.erase(std::remove_if(s.switches.begin(), s.switches.end(),
                                        [&](const SwitchEntry& e) { return e.c.hwnd == hwnd; }),
                         s.switches.end());
        for (auto& [h, o] : s.windows)
            if (o->owner == hwnd) o->owner = 0;
        s.windows.erase(hwnd);
        if (wasActive) {
            ActivateNextL(hwnd, pick);
        }
        ChangedL();
    }
    if (pick) ActivateFrame(pick);
    return true;
}

bool IsWindow(HAB, HWND hwnd) {
    std::lock_guard lk(S().mu);
    return FindL(hwnd) != nullptr;
}

bool ShowWindow(HWND hwnd, bool show) {
    HWND pick = 0;
    bool changed = false;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w || hwnd == HWND_DESKTOP) return false;
        bool was = (w->style & ws::Visible) != 0;
        if (was == show) return true;
        changed = true;
        if (show) {
            w->style |= ws::Visible;
            w->invalid = true;
            for (auto& [h, o] : S().windows)
                if (IsDescendantL(h, hwnd)) o->invalid = true;
        } else {
            w->style &= ~ws::Visible;
            if (S().focus && IsDescendantL(S().focus, hwnd)) {
                if (w->parent == HWND_DESKTOP)
                    S().focus = 0;
                else if (Window* top = FindL(TopLevelL(hwnd)))
                    S().focus = top->h;
            }
            if (S().comboOpen && IsDescendantL(S().comboOpen, hwnd)) CloseComboL();
            if (S().menuTrack && IsDescendantL(S().menuTrack, hwnd)) CloseMenuL();
            if (S().active == hwnd) {
                S().active = 0;
                ActivateNextL(hwnd, pick);
            }
        }
        if (w->queue) w->queue->cv.notify_all();
        ChangedL();
    }
    if (changed) SendMsg(hwnd, msg::Show, show ? 1 : 0, 0);
    if (pick) ActivateFrame(pick);
    return true;
}

bool IsWindowVisible(HWND hwnd) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    return w && VisibleL(w);
}

bool EnableWindow(HWND hwnd, bool enable) {
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w || hwnd == HWND_DESKTOP) return false;
        bool was = !(w->style & ws::Disabled);
        if (was == enable) return true;
        if (enable)
            w->style &= ~ws::Disabled;
        else
            w->style |= ws::Disabled;
        ChangedL();
    }
    SendMsg(hwnd, msg::Enable, enable ? 1 : 0, 0);
    return true;
}

bool IsWindowEnabled(HWND hwnd) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    return w && !(w->style & ws::Disabled);
}

bool SetWindowPos(HWND hwnd, HWND insertBehind, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, std::uint32_t fl) {
    std::int32_t oldCx = 0, oldCy = 0;
    bool sized = false, isFrame = false;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w || hwnd == HWND_DESKTOP) return false;
        oldCx = w->cx;
        oldCy = w->cy;
        if (w->frame && (fl & (swp::Maximize | swp::Restore | swp::Minimize))) {
            FrameState& f = *w->frame;
            if (fl & swp::Maximize) {
                if (!f.maximized) f.restore = SWP{0, w->cy, w->cx, w->y, w->x, 0, hwnd};
                f.maximized = true;
                f.minimized = false;
                w->x = 0;
                w->y = 0;
                w->cx = S().screenW;
                w->cy = S().screenH;
            } else if (fl & swp::Restore) {
                if (f.maximized) {
                    w->x = f.restore.x;
                    w->y = f.restore.y;
                    w->cx = f.restore.cx;
                    w->cy = f.restore.cy;
                }
                f.maximized = false;
                f.minimized = false;
                w->style |= ws::Visible;
            } else if (fl & swp::Minimize) {
                f.minimized = true;
                w->style &= ~ws::Visible;
                if (S().active == hwnd) S().active = 0;
                if (S().focus && IsDescendantL(S().focus, hwnd)) S().focus = 0;
            }
        }
        if (fl & swp::Move) {
            w->x = x;
            w->y = y;
        }
        if (fl & swp::Size) {
            w->cx = std::max(0, cx);
            w->cy = std::max(0, cy);
        }
        sized = w->cx != oldCx || w->cy != oldCy;
        isFrame = w->frame != nullptr;
        if (sized) {
            ResizeSurfaceL(w);
            if (w->cls && (w->cls->style & cs::SizeRedraw)) w->invalid = true;
            w->invalid = true;
            if (isFrame) LayoutFrameL(w);
        }
        if (fl & swp::ZOrder) {
            Window* p = FindL(w->parent);
            if (p) {
                auto& v = p->children;
                v.erase(std::find(v.begin(), v.end(), hwnd));
                if (insertBehind == HWND_BOTTOM)
                    v.insert(v.begin(), hwnd);
                else if (insertBehind == HWND_TOP || !FindL(insertBehind))
                    v.push_back(hwnd);
                else {
                    auto it = std::find(v.begin(), v.end(), insertBehind);
                    v.insert(it, hwnd);
                }
            }
        }
        ChangedL();
    }
    if (sized) {
        SendMsg(hwnd, msg::Size, MpFrom2Short(static_cast<std::uint16_t>(oldCx), static_cast<std::uint16_t>(oldCy)),
                MpFrom2Short(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)));
    }
    if (fl & swp::Hide) ShowWindow(hwnd, false);
    if (fl & (swp::Show | swp::Restore)) ShowWindow(hwnd, true);
    if (fl & (swp::Activate | swp::Restore)) {
        HWND top;
        {
            std::lock_guard lk(S().mu);
            top = TopLevelL(hwnd);
        }
        ActivateFrame(top);
    }
    if (fl & swp::Deactivate) {
        std::lock_guard lk(S().mu);
        if (S().active == hwnd) {
            S().active = 0;
            ChangedL();
        }
    }
    return true;
}

bool QueryWindowPos(HWND hwnd, SWP* p) {
    if (!p) return false;
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return false;
    std::uint32_t fl = 0;
    if (w->frame && w->frame->maximized) fl |= swp::Maximize;
    if (w->frame && w->frame->minimized) fl |= swp::Minimize;
    *p = SWP{fl, w->cy, w->cx, w->y, w->x, 0, hwnd};
    return true;
}

bool QueryWindowRect(HWND hwnd, RECT* r) {
    if (!r) return false;
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return false;
    *r = RECT{0, 0, w->cx, w->cy};
    return true;
}

bool MapWindowPoints(HWND from, HWND to, POINT* pts, std::int32_t count) {
    if (!pts || count < 0) return false;
    std::lock_guard lk(S().mu);
    auto origin = [](HWND h, bool& ok) {
        POINT o{0, 0};
        ok = true;
        for (Window* w = FindL(h); w && w->h != HWND_DESKTOP; w = FindL(w->parent)) {
            o.x += w->x;
            o.y += w->y;
        }
        if (h != HWND_DESKTOP && !FindL(h)) ok = false;
        return o;
    };
    bool ok1, ok2;
    POINT a = origin(from, ok1), b = origin(to, ok2);
    if (!ok1 || !ok2) return false;
    for (int i = 0; i < count; ++i) {
        pts[i].x += a.x - b.x;
        pts[i].y += a.y - b.y;
    }
    return true;
}

bool SetWindowText(HWND hwnd, const char* text) {
    std::string t = text ? text : "";
    WNDPARAMS wp{wpm::Text, static_cast<std::uint32_t>(t.size()), t.data()};
    {
        std::lock_guard lk(S().mu);
        if (!FindL(hwnd)) return false;
    }
    return SendMsg(hwnd, msg::SetWindowParams, MpFromPtr(&wp), 0) != 0;
}

std::int32_t QueryWindowText(HWND hwnd, std::int32_t size, char* buffer) {
    std::lock_guard lk(S().mu);
    if (buffer && size > 0) buffer[0] = 0;
    Window* w = FindL(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    std::string t = w->text;
    if (w->combo && w->combo->sel >= 0 && w->combo->sel < static_cast<int>(w->combo->items.size()))
        t = w->combo->items[w->combo->sel];
    std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<std::int32_t>(n);
}

std::int32_t QueryWindowTextLength(HWND hwnd) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return 0;
    if (w->combo && w->combo->sel >= 0 && w->combo->sel < static_cast<int>(w->combo->items.size()))
        return static_cast<std::int32_t>(w->combo->items[w->combo->sel].size());
    return static_cast<std::int32_t>(w->text.size());
}

HWND WindowFromID(HWND parent, std::uint32_t id) {
    std::lock_guard lk(S().mu);
    return WindowFromIDL(parent, id);
}

std::uint32_t QueryWindowId(HWND hwnd) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    return w ? w->id : 0;
}

HWND QueryWindow(HWND hwnd, std::uint32_t cmd) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return 0;
    Window* p = FindL(w->parent);
    switch (cmd) {
    case qw::Parent: return w->parent;
    case qw::Owner: return w->owner;
    case qw::FrameOwner: {
        if (w->owner) return w->owner;
        return p && p->frame ? p->h : 0;
    }
    case qw::Top: return w->children.empty() ? 0 : w->children.back();
    case qw::Bottom: return w->children.empty() ? 0 : w->children.front();
    case qw::Next:
    case qw::Prev: {
        if (!p) return 0;
        auto& v = p->children;
        auto it = std::find(v.begin(), v.end(), hwnd);
        if (it == v.end()) return 0;
        if (cmd == qw::Next) return it == v.begin() ? 0 : *(it - 1);
        return it + 1 == v.end() ? 0 : *(it + 1);
    }
    default: return 0;
    }
}

bool SetParent(HWND hwnd, HWND parent, bool) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!parent) parent = HWND_DESKTOP;
    Window* np = FindL(parent);
    if (!w || !np || hwnd == HWND_DESKTOP || IsDescendantL(parent, hwnd)) return false;
    if (Window* op = FindL(w->parent)) {
        auto& v = op->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
    w->parent = parent;
    np->children.push_back(hwnd);
    if (np->frame) LayoutFrameL(np);
    ChangedL();
    return true;
}

bool SetOwner(HWND hwnd, HWND owner) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w || (owner && !FindL(owner))) return false;
    w->owner = owner;
    return true;
}

bool IsChild(HWND hwnd, HWND parent) {
    std::lock_guard lk(S().mu);
    return IsDescendantL(hwnd, parent);
}

std::uintptr_t QueryWindowULong(HWND hwnd, std::int32_t index) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return 0;
    switch (index) {
    case qwl::User: return w->user;
    case qwl::Style: return w->style;
    case qwl::Id: return w->id;
    default: return 0;
    }
}

bool SetWindowULong(HWND hwnd, std::int32_t index, std::uintptr_t value) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return false;
    switch (index) {
    case qwl::User: w->user = value; return true;
    case qwl::Style: w->style = static_cast<std::uint32_t>(value); ChangedL(); return true;
    case qwl::Id: {
        w->id = static_cast<std::uint32_t>(value);
        if (Window* p = FindL(w->parent); p && p->frame) LayoutFrameL(p);
        ChangedL();
        return true;
    }
    default: return false;
    }
}

bool SetWindowBits(HWND hwnd, std::int32_t index, std::uint32_t bits, std::uint32_t mask) {
    if (index != qwl::Style) return false;
    std::lock_guard lk(S().mu);
    Window* w = FindL(hwnd);
    if (!w) return false;
    w->style = (w->style & ~mask) | (bits & mask);
    ChangedL();
    return true;
}

std::int32_t QueryClassName(HWND hwnd, std::int32_t size, char* buffer) {
    std::lock_guard lk(S().mu);
    if (buffer && size > 0) buffer[0] = 0;
    Window* w = FindL(hwnd);
    if (!w || !w->cls || !buffer || size <= 0) return 0;
    std::size_t n = std::min<std::size_t>(w->cls->name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<std::int32_t>(n);
}

bool SetFocus(HWND, HWND hwnd) {
    {
        std::lock_guard lk(S().mu);
        if (hwnd == HWND_DESKTOP) hwnd = 0;
        if (hwnd && !FindL(hwnd)) return false;
    }
    SetFocusImpl(hwnd);
    return true;
}

HWND QueryFocus(HWND) {
    std::lock_guard lk(S().mu);
    return FindL(S().focus) ? S().focus : 0;
}

bool SetActiveWindow(HWND, HWND frame) {
    HWND top;
    {
        std::lock_guard lk(S().mu);
        top = TopLevelL(frame);
    }
    return ActivateFrame(top);
}

HWND QueryActiveWindow(HWND) {
    std::lock_guard lk(S().mu);
    return FindL(S().active) ? S().active : 0;
}

MRESULT DefWindowProc(HWND hwnd, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case msg::SetWindowParams: {
        auto* wp = PtrFromMp<WNDPARAMS>(mp1);
        if (!wp || !(wp->fsStatus & wpm::Text)) return 0;
        std::lock_guard lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w) return 0;
        w->text.assign(wp->pszText ? wp->pszText : "", wp->pszText ? wp->cchText : 0);
        w->invalid = true;
        ChangedL();
        return 1;
    }
    case msg::QueryWindowParams: {
        auto* wp = PtrFromMp<WNDPARAMS>(mp1);
        if (!wp) return 0;
        std::lock_guard lk(S().mu);
        Window* w = FindL(hwnd);
        if (!w) return 0;
        if (wp->fsStatus & wpm::CchText) wp->cchText = static_cast<std::uint32_t>(w->text.size());
        if ((wp->fsStatus & wpm::Text) && wp->pszText && wp->cchText > 0) {
            std::size_t n = std::min<std::size_t>(w->text.size(), wp->cchText - 1);
            std::memcpy(wp->pszText, w->text.data(), n);
            wp->pszText[n] = 0;
            wp->cchText = static_cast<std::uint32_t>(n);
        }
        return 1;
    }
    case msg::Char: {
        HWND owner;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(hwnd);
            if (!w) return 0;
            owner = w->owner;
            if (!owner && w->parent != HWND_DESKTOP) {
                // A client passes keys to its frame.
                if (Window* p = FindL(w->parent); p && p->frame) owner = p->h;
            }
        }
        return owner ? SendMsg(owner, msg::Char, mp1, mp2) : 0;
    }
    case msg::Help: {
        HWND owner;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(hwnd);
            if (!w) return 0;
            owner = w->owner ? w->owner : (w->parent != HWND_DESKTOP ? w->parent : 0);
        }
        return owner ? SendMsg(owner, msg::Help, mp1, mp2) : 0;
    }
    case msg::Command:
    case msg::Control: {
        // Commands and notifications not handled by a child go up to its owner's handling
        // only when sent there explicitly; by default they end here.
        return 0;
    }
    case msg::Button1Down: {
        HWND top = 0, focus = 0;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(hwnd);
            if (!w) return 0;
            top = TopLevelL(hwnd);
            if (w->cls && (w->cls->kind == Kind::User || w->cls->kind == Kind::Button ||
                           w->cls->kind == Kind::ComboBox) && EnabledL(w))
                focus = hwnd;
        }
        if (focus)
            SetFocusImpl(focus);
        else if (top)
            ActivateFrame(top);
        return 1;
    }
    case msg::Close:
        PostMsg(hwnd, msg::Quit, 0, 0);
        return 0;
    case msg::Paint: {
        RECT r;
        HPS ps = BeginPaint(hwnd, 0, &r);
        EndPaint(ps);
        return 0;
    }
    default: return 0;
    }
}

}  // namespace gx
