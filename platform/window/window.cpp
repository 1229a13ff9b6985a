// Classes and windows: creation, destruction, visibility, position, text, relations, focus
// and activation, and the default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

// Stores the class under its name, replacing an entry that is already there.
// RegisterBuiltinClassesL calls it only while the frame class is missing.
void AddClassL(const char* name, WindowProc proc, Kind kind, std::uint32_t style = 0) {
    auto c = std::make_unique<Class>();
    c->name = name;
    c->proc = proc;
    c->kind = kind;
    c->style = style;
    S().classes[name] = std::move(c);
}

// Handles come from a counter that only goes up here. The record is owned by S().windows through a
// unique_ptr, so the raw pointer stays good until the entry is erased, even when the map grows.
// The new window goes to the end of its parent's list, which is the top of the stacking order.
WindowRec* NewWindowL(Class* cls, Window parent) {
    auto w = std::make_unique<WindowRec>();
    w->h = Window{S().nextWindow++};
    w->cls = cls;
    w->proc = cls ? cls->proc : nullptr;
    w->parent = parent;
    WindowRec* raw = w.get();
    S().windows[raw->h] = std::move(w);
    if (WindowRec* p = FindL(parent)) p->children.push_back(raw->h);
    return raw;
}

}  // namespace

// Only windows of kind User have a surface. Pixel sizes are rounded to the nearest cell: with
// kCellW 8, a width of 20 gives 3 columns and 19 gives 2.
void ResizeSurfaceL(WindowRec* w) {
    if (!w->cls || w->cls->kind != Kind::User) return;
    int cols = std::max(0, (w->width + kCellW / 2) / kCellW);
    int rows = std::max(0, (w->height + kCellH / 2) / kCellH);
    if (cols == w->scols && rows == w->srows) return;
    std::vector<Cell> fresh(static_cast<std::size_t>(cols) * rows, Cell{U' ', col::Black, col::White, 0});
    // Keeps the top-left part that both sizes share; the remaining cells stay blank. The two
    // buffers have different row lengths, so the old one is indexed with scols and the new one
    // with cols.
    for (int r = 0; r < std::min(rows, w->srows); ++r)
        for (int c = 0; c < std::min(cols, w->scols); ++c)
            fresh[static_cast<std::size_t>(r) * cols + c] = w->surface[static_cast<std::size_t>(r) * w->scols + c];
    w->surface = std::move(fresh);
    w->scols = cols;
    w->srows = rows;
}

namespace {

// The windows owned by h that are top-level (dialogs, message boxes).
std::vector<Window> OwnedTopLevelsL(Window h) {
    std::vector<Window> out;
    if (WindowRec* d = DesktopL())
        for (Window c : d->children)
            if (WindowRec* w = FindL(c); w && w->owner == h) out.push_back(c);
    return out;
}

// Moves the window to the end of its parent's list, then does the same for the top-level windows
// it owns, so they land above it. The depth limit ends the recursion if owners form a loop.
void BringToTopL(Window h, int depth = 0) {
    WindowRec* w = FindL(h);
    if (!w || depth > 16) return;
    WindowRec* p = FindL(w->parent);
    if (!p) return;
    auto& v = p->children;
    auto it = std::find(v.begin(), v.end(), h);
    if (it != v.end()) {
        v.erase(it);
        v.push_back(h);
    }
    // Owned windows stay above their owner.
    if (w->parent == kDesktop)
        for (Window o : OwnedTopLevelsL(h)) BringToTopL(o, depth + 1);
}

}  // namespace

