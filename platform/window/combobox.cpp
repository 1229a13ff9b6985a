// Drop-down lists: choosing an entry with keys and the pointer, the list messages, and how
// the field and its open list look and take clicks.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/look.h"

namespace gx {
namespace detail {

namespace {

void NotifyCombo(Window h, std::uint16_t code) {
    Window target;
    std::uint32_t id;
    {
        // Takes S().mu itself and releases it before Send, so callers leave their own locked block
        // before calling this.
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return;
        target = NotifyTargetL(w);
        id = w->id;
    }
    Send(target, msg::Notify, MakeParam(static_cast<std::uint16_t>(id), code), HandleParam(h));
}

// Compares byte by byte, so texts of different length never match. The casts are needed because
// std::tolower is undefined for negative char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Scrolls by the least that brings the hot entry into view: with 5 rows, top 0 and hot 7, top
// becomes 3 and entries 3 to 7 show. An empty list can leave hot at -1, which the last line turns
// into top 0.
void KeepHotVisible(ComboState& cs, int rows) {
    if (rows < 1) rows = 1;
    if (cs.hot < cs.top) cs.top = cs.hot;
    if (cs.hot >= cs.top + rows) cs.top = cs.hot - rows + 1;
    if (cs.top < 0) cs.top = 0;
}

}  // namespace

// The open state is kept twice, in the record's flag and in S().comboOpen, and both must change
// together. The caller holds S().mu. Selection, hot entry and scroll position stay as they are.
void CloseComboL() {
    if (WindowRec* w = FindL(S().comboOpen); w && w->combo) w->combo->open = false;
    S().comboOpen = {};
    ChangedL();
}

// Answers "" once the pick is queued, else the reason it was refused. The selection itself changes
// later, when ComboProc handles PickEntry, so a caller must not expect the new text on return.
std::string PickComboEntry(Window combo, const std::string& entry) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(combo);
    if (!w || !w->combo) return "not a drop-down list";
    if (!VisibleL(w)) return "the drop-down list is hidden";
    if (!EnabledL(w)) return "the drop-down list is disabled";
    auto& items = w->combo->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == entry || EqualNoCase(items[i], entry)) {
            PostInputL(combo, imsg::PickEntry, i, 0);
            return "";
        }
    std::string all;
    for (auto& i : items) all += (all.empty() ? "" : ", ") + ("\"" + i + "\"");
    return "no entry \"" + entry + "\" in the list (entries: " + all + ")";
}

