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

namespace {

// ---- The list messages -------------------------------------------------------------------

Reply InsertEntry(Window h, Param at, const char* text) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || !text) return listindex::Error;
    auto& cs = *w->combo;
    const std::size_t index = (at == listindex::End || at > cs.items.size()) ? cs.items.size() : at;
    cs.items.insert(cs.items.begin() + static_cast<std::ptrdiff_t>(index), text);
    if (cs.sel >= static_cast<int>(index)) ++cs.sel;
    ChangedL();
    return index;
}

Reply CountEntries(Window h) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    return w ? w->combo->items.size() : 0;
}

// Answers the entries left, or listindex::Error when there is no such entry.
Reply DeleteEntry(Window h, Param index) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || index >= w->combo->items.size()) return listindex::Error;
    auto& cs = *w->combo;
    cs.items.erase(cs.items.begin() + static_cast<std::ptrdiff_t>(index));
    if (cs.sel == static_cast<int>(index)) cs.sel = -1;
    else if (cs.sel > static_cast<int>(index)) --cs.sel;
    cs.hot = std::min(cs.hot, static_cast<int>(cs.items.size()) - 1);
    ChangedL();
    return cs.items.size();
}

Reply DeleteAllEntries(Window h) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w) return 0;
    w->combo->items.clear();
    w->combo->sel = -1;
    w->combo->hot = w->combo->top = 0;
    ChangedL();
    return 1;
}

// Selects entry `index`, or none with listindex::None; the field shows the entry chosen.
Reply SelectEntry(Window h, Param index) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w) return 0;
    auto& cs = *w->combo;
    if (index == listindex::None) {
        cs.sel = -1;
    } else {
        if (index >= cs.items.size()) return 0;
        cs.sel = static_cast<int>(index);
        w->text = cs.items[cs.sel];
    }
    ChangedL();
    return 1;
}

Reply SelectedEntry(Window h) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || w->combo->sel < 0) return listindex::None;
    return static_cast<Reply>(w->combo->sel);
}

// Copies entry `index` into buffer (cut to size - 1 characters); answers the length.
Reply EntryText(Window h, std::size_t index, std::size_t size, char* buffer) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || !buffer || size == 0) return 0;
    buffer[0] = 0;
    if (index >= w->combo->items.size()) return 0;
    const std::string& t = w->combo->items[index];
    std::size_t n = std::min(t.size(), size - 1);
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return n;
}

// ---- The field's text and the user's choices ------------------------------------------

// The entry a text names: the first that matches exactly, else the first that matches but
// for case; -1 when none does.
int EntryNamed(const std::vector<std::string>& items, std::string_view text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (EqualNoCase(items[i], text)) return static_cast<int>(i);
    return -1;
}

// The field takes the text; the entry it names, if any, becomes the selection.
Reply TakeText(Window h, const TextRequest* request) {
    if (!request || !(request->what & textrequest::Text)) return 0;
    std::string t(request->text ? request->text : "", request->text ? request->length : 0);
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w) return 0;
    auto& cs = *w->combo;
    w->text = t;
    cs.sel = EntryNamed(cs.items, t);
    if (cs.sel >= 0) cs.hot = cs.sel;
    ChangedL();
    return 1;
}

// Chooses entry `index` as the user does (a click on the open list, a scenario): it becomes
// the selection, the list closes and the owner hears of it.
Reply ChooseEntry(Window h, Param index) {
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || index >= w->combo->items.size()) return 0;
        auto& cs = *w->combo;
        cs.sel = cs.hot = static_cast<int>(index);
        w->text = cs.items[cs.sel];
        if (S().comboOpen == h) CloseComboL();
        ChangedL();
    }
    NotifyCombo(h, notify::Selected);
    return 1;
}

// Opens the list of `w` (closing any other open list) with the selection highlighted.
void OpenListL(WindowRec* w) {
    auto& cs = *w->combo;
    if (S().comboOpen && S().comboOpen != w->h) CloseComboL();
    cs.open = true;
    cs.hot = cs.sel >= 0 ? cs.sel : 0;
    KeepHotVisible(cs, ComboListRectL(w).r1 - ComboListRectL(w).r0);
    S().comboOpen = w->h;
    ChangedL();
}

// What a key does to a drop-down list, decided from the list's state alone.
struct ComboKeyPlan {
    enum class Act {
        Pass,           // not the list's: the default handling gets it
        Swallow,        // taken, nothing changes
        MoveHot,        // the open list highlights entry `index`
        Choose,         // the highlighted entry becomes the selection; the list closes
        Close,          // the list closes
        CloseAndPass,   // the list closes and the default handling gets the key (Tab)
        Open,           // the list opens
        Step,           // the closed field selects entry `index`
    };
    Act act = Act::Pass;
    int index = 0;
};