// Can be called again without harm: the frame class stands for the whole set of classes, and the
// desktop window is tested separately. The classes have to come first, because the desktop record
// takes its class pointer from the table.
void RegisterBuiltinClassesL() {
    if (!S().classes.count(classname::Frame)) {
        AddClassL(classname::Frame, FrameProc, Kind::Frame);
        AddClassL(classname::Button, ButtonProc, Kind::Button);
        AddClassL(classname::Static, StaticProc, Kind::Static);
        AddClassL(classname::ComboBox, ComboProc, Kind::ComboBox);
        AddClassL(classname::Menu, MenuProc, Kind::Menu);
        AddClassL(classname::Entry, EntryProc, Kind::Entry);
        AddClassL("#desktop", nullptr, Kind::Desktop);
    }
    if (!FindL(kDesktop)) {
        // The desktop is built by hand rather than by NewWindowL because it needs the fixed handle
        // kDesktop; it has no parent, queue or procedure.
        auto w = std::make_unique<WindowRec>();
        w->h = kDesktop;
        w->cls = S().classes["#desktop"].get();
        w->style = style::Visible;
        w->width = S().screenW;
        w->height = S().screenH;
        S().windows[kDesktop] = std::move(w);
    }
}

// Picks where the focus goes when f is activated. A window that is not a frame takes it itself. A
// frame tries its remembered window, then the first tab stop if it is a dialog, then its client,
// and finally itself.
Window FocusTargetL(WindowRec* f) {
    if (!f) return {};
    if (f->frame) {
        Window last = f->frame->lastFocus;
        WindowRec* lw = FindL(last);
        // The remembered window may have been destroyed, moved elsewhere, hidden or disabled
        // since, so it is checked again before it is used.
        if (lw && IsDescendantL(last, f->h) && VisibleL(lw) && EnabledL(lw)) return last;
        if (f->frame->dialog) {
            if (Window t = FirstTabStopL(f)) return t;
        }
        if (WindowRec* c = FindL(WindowFromIDL(f->h, frameid::Client))) return c->h;
    }
    return f->h;
}

// Looks at direct children only, from the bottom of the stacking order, so of several children
// with the same id the lowest one is answered.
Window WindowFromIDL(Window parent, std::uint32_t id) {
    WindowRec* p = FindL(parent);
    if (!p) return {};
    for (Window c : p->children)
        if (WindowRec* w = FindL(c); w && w->id == id) return c;
    return {};
}

// Works in two steps: focus, activation and stacking change together under the lock, and the
// messages go out after it is released, so window procedures run without it. An empty h clears the
// focus and leaves the active window alone.
void SetFocusImpl(Window h) {
    Window old = {}, oldActive = {}, newActive = {};
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        WindowRec* w = FindL(h);
        if (h && !w) return;
        // A focus handle that no longer names a window counts as none, so no message is sent to
        // it.
        old = FindL(s.focus) ? s.focus : Window{};
        Window top = h ? TopLevelL(h) : Window{};
        if (top && top != s.active) {
            oldActive = FindL(s.active) ? s.active : Window{};
            s.active = top;
            newActive = top;
            BringToTopL(top);
        }
        // Setting the same focus again sends nothing, unless it also makes another top-level
        // window active; then only the Activate messages go out.
        if (old == h && !newActive) return;
        s.focus = h;
        // Remembered for FocusTargetL, which gives the focus back to this window at the next
        // activation. The frame itself is not recorded, so focus on the frame does not wipe out
        // the remembered child.
        if (WindowRec* t = FindL(top); t && t->frame && h != top) t->frame->lastFocus = h;
        ChangedL();
    }
    if (newActive) {
        // The loser hears first, with 0, and the winner next, with 1; each gets the other's
        // handle. The focus messages below keep the same order, with the flag in the second
        // parameter.
        if (oldActive) Send(oldActive, msg::Activate, 0, HandleParam(newActive));
        Send(newActive, msg::Activate, 1, HandleParam(oldActive));
    }
    if (old != h) {
        if (old) Send(old, msg::FocusChanged, HandleParam(h), 0);
        if (h) Send(h, msg::FocusChanged, HandleParam(old), 1);
    }
}