// The list handlers use w->combo after testing only w, so a window with this procedure must have
// its combo state. Notifications go out after the locked blocks, as NotifyCombo locks again.
Reply ComboProc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case listmsg::InsertItem: {
        const char* t = PointerFromParam<const char>(param2);
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !t) return listindex::Error;
        auto& cs = *w->combo;
        // An index past the end appends: 9 in a list of three entries becomes 3. The reply is the
        // place really used.
        std::size_t at = (param1 == listindex::End || param1 > cs.items.size()) ? cs.items.size() : param1;
        cs.items.insert(cs.items.begin() + static_cast<std::ptrdiff_t>(at), t);
        // Keeps the same entry selected when one goes in at or before it: selection 2 becomes 3
        // after an insert at 1. No selection (-1) stays -1, since at is never negative.
        if (cs.sel >= static_cast<int>(at)) ++cs.sel;
        ChangedL();
        return at;
    }
    case listmsg::QueryItemCount: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        return w ? w->combo->items.size() : 0;
    }
    case listmsg::DeleteItem: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || param1 >= w->combo->items.size()) return listindex::Error;
        auto& cs = *w->combo;
        cs.items.erase(cs.items.begin() + static_cast<std::ptrdiff_t>(param1));
        // Removing the selected entry leaves no selection, while a later selection moves down with
        // its entry: 4 becomes 3 after entry 1 goes. The field's text is not touched.
        if (cs.sel == static_cast<int>(param1)) cs.sel = -1;
        else if (cs.sel > static_cast<int>(param1)) --cs.sel;
        // Removing the last remaining entry makes hot -1, which the Enter handling checks for
        // before it uses hot as an index.
        cs.hot = std::min(cs.hot, static_cast<int>(cs.items.size()) - 1);
        ChangedL();
        return cs.items.size();
    }
    case listmsg::DeleteAll: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        w->combo->items.clear();
        // w->text stays, and DrawCombo shows it while nothing is selected, so the field keeps its
        // old text after the list is emptied.
        w->combo->sel = -1;
        w->combo->hot = w->combo->top = 0;
        ChangedL();
        return 1;
    }
    case listmsg::SelectItem: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        auto& cs = *w->combo;
        if (param1 == listindex::None) {
            cs.sel = -1;
        } else {
            if (param1 >= cs.items.size()) return 0;
            cs.sel = static_cast<int>(param1);
            // The text is copied into the window as well, so it outlives the entry if that is
            // deleted later. Selecting this way sends no notification.
            w->text = cs.items[cs.sel];
        }
        ChangedL();
        return 1;
    }
    case listmsg::QuerySelection: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || w->combo->sel < 0) return listindex::None;
        return static_cast<Reply>(w->combo->sel);
    }
    case listmsg::QueryItemText: {
        char* buf = PointerFromParam<char>(param2);
        // Buffer size and index share param1, 16 bits each, so only entries up to index 65535 can
        // be asked for.
        std::size_t size = High16(param1), index = Low16(param1);
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !buf || size == 0) return 0;
        // Terminated before the index is tested, so a bad index leaves an empty string in the
        // buffer.
        buf[0] = 0;
        if (index >= w->combo->items.size()) return 0;
        const std::string& t = w->combo->items[index];
        // The size counts the closing NUL: a buffer of 4 gets "Hel" from "Hello", and the reply is
        // 3.
        std::size_t n = std::min(t.size(), size - 1);
        std::memcpy(buf, t.data(), n);
        buf[n] = 0;
        return n;
    }
    case msg::ChangeText: {
        auto* wp = PointerFromParam<TextRequest>(param1);
        if (!wp || !(wp->what & textrequest::Text)) return 0;
        // Copies length bytes before the lock is taken; a null text counts as empty.
        std::string t(wp->text ? wp->text : "", wp->text ? wp->length : 0);
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        auto& cs = *w->combo;
        w->text = t;
        // An exact match anywhere in the list beats one that differs in case: with "abc" and
        // "ABC", the text "ABC" selects 1 and "Abc" selects 0. Text that matches nothing is kept,
        // with no selection.
        cs.sel = -1;
        for (std::size_t i = 0; i < cs.items.size(); ++i)
            if (cs.items[i] == t) {
                cs.sel = static_cast<int>(i);
                break;
            }
        if (cs.sel < 0)
            for (std::size_t i = 0; i < cs.items.size(); ++i)
                if (EqualNoCase(cs.items[i], t)) {
                    cs.sel = static_cast<int>(i);
                    break;
                }
        if (cs.sel >= 0) cs.hot = cs.sel;
        ChangedL();
        return 1;
    }
    case imsg::PickEntry: {
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            // The message was queued, so the list may have shrunk since the index was chosen; it
            // is checked again here. Unlike the keys, a pick notifies even when the entry was
            // already selected.
            if (!w || param1 >= w->combo->items.size()) return 0;
            auto& cs = *w->combo;
            cs.sel = cs.hot = static_cast<int>(param1);
            w->text = cs.items[cs.sel];
            if (S().comboOpen == h) CloseComboL();
            ChangedL();
        }
        NotifyCombo(h, notify::Selected);
        return 1;
    }
    case msg::Char: {
        if (!IsKeyDown(param1)) return DefaultWindowProc(h, m, param1, param2);
        std::uint16_t key = VirtualKeyOf(param1, param2);
        std::uint16_t mods = Low16(param1) & (keyflag::Alt | keyflag::Ctrl | keyflag::Shift);
        bool open, notify = false, opened = false;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w) return 0;
            auto& cs = *w->combo;
            open = S().comboOpen == h;
            int n = static_cast<int>(cs.items.size());
            // The number of rows the list shows, which KeepHotVisible needs to scroll.
            int rows = ComboListRectL(w).r1 - ComboListRectL(w).r0;
            if (open) {
                switch (key) {
                case key::Up: if (cs.hot > 0) --cs.hot; KeepHotVisible(cs, rows); ChangedL(); return 1;
                case key::Down: if (cs.hot + 1 < n) ++cs.hot; KeepHotVisible(cs, rows); ChangedL(); return 1;
                case key::Home: cs.hot = 0; KeepHotVisible(cs, rows); ChangedL(); return 1;
                case key::End: cs.hot = std::max(0, n - 1); KeepHotVisible(cs, rows); ChangedL(); return 1;
                case key::Enter:
                case key::PadEnter:
                case key::Space:
                    // Takes the hot entry, but notifies only if it differs from the selection. The
                    // list closes either way, and open stays true so that the key is used up
                    // below.
                    if (cs.hot >= 0 && cs.hot < n) {
                        notify = cs.sel != cs.hot;
                        cs.sel = cs.hot;
                        w->text = cs.items[cs.sel];
                    }
                    CloseComboL();
                    break;
                case key::Esc:
                case key::F4: CloseComboL(); return 1;
                case key::Tab:
                // Closes without choosing. Clearing open lets the key travel on to
                // DefaultWindowProc, while other keys that have no use in an open list stop at the
                // default case.
                case key::Backtab: CloseComboL(); open = false; break;
                default: return 1;
                }
            } else if ((key == key::Down && mods == keyflag::Alt) || (key == key::F4 && mods == 0) ||
                       (key == key::Space && mods == 0)) {
                cs.open = true;
                cs.hot = cs.sel >= 0 ? cs.sel : 0;
                KeepHotVisible(cs, rows);
                // CloseComboL resets S().comboOpen, so another open list must be closed before
                // this handle is stored; the other way round, this list would be closed at once.
                if (S().comboOpen && S().comboOpen != h) CloseComboL();
                S().comboOpen = h;
                opened = true;
                ChangedL();
            } else if (mods == 0 && (key == key::Up || key == key::Down) && n > 0) {
                // On a closed list the arrows change the selection directly. With nothing
                // selected, either one takes the first entry. At the ends the clamp keeps the
                // selection, so Down on entry 2 of 0 to 2 sends no notification.
                int sel = cs.sel < 0 ? 0 : cs.sel + (key == key::Down ? 1 : -1);
                sel = std::clamp(sel, 0, n - 1);
                notify = sel != cs.sel;
                cs.sel = cs.hot = sel;
                w->text = cs.items[sel];
                ChangedL();
                if (!notify) return 1;
            }
        }
        if (opened) {
            NotifyCombo(h, notify::ListShown);
            return 1;
        }
        if (notify) {
            NotifyCombo(h, notify::Selected);
            return 1;
        }
        if (open) return 1;
        return DefaultWindowProc(h, m, param1, param2);
    }
    case msg::ButtonDown: {
        // Runs before the lock is taken, and the window is looked up afresh afterwards, since its
        // handling may change the window's state.
        DefaultWindowProc(h, m, param1, param2);
        bool opened = false;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w || !EnabledL(w)) return 1;
            // A press on the field of an open list closes it; otherwise any other open list is
            // closed first, so that one at most is open.
            if (S().comboOpen == h) {
                CloseComboL();
            } else {
                auto& cs = *w->combo;
                if (S().comboOpen) CloseComboL();
                cs.open = true;
                cs.hot = cs.sel >= 0 ? cs.sel : 0;
                KeepHotVisible(cs, ComboListRectL(w).r1 - ComboListRectL(w).r0);
                S().comboOpen = h;
                opened = true;
                ChangedL();
            }
        }
        if (opened) NotifyCombo(h, notify::ListShown);
        return 1;
    }
    case msg::FocusChanged: {
        std::lock_guard lk(S().mu);
        if (!param2 && S().comboOpen == h) CloseComboL();
        ChangedL();
        return 0;
    }
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