ComboKeyPlan PlanComboKey(bool open, std::uint16_t k, std::uint16_t mods, int hot, int sel, int count) {
    using Act = ComboKeyPlan::Act;
    if (open) {
        switch (k) {
        case key::Up: return {Act::MoveHot, hot > 0 ? hot - 1 : hot};
        case key::Down: return {Act::MoveHot, hot + 1 < count ? hot + 1 : hot};
        case key::Home: return {Act::MoveHot, 0};
        case key::End: return {Act::MoveHot, std::max(0, count - 1)};
        case key::Enter:
        case key::PadEnter:
        case key::Space: return {Act::Choose, hot};
        case key::Esc:
        case key::F4: return {Act::Close, 0};
        case key::Tab:
        case key::Backtab: return {Act::CloseAndPass, 0};
        default: return {Act::Swallow, 0};
        }
    }
    if ((k == key::Down && mods == keyflag::Alt) || (k == key::F4 && mods == 0) || (k == key::Space && mods == 0))
        return {Act::Open, 0};
    if (mods == 0 && (k == key::Up || k == key::Down) && count > 0) {
        int next = sel < 0 ? 0 : sel + (k == key::Down ? 1 : -1);
        return {Act::Step, std::clamp(next, 0, count - 1)};
    }
    return {Act::Pass, 0};
}

// Carries a key's plan out on the list; answers the notification due once the lock is
// released (0 none).
std::uint16_t ApplyComboKeyL(WindowRec* w, const ComboKeyPlan& plan) {
    using Act = ComboKeyPlan::Act;
    auto& cs = *w->combo;
    const int count = static_cast<int>(cs.items.size());
    switch (plan.act) {
    case Act::Pass:
    case Act::Swallow: return 0;
    case Act::MoveHot:
        cs.hot = plan.index;
        KeepHotVisible(cs, ComboListRectL(w).r1 - ComboListRectL(w).r0);
        ChangedL();
        return 0;
    case Act::Choose: {
        bool changed = false;
        if (plan.index >= 0 && plan.index < count) {
            changed = cs.sel != plan.index;
            cs.sel = plan.index;
            w->text = cs.items[cs.sel];
        }
        CloseComboL();
        return changed ? notify::Selected : 0;
    }
    case Act::Close:
    case Act::CloseAndPass: CloseComboL(); return 0;
    case Act::Open: OpenListL(w); return notify::ListShown;
    case Act::Step: {
        const bool changed = plan.index != cs.sel;
        cs.sel = cs.hot = plan.index;
        w->text = cs.items[plan.index];
        ChangedL();
        return changed ? notify::Selected : 0;
    }
    }
    return 0;
}

Reply ComboKey(Window h, MessageId m, Param param1, Param param2) {
    if (!IsKeyDown(param1)) return DefaultWindowProc(h, m, param1, param2);
    const std::uint16_t k = VirtualKeyOf(param1, param2);
    const std::uint16_t mods = Low16(param1) & (keyflag::Alt | keyflag::Ctrl | keyflag::Shift);
    ComboKeyPlan plan;
    std::uint16_t notice = 0;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        const ComboState& cs = *w->combo;
        plan = PlanComboKey(S().comboOpen == h, k, mods, cs.hot, cs.sel, static_cast<int>(cs.items.size()));
        notice = ApplyComboKeyL(w, plan);
    }
    if (notice) NotifyCombo(h, notice);
    const bool passed = plan.act == ComboKeyPlan::Act::Pass || plan.act == ComboKeyPlan::Act::CloseAndPass;
    return passed ? DefaultWindowProc(h, m, param1, param2) : 1;
}

// A click on the field opens its list, or closes it when it is open.
Reply ComboClick(Window h, MessageId m, Param param1, Param param2) {
    DefaultWindowProc(h, m, param1, param2);
    bool opened = false;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !EnabledL(w)) return 1;
        if (S().comboOpen == h) {
            CloseComboL();
        } else {
            OpenListL(w);
            opened = true;
        }
    }
    if (opened) NotifyCombo(h, notify::ListShown);
    return 1;
}

// The list closes when the field loses the focus.
Reply ComboFocus(Window h, bool gaining) {
    std::lock_guard lk(S().mu);
    if (!gaining && S().comboOpen == h) CloseComboL();
    ChangedL();
    return 0;
}

}  // namespace

Reply ComboProc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case listmsg::InsertItem: return InsertEntry(h, param1, PointerFromParam<const char>(param2));
    case listmsg::QueryItemCount: return CountEntries(h);
    case listmsg::DeleteItem: return DeleteEntry(h, param1);
    case listmsg::DeleteAll: return DeleteAllEntries(h);
    case listmsg::SelectItem: return SelectEntry(h, param1);
    case listmsg::QuerySelection: return SelectedEntry(h);
    case listmsg::QueryItemText: return EntryText(h, Low16(param1), High16(param1), PointerFromParam<char>(param2));
    case msg::ChangeText: return TakeText(h, PointerFromParam<const TextRequest>(param1));
    case imsg::PickEntry: return ChooseEntry(h, param1);
    case msg::Char: return ComboKey(h, m, param1, param2);
    case msg::ButtonDown: return ComboClick(h, m, param1, param2);
    case msg::FocusChanged: return ComboFocus(h, param2 != 0);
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