// Accepts only a visible child of the desktop. It raises the frame even if it is already active,
// but leaves the focus where it is if that is already inside the frame.
bool ActivateFrame(Window frame) {
    Window target{};
    {
        std::lock_guard lk(S().mu);
        WindowRec* f = FindL(frame);
        if (!f || f->parent != kDesktop) return false;
        if (!(f->style & style::Visible)) return false;
        BringToTopL(frame);
        ChangedL();
        if (S().active == frame && S().focus && IsDescendantL(S().focus, frame)) return true;
        target = FocusTargetL(f);
    }
    // SetFocusImpl takes the lock itself and sends messages, so the target is worked out above and
    // used only here. It also makes the frame active, as the top-level window of the target.
    SetFocusImpl(target);
    return true;
}

// Activates the topmost visible, enabled top-level window other than `except`.
void ActivateNextL(Window except, Window& pick) {
    // Only stores the choice in pick, and an empty pick means there is no candidate. The caller
    // passes it to ActivateFrame once the lock is released.
    pick = {};
    WindowRec* d = DesktopL();
    if (!d) return;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        WindowRec* w = FindL(*it);
        if (!w || *it == except || !(w->style & style::Visible) || (w->style & style::Disabled)) continue;
        pick = *it;
        return;
    }
}

}  // namespace detail

using namespace detail;

// Refuses names that begin with '#', which keeps a program from replacing "#desktop". The built-in
// classes are set up first if there is no desktop yet.
bool RegisterWindowClass(Anchor, const char* className, WindowProc proc, std::uint32_t classStyle, std::uint32_t) {
    if (!className || !*className || !proc || className[0] == '#') return false;
    std::lock_guard lk(S().mu);
    if (!DesktopL()) RegisterBuiltinClassesL();
    auto& c = S().classes[className];
    // An existing Class is changed in place, because windows hold pointers to it. Windows already
    // created keep the procedure they copied in NewWindowL; the new one applies to later windows.
    if (!c) c = std::make_unique<Class>();
    c->name = className;
    c->proc = proc;
    c->style = classStyle;
    c->kind = Kind::User;
    return true;
}

// Builds the record under the lock, then sends Create without it. The calling thread must have a
// message queue, which becomes the window's queue. An empty parent means the desktop, while an
// unknown parent or class gives an empty handle.
Window CreateWindow(Window parent, const char* className, const char* text, std::uint32_t style,
                  std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, Window owner,
                  Window behind, std::uint32_t id, void* controlData, void* presParams) {
    Window h{};
    CreateInfo cs{};
    Kind kind = Kind::User;
    {
        std::lock_guard lk(S().mu);
        QueueRec* q = CurrentQueueL();
        if (!q || !className) return {};
        if (!parent) parent = kDesktop;
        if (!FindL(parent)) return {};
        auto it = S().classes.find(className);
        if (it == S().classes.end() || it->second->kind == Kind::Desktop) return {};
        WindowRec* w = NewWindowL(it->second.get(), parent);
        kind = it->second->kind;
        w->queue = q;
        // An owner that does not exist is dropped without failing the call.
        w->owner = FindL(owner) ? owner : Window{};
        w->id = id;
        w->style = style;
        w->text = text ? text : "";
        w->x = x;
        w->y = y;
        w->width = std::max(0, cx);
        w->height = std::max(0, cy);
        if (kind == Kind::Menu) w->menu = std::make_unique<MenuState>();
        if (kind == Kind::ComboBox) w->combo = std::make_unique<ComboState>();
        if (kind == Kind::Frame) w->frame = std::make_unique<FrameState>();
        if (kind == Kind::Button && (style & 0xF) == buttonstyle::PushButton) {
            // nothing extra
        }
        // NewWindowL has put the window on top; kBottom moves it to the front of the list, the
        // lowest place. Other values of behind leave it on top.
        if (behind == kBottom) {
            auto& v = FindL(parent)->children;
            v.erase(std::find(v.begin(), v.end(), w->h));
            v.insert(v.begin(), w->h);
        }
        ResizeSurfaceL(w);
        w->invalid = true;
        h = w->h;
        cs = CreateInfo{parent, w->owner, behind, nullptr, nullptr, style, id, w->x, w->y, w->width,
                        w->height, controlData, presParams};
        cs.text = text;
        cs.className = className;
    }
    // cs lives on this stack frame, so its address is good only while the call runs. A reply other
    // than 0 rejects the creation, and the finished record is taken down again.
    if (Send(h, msg::Create, PointerParam(controlData), PointerParam(&cs)) != 0) {
        DestroyWindow(h);
        return {};
    }
    if (kind == Kind::User) Send(h, msg::Size, 0, MakeParam(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)));
    std::lock_guard lk(S().mu);
    // The procedure may have destroyed the window while handling Create or Size, so the handle is
    // looked up again before it is answered.
    if (!FindL(h)) return {};
    ChangedL();
    return h;
}