CellRect ComboListRectL(WindowRec* combo) {
    CellRect r = ScreenCellsL(combo);
    const ComboState& cs = *combo->combo;
    // The window's height below the field sets the rows, at least 3, but never more than there are
    // entries or than 8. A window 6 rows high shows 5 of 20 entries, or both of 2. An empty list
    // still gets one row.
    int rows = std::max(3, r.r1 - r.r0 - 1);
    rows = std::min<int>(rows, std::max<int>(1, static_cast<int>(cs.items.size())));
    rows = std::min(rows, 8);
    CellRect l{r.c0, r.r0 + 1, r.c1, r.r0 + 1 + rows};
    int screenRows = S().screenH / kCellH;
    // A list that would pass the bottom of the screen opens upwards, ending just above the field:
    // on 25 rows, a field at row 22 with 5 entries showing moves from rows 23-27 to 17-21.
    if (l.r1 > screenRows) {
        int h = l.r1 - l.r0;
        l.r1 = r.r0;
        l.r0 = r.r0 - h;
    }
    return l;
}

void DrawCombo(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    bool focus = S().focus == w->h;
    bool enabled = EnabledL(w);
    CellRect cl = r.Intersect(clip);
    int y = r.r0;
    std::uint8_t bg = focus ? kFocusBg : col::Cyan;
    std::uint8_t fg = focus ? kFocusFg : (enabled ? kText : kDisabled);
    std::uint8_t attr = enabled ? 0 : cattr::Dim;
    for (int c = r.c0; c < r.c1; ++c) fb.Put(c, y, U' ', fg, bg, attr, cl);
    std::string t = w->text;
    const ComboState& cs = *w->combo;
    // The selected entry is shown in place of the window's own text, which appears only when no
    // valid selection exists.
    if (cs.sel >= 0 && cs.sel < static_cast<int>(cs.items.size())) t = cs.items[cs.sel];
    CellRect textClip = cl;
    // Keeps long text out of the last column, which belongs to the arrow.
    textClip.c1 = std::min(textClip.c1, r.c1 - 1);
    fb.Text(r.c0 + 1, y, t, fg, bg, attr, textClip);
    fb.Put(r.c1 - 1, y, U'▼', col::BrightWhite, col::Black, 0, cl);
}