// Takes down owned top-level windows first, then sends Destroy while the children still exist,
// then destroys the children, and removes the record last. The lock is released around each
// message and each nested call, so the window is looked up again after them.
bool DestroyWindow(Window window) {
    if (window == kDesktop) return false;
    {
        std::unique_lock lk(S().mu);
        WindowRec* w = FindL(window);
        if (!w) return false;
        if (w->queue && w->queue != CurrentQueueL()) {
            // A window of another thread is destroyed on that thread. The lock has to go first,
            // since the call made there takes it too.
            lk.unlock();
            return RunOnOwner(window, [window] { return static_cast<Reply>(DestroyWindow(window)); }) != 0;
        }
    }
    std::vector<Window> owned, children;
    {
        std::lock_guard lk(S().mu);
        owned = OwnedTopLevelsL(window);
    }
    for (Window o : owned) DestroyWindow(o);
    Send(window, msg::Destroy, 0, 0);
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(window);
        // The Destroy handler may already have removed the window, which counts as success.
        if (!w) return true;
        children = w->children;
    }
    // Works on a copy, because each nested call erases its window from the parent's list.
    for (Window c : children) DestroyWindow(c);
    Window pick{};
    bool wasActive = false;
    {
        std::lock_guard lk(S().mu);
        State& s = S();
        WindowRec* w = FindL(window);
        if (!w) return true;
        w->destroying = true;
        if (WindowRec* p = FindL(w->parent)) {
            auto& v = p->children;
            v.erase(std::remove(v.begin(), v.end(), window), v.end());
        }
        // Besides this window, a focus handle that no longer names any window is cleared here.
        if (s.focus == window || (s.focus && !FindL(s.focus))) s.focus = {};
        if (s.active == window) {
            s.active = {};
            wasActive = true;
        }
        if (s.capture == window) s.capture = {};
        if (s.menuTrack == window) s.menuTrack = {};
        if (s.comboOpen == window) s.comboOpen = {};
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == window; }),
                       s.timers.end());
        s.switches.erase(std::remove_if(s.switches.begin(), s.switches.end(),
                                        [&](const SwitchEntry& e) { return e.c.window == window; }),
                         s.switches.end());
        // Windows that name this one as their owner live on without an owner, so that none keeps a
        // dead handle.
        for (auto& [h, o] : s.windows)
            if (o->owner == window) o->owner = {};
        // Frees the record; w must not be used below this line.
        s.windows.erase(window);
        if (wasActive) {
            ActivateNextL(window, pick);
        }
        ChangedL();
    }
    // The next window is chosen under the lock but activated after it, because ActivateFrame locks
    // and sends messages itself.
    if (pick) ActivateFrame(pick);
    return true;
}

bool IsWindow(Anchor, Window window) {
    std::lock_guard lk(S().mu);
    return FindL(window) != nullptr;
}

// Changes the Visible bit and sends Show only when the state really changes; asking for the
// present state is a success without a message. Hiding also moves focus, open popups and
// activation out of the hidden tree.
bool ShowWindow(Window window, bool show) {
    Window pick{};
    bool changed = false;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(window);
        if (!w || window == kDesktop) return false;
        bool was = (w->style & style::Visible) != 0;
        if (was == show) return true;
        changed = true;
        if (show) {
            w->style |= style::Visible;
            w->invalid = true;
            // The descendants become drawable again along with the window, so they are marked for
            // repainting too.
            for (auto& [h, o] : S().windows)
                if (IsDescendantL(h, window)) o->invalid = true;
        } else {
            w->style &= ~style::Visible;
            if (S().focus && IsDescendantL(S().focus, window)) {
                // Hiding a top-level window leaves no focus; hiding a child hands the focus to the
                // top-level window around it.
                if (w->parent == kDesktop)
                    S().focus = {};
                else if (WindowRec* top = FindL(TopLevelL(window)))
                    S().focus = top->h;
            }
            if (S().comboOpen && IsDescendantL(S().comboOpen, window)) CloseComboL();
            if (S().menuTrack && IsDescendantL(S().menuTrack, window)) CloseMenuL();
            if (S().active == window) {
                S().active = {};
                // The Visible bit is already cleared and the window is also passed as the
                // exception, so it cannot be picked again.
                ActivateNextL(window, pick);
            }
        }
        if (w->queue) w->queue->cv.notify_all();
        ChangedL();
    }
    if (changed) Send(window, msg::Show, show ? 1 : 0, 0);
    if (pick) ActivateFrame(pick);
    return true;
}

bool IsWindowVisible(Window window) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    return w && VisibleL(w);
}

// Sends Enable only on a real change. Nothing here moves the focus when the window gets disabled.
bool EnableWindow(Window window, bool enable) {
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(window);
        if (!w || window == kDesktop) return false;
        bool was = !(w->style & style::Disabled);
        if (was == enable) return true;
        if (enable)
            w->style &= ~style::Disabled;
        else
            w->style |= style::Disabled;
        ChangedL();
    }
    Send(window, msg::Enable, enable ? 1 : 0, 0);
    return true;
}

// Tests only the window's own Disabled bit; a disabled parent does not count.
bool IsWindowEnabled(Window window) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    return w && !(w->style & style::Disabled);
}