void DrawComboList(FrameBuffer& fb, WindowRec* c) {
    CellRect l = ComboListRectL(c);
    const ComboState& cs = *c->combo;
    for (int y = l.r0; y < l.r1; ++y) {
        int i = cs.top + (y - l.r0);
        bool hot = i == cs.hot;
        std::uint8_t bg = hot ? kFocusBg : col::Cyan, fg = hot ? kFocusFg : kText;
        // Clipped only by the buffer, so the list can lie over whatever is around the field. Rows
        // without an entry stay blank.
        for (int x = l.c0; x < l.c1; ++x) fb.Put(x, y, U' ', fg, bg, 0, fb.Whole());
        if (i >= 0 && i < static_cast<int>(cs.items.size())) fb.Text(l.c0 + 1, y, cs.items[i], fg, bg, 0, l);
    }
}

bool ComboListClickL(WindowRec* cb, int c, int r) {
    CellRect l = ComboListRectL(cb);
    if (l.Contains(c, r)) {
        // Rows count from the scrolled top: with top 3, a click on the third row picks entry 5.
        // The list stays open until PickEntry is handled, and a click on a blank row is taken but
        // picks nothing.
        int idx = cb->combo->top + (r - l.r0);
        if (idx >= 0 && idx < static_cast<int>(cb->combo->items.size()))
            PostInputL(cb->h, imsg::PickEntry, static_cast<Param>(idx), 0);
        return true;
    }
    // A click elsewhere closes the list; on the list's own field it does nothing more.
    bool onIt = VisibleCellsL(cb).Contains(c, r);
    // If the press on the field were also delivered as ButtonDown, that handler would find the
    // list closed and open it again; answering true reports the click as used.
    CloseComboL();
    return onIt;
}

}  // namespace detail

using namespace detail;

std::int32_t ListAppend(Window list, const char* text) {
    Reply r = Send(list, listmsg::InsertItem, listindex::End, PointerParam(text));
    // 0 is a valid index, so the reply alone cannot show that the window is missing; it is tested
    // separately. Otherwise the answer is the new entry's index.
    if (!IsWindow({}, list) || r == listindex::Error) return -1;
    return static_cast<std::int32_t>(r);
}

}  // namespace gx