// Applies the flags in a fixed order: frame state, position, size and stacking under the lock,
// then messages, showing and activation without it. Move and Size come after the frame state, so
// coordinates given along with Maximize win over the full-screen ones.
bool PlaceWindow(Window window, Window behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, std::uint32_t fl) {
    std::int32_t oldCx = 0, oldCy = 0;
    bool sized = false, isFrame = false;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(window);
        if (!w || window == kDesktop) return false;
        oldCx = w->width;
        oldCy = w->height;
        if (w->frame && (fl & (place::Maximize | place::Restore | place::Minimize))) {
            FrameState& f = *w->frame;
            // Only one of the three is carried out: Maximize goes before Restore, and Restore
            // before Minimize.
            if (fl & place::Maximize) {
                // The old place is saved only on the first Maximize. A second one would otherwise
                // overwrite it with the full-screen rectangle, and Restore would have nothing to
                // go back to.
                if (!f.maximized) f.restore = Placement{window, w->x, w->y, w->width, w->height, {}, 0};
                f.maximized = true;
                f.minimized = false;
                w->x = 0;
                w->y = 0;
                w->width = S().screenW;
                w->height = S().screenH;
            } else if (fl & place::Restore) {
                // A frame that was only minimized kept its rectangle, so there is nothing to put
                // back.
                if (f.maximized) {
                    w->x = f.restore.x;
                    w->y = f.restore.y;
                    w->width = f.restore.width;
                    w->height = f.restore.height;
                    f.awayFromOwnPlace = false;
                    FitToScreenL(w);   // the screen may have shrunk while it filled it
                }
                f.maximized = false;
                f.minimized = false;
                w->style |= style::Visible;
            } else if (fl & place::Minimize) {
                // maximized is left as it is, so a frame minimized from full screen still has its
                // saved place for Restore. No other window is picked for activation here, unlike
                // in ShowWindow.
                f.minimized = true;
                w->style &= ~style::Visible;
                if (S().active == window) S().active = {};
                if (S().focus && IsDescendantL(S().focus, window)) S().focus = {};
            }
        }
        if (fl & place::Move) {
            w->x = x;
            w->y = y;
            if (w->frame) w->frame->awayFromOwnPlace = false;   // its own place from now
        }
        if (fl & place::Size) {
            w->width = std::max(0, cx);
            w->height = std::max(0, cy);
        }
        // Compared with the size at entry, so a change made by Maximize or Restore counts as well
        // as one made by Size.
        sized = w->width != oldCx || w->height != oldCy;
        isFrame = w->frame != nullptr;
        if (sized) {
            ResizeSurfaceL(w);
            if (w->cls && (w->cls->style & classstyle::SizeRedraw)) w->invalid = true;
            w->invalid = true;
            if (isFrame) LayoutFrameL(w);
        }
        if (fl & place::ZOrder) {
            WindowRec* p = FindL(w->parent);
            if (p) {
                auto& v = p->children;
                v.erase(std::find(v.begin(), v.end(), window));
                if (behind == kBottom)
                    v.insert(v.begin(), window);
                else if (behind == kTop || !FindL(behind))
                    v.push_back(window);
                else {
                    auto it = std::find(v.begin(), v.end(), behind);
                    // Inserting before behind puts the window directly beneath it, as the list
                    // runs bottom to top. With A, B, C and C placed behind B, the result is A, C,
                    // B. If behind is not a sibling, find answers the end and the window goes on
                    // top.
                    v.insert(it, window);
                }
            }
        }
        ChangedL();
    }
    if (sized) {
        Send(window, msg::Size, MakeParam(static_cast<std::uint16_t>(oldCx), static_cast<std::uint16_t>(oldCy)),
                MakeParam(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)));
    }
    if (fl & place::Hide) ShowWindow(window, false);
    if (fl & (place::Show | place::Restore)) ShowWindow(window, true);
    // Restore implies showing and activating, so a caller need not add those flags.
    if (fl & (place::Activate | place::Restore)) {
        Window top;
        {
            std::lock_guard lk(S().mu);
            top = TopLevelL(window);
        }
        // The window may be a child, but ActivateFrame accepts only top-level windows, so the one
        // around it is passed.
        ActivateFrame(top);
    }
    if (fl & place::Deactivate) {
        std::lock_guard lk(S().mu);
        if (S().active == window) {
            S().active = {};
            ChangedL();
        }
    }
    return true;
}

bool GetPlacement(Window window, Placement* p) {
    if (!p) return false;
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return false;
    std::uint32_t fl = 0;
    if (w->frame && w->frame->maximized) fl |= place::Maximize;
    // Both flags can be set at once, for a frame that was maximized and then minimized.
    if (w->frame && w->frame->minimized) fl |= place::Minimize;
    *p = Placement{window, w->x, w->y, w->width, w->height, {}, fl};
    return true;
}

bool GetBounds(Window window, Rect* r) {
    if (!r) return false;
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return false;
    *r = Rect{0, 0, w->width, w->height};
    return true;
}

// Sends ChangeText instead of writing the record, so the window's procedure can act on the new
// text; DefaultWindowProc does the storing. A null text counts as empty. The request points into
// t, which lives until the reply is back.
bool SetText(Window window, const char* text) {
    std::string t = text ? text : "";
    TextRequest wp{textrequest::Text, static_cast<std::uint32_t>(t.size()), t.data()};
    {
        std::lock_guard lk(S().mu);
        if (!FindL(window)) return false;
    }
    return Send(window, msg::ChangeText, PointerParam(&wp), 0) != 0;
}

// Reads the record directly, without a message. The result is the number of bytes copied, without
// the final zero: "Hello" with size 5 copies "Hell" and answers 4. A usable buffer is made empty
// even if the window does not exist.
std::int32_t GetText(Window window, std::int32_t size, char* buffer) {
    std::lock_guard lk(S().mu);
    if (buffer && size > 0) buffer[0] = 0;
    WindowRec* w = FindL(window);
    if (!w || !buffer || size <= 0) return 0;
    // For a combo box with a valid selection, the selected item replaces the window's own text.
    std::string t = w->text;
    if (w->combo && w->combo->sel >= 0 && w->combo->sel < static_cast<int>(w->combo->items.size()))
        t = w->combo->items[w->combo->sel];
    std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<std::int32_t>(n);
}

Window ChildById(Window parent, std::uint32_t id) {
    std::lock_guard lk(S().mu);
    return WindowFromIDL(parent, id);
}

std::uint32_t GetId(Window window) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    return w ? w->id : 0;
}

Window RelatedWindow(Window window, std::uint32_t cmd) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return {};
    WindowRec* p = FindL(w->parent);
    switch (cmd) {
    case relation::Parent: return w->parent;
    case relation::Owner: return w->owner;
    // An explicit owner comes first; without one, the parent is answered if it is a frame.
    case relation::FrameOwner: {
        if (w->owner) return w->owner;
        return p && p->frame ? p->h : Window{};
    }
    case relation::Top: return w->children.empty() ? Window{} : w->children.back();
    case relation::Bottom: return w->children.empty() ? Window{} : w->children.front();
    case relation::Next:
    case relation::Previous: {
        if (!p) return {};
        auto& v = p->children;
        auto it = std::find(v.begin(), v.end(), window);
        if (it == v.end()) return {};
        // Next goes down the stacking order and Previous goes up. In the list A, B, C, Next of B
        // is A and Previous is C; at either end the answer is empty.
        if (cmd == relation::Next) return it == v.begin() ? Window{} : *(it - 1);
        return it + 1 == v.end() ? Window{} : *(it + 1);
    }
    default: return {};
    }
}

// Writes the value as it is and sends no message, unlike ShowWindow and EnableWindow, even if the
// Visible or Disabled bit changes.
bool SetWord(Window window, std::int32_t index, std::uintptr_t value) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return false;
    switch (index) {
    case word::Style: w->style = static_cast<std::uint32_t>(value); ChangedL(); return true;
    case word::Id: {
        w->id = static_cast<std::uint32_t>(value);
        // A frame's children are found by id, as FocusTargetL does for the client, so a new id
        // calls for a new layout of the parent frame.
        if (WindowRec* p = FindL(w->parent); p && p->frame) LayoutFrameL(p);
        ChangedL();
        return true;
    }
    default: return false;
    }
}

bool SetBits(Window window, std::int32_t index, std::uint32_t bits, std::uint32_t mask) {
    if (index != word::Style) return false;
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return false;
    // Only the bits in mask change: style 1010 with mask 0011 and bits 0001 becomes 1001.
    w->style = (w->style & ~mask) | (bits & mask);
    ChangedL();
    return true;
}

// Cuts the name to size - 1 bytes and adds a zero, as GetText does for text.
std::int32_t ClassNameOf(Window window, std::int32_t size, char* buffer) {
    std::lock_guard lk(S().mu);
    if (buffer && size > 0) buffer[0] = 0;
    WindowRec* w = FindL(window);
    if (!w || !w->cls || !buffer || size <= 0) return 0;
    std::size_t n = std::min<std::size_t>(w->cls->name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<std::int32_t>(n);
}

bool SetFocus(Window window) {
    {
        std::lock_guard lk(S().mu);
        // Focus on the desktop is taken as a request for no focus at all.
        if (window == kDesktop) window = {};
        if (window && !FindL(window)) return false;
    }
    SetFocusImpl(window);
    return true;
}

Window GetFocus() {
    std::lock_guard lk(S().mu);
    return FindL(S().focus) ? S().focus : Window{};
}

// Any window inside the frame will do, since its top-level window is looked up first. The answer
// is false if that window is hidden or does not exist.
bool SetActiveWindow(Window frame) {
    Window top;
    {
        std::lock_guard lk(S().mu);
        top = TopLevelL(frame);
    }
    return ActivateFrame(top);
}

Window GetActiveWindow() {
    std::lock_guard lk(S().mu);
    return FindL(S().active) ? S().active : Window{};
}

// Handles what a window procedure passes on. Each case takes the lock only to read or change the
// record and releases it before it sends a message or moves the focus.
Reply DefaultWindowProc(Window window, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::ChangeText: {
        auto* wp = PointerFromParam<TextRequest>(param1);
        if (!wp || !(wp->what & textrequest::Text)) return 0;
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(window);
        if (!w) return 0;
        // The length comes from the request, so the text needs no final zero. A null text empties
        // the window's text, whatever the length says.
        w->text.assign(wp->text ? wp->text : "", wp->text ? wp->length : 0);
        w->invalid = true;
        ChangedL();
        return 1;
    }
    case msg::ReadText: {
        auto* wp = PointerFromParam<TextRequest>(param1);
        if (!wp) return 0;
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(window);
        if (!w) return 0;
        if (wp->what & textrequest::Length) wp->length = static_cast<std::uint32_t>(w->text.size());
        // For a request of Text alone, length comes in as the buffer size including the final zero
        // and goes out as the bytes copied: "Title" with length 4 gives "Tit" and 3.
        if ((wp->what & textrequest::Text) && wp->text && wp->length > 0) {
            std::size_t n = std::min<std::size_t>(w->text.size(), wp->length - 1);
            std::memcpy(wp->text, w->text.data(), n);
            wp->text[n] = 0;
            wp->length = static_cast<std::uint32_t>(n);
        }
        return 1;
    }
    case msg::Char: {
        Window owner;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(window);
            if (!w) return 0;
            owner = w->owner;
            // Without an owner, the key goes to the parent only if that is a frame; inside any
            // other parent it ends here with 0.
            if (!owner && w->parent != kDesktop) {
                // A client passes keys to its frame.
                if (WindowRec* p = FindL(w->parent); p && p->frame) owner = p->h;
            }
        }
        return owner ? Send(owner, msg::Char, param1, param2) : 0;
    }
    case msg::Help: {
        Window owner;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(window);
            if (!w) return 0;
            // Unlike a key, a help request climbs through any parent, whether a frame or not, and
            // stops below the desktop.
            owner = w->owner ? w->owner : (w->parent != kDesktop ? w->parent : Window{});
        }
        return owner ? Send(owner, msg::Help, param1, param2) : 0;
    }
    case msg::Command:
    case msg::Notify: {
        // Commands and notifications not handled by a child go up to its owner's handling
        // only when sent there explicitly; by default they end here.
        return 0;
    }
    case msg::ButtonDown: {
        Window top = {}, focus = {};
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(window);
            if (!w) return 0;
            top = TopLevelL(window);
            // These kinds take the focus on a click if they are enabled. A click on another kind,
            // or on a disabled window, only activates the top-level window.
            if (w->cls && (w->cls->kind == Kind::User || w->cls->kind == Kind::Button ||
                           w->cls->kind == Kind::ComboBox || w->cls->kind == Kind::Entry) && EnabledL(w))
                focus = window;
        }
        // One call is enough, because SetFocusImpl also activates the top-level window of its
        // target.
        if (focus)
            SetFocusImpl(focus);
        else if (top)
            ActivateFrame(top);
        return 1;
    }
    case msg::Close:
        // Posted rather than sent, so the Quit is handled later, from the queue, and not inside
        // this call.
        Post(window, msg::Quit, 0, 0);
        return 0;
    case msg::Paint: {
        Rect r;
        Canvas ps = BeginPaint(window, {}, &r);
        EndPaint(ps);
        return 0;
    }
    default: return 0;
    }
}

}  // namespace gx
