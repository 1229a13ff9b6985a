// The standard controls: static text, push buttons, check boxes, drop-down lists.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

// Handles the messages of static texts, buttons and drop-down lists and reports what the user did
// to the owner, or to the parent where there is no owner. Window state sits behind S().mu:
// handlers look the window up by handle under the lock, change it, call ChangedL, and release the
// lock before sending or posting a notification. Helpers ending in L expect the lock to be held
// already. S().comboOpen names the one list that is dropped down, so opening, closing and losing
// focus must keep it in step with the open flag in that window's ComboState.
HWND NotifyTargetL(Window* w) { return w->owner ? w->owner : w->parent; }

bool IsKeyDown(MPARAM mp1) { return !(Short1(mp1) & kc::KeyUp); }
// Gives 0 when the message carries no virtual key, so callers can compare the result without
// testing the flag again.
std::uint16_t VKey(MPARAM mp1, MPARAM mp2) { return (Short1(mp1) & kc::VirtualKey) ? Short2(mp2) : 0; }

// Clicks a button: push buttons post their command, check boxes toggle and notify.
void Click(HWND h, std::uint16_t code, bool mouse) {
    // Target, id and kind are copied out under the lock, because the window may be gone by the
    // time the message is delivered.
    HWND target;
    std::uint32_t id, kind;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        // A disabled button ignores clicks from every route, including bm::Click sent by the
        // program.
        if (!w || !EnabledL(w)) return;
        target = NotifyTargetL(w);
        id = w->id;
        kind = w->style & 0xF;
        // The toggle comes before the notification, so a receiver that asks for the check state
        // sees the new value. Kinds other than AutoCheckBox are left unchanged and only notify.
        if (kind == bs::AutoCheckBox) w->checked = !w->checked;
        ChangedL();
    }
    if (kind == bs::PushButton) {
        // Posted rather than sent, so Click returns without waiting for the command to be handled.
        // The code argument plays no part here; the second half of the last parameter tells mouse
        // from keyboard.
        PostMsg(target, msg::Command, MpFromShort(static_cast<std::uint16_t>(id)),
                MpFrom2Short(cmdsrc::PushButton, mouse ? 1 : 0));
    } else {
        SendMsg(target, msg::Control, MpFrom2Short(static_cast<std::uint16_t>(id), code), h);
    }
}

// Must be called without S().mu held, since it takes the lock itself and then sends synchronously
// to a window procedure that may need it too.
void NotifyCombo(HWND h, std::uint16_t code) {
    HWND target;
    std::uint32_t id;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return;
        target = NotifyTargetL(w);
        id = w->id;
    }
    SendMsg(target, msg::Control, MpFrom2Short(static_cast<std::uint16_t>(id), code), h);
}

// Compares byte by byte. The casts to unsigned char are needed because std::tolower is undefined
// for negative values other than EOF, which a plain char above 127 can become.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Moves the first visible row as little as possible so that the highlighted row is in view. With 5
// rows, top 0 and hot 7, top becomes 3 and rows 3 to 7 show; if hot then goes to 2, top becomes 2.
void KeepHotVisible(ComboState& cs, int rows) {
    // With zero rows the second test below would put top one past hot, so at least one row is
    // assumed.
    if (rows < 1) rows = 1;
    if (cs.hot < cs.top) cs.top = cs.hot;
    if (cs.hot >= cs.top + rows) cs.top = cs.hot - rows + 1;
    // An emptied list can leave hot at -1, which the first test would copy into top.
    if (cs.top < 0) cs.top = 0;
}

}  // namespace

// The caller holds S().mu. comboOpen is cleared even when its window no longer exists, so a stale
// handle cannot block the next list from opening.
void CloseComboL() {
    if (Window* w = FindL(S().comboOpen); w && w->combo) w->combo->open = false;
    S().comboOpen = 0;
    ChangedL();
}

// Returns an empty string on success, otherwise a message saying why the entry cannot be picked.
// Success means only that the pick was queued; selection and notification happen when ComboProc
// handles imsg::PickEntry.
std::string PickComboEntry(HWND combo, const std::string& entry) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(combo);
    if (!w || !w->combo) return "not a drop-down list";
    if (!VisibleL(w)) return "the drop-down list is hidden";
    if (!EnabledL(w)) return "the drop-down list is disabled";
    auto& items = w->combo->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == entry || EqualNoCase(items[i], entry)) {
            // Only the index travels with the message. The list may change before it arrives,
            // which is why the handler checks the range again.
            PostInputL(combo, imsg::PickEntry, i, 0);
            return "";
        }
    // Builds the quoted, comma-separated entries for the error text, for example "Red", "Blue".
    std::string all;
    for (auto& i : items) all += (all.empty() ? "" : ", ") + ("\"" + i + "\"");
    return "no entry \"" + entry + "\" in the list (entries: " + all + ")";
}

MRESULT StaticProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) { return DefWindowProc(h, m, mp1, mp2); }

// Keyboard, mouse and program clicks all end in Click, which decides between command and
// notification. The cases here decide only whether an input counts as a click.
MRESULT ButtonProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case bm::Click: Click(h, bn::Clicked, false); return 0;
    case bm::QueryCheck: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        return w && w->checked ? 1 : 0;
    }
    case bm::SetCheck: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        bool old = w->checked;
        // Sets the state without notifying the owner, unlike a click; the reply is the previous
        // state.
        w->checked = mp1 != 0;
        ChangedL();
        return old ? 1 : 0;
    }
    case bm::SetDefault: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        if (mp1) w->style |= bs::Default; else w->style &= ~bs::Default;
        ChangedL();
        return 1;
    }
    case msg::Char: {
        if (!IsKeyDown(mp1)) return DefWindowProc(h, m, mp1, mp2);
        std::uint16_t key = VKey(mp1, mp2);
        // Shift, Ctrl or Alt together with a key keeps it from counting as a click, and the
        // default procedure gets it instead.
        std::uint16_t mods = Short1(mp1) & (kc::Alt | kc::Ctrl | kc::Shift);
        std::uint32_t kind;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            kind = w->style & 0xF;
        }
        if (mods == 0 && key == vk::Space) {
            Click(h, bn::Clicked, false);
            return 1;
        }
        // Enter presses push buttons only. On a check box it goes to the default procedure, while
        // Space works for every kind.
        if (mods == 0 && kind == bs::PushButton && (key == vk::Newline || key == vk::Enter)) {
            Click(h, bn::Clicked, false);
            return 1;
        }
        return DefWindowProc(h, m, mp1, mp2);
    }
    case msg::Button1Down: {
        bool noFocus;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            // Arms the button. Button1Up clicks only if this flag is set, so a release without a
            // press before it does nothing.
            w->pressed = true;
            noFocus = (w->style & bs::NoPointerFocus) != 0;
        }
        // A button with this style does not pass the press to the default procedure; only its
        // top-level frame is activated.
        if (noFocus) {
            HWND top;
            {
                // The lock covers just the lookup, and ActivateFrame is called after it is
                // released.
                std::lock_guard lk(S().mu);
                top = TopLevelL(h);
            }
            ActivateFrame(top);
            return 1;
        }
        return DefWindowProc(h, m, mp1, mp2);
    }
    case msg::Button1Up: {
        bool pressed;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            pressed = w->pressed;
            // Cleared before the click, so one press gives at most one click.
            w->pressed = false;
        }
        if (pressed) Click(h, bn::Clicked, true);
        return 1;
    }
    case msg::Button1DblClk: {
        std::uint32_t kind;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            kind = w->style & 0xF;
            // The second press of a double click is acted on at once. Clearing the flag keeps the
            // release that follows from clicking a third time.
            w->pressed = false;
        }
        // A push button posts its command again, so two quick presses give two commands. A check
        // box toggles again too, but its notification carries DblClicked.
        Click(h, kind == bs::PushButton ? bn::Clicked : bn::DblClicked, true);
        return 1;
    }
    case msg::SetFocus:
    case msg::Enable: {
        std::lock_guard lk(S().mu);
        ChangedL();
        return 0;
    }
    default: return DefWindowProc(h, m, mp1, mp2);
    }
}

// Serves only windows whose combo state is set, because the cases check the handle and then
// dereference it. The selection sel is -1 for none, hot is the highlighted row of the open list,
// and w->text is what the field shows.
MRESULT ComboProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case lm::InsertItem: {
        const char* t = PtrFromMp<const char>(mp2);
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !t) return lit::Error;
        auto& cs = *w->combo;
        // An index past the end appends instead of failing; the reply is the index actually used.
        std::size_t at = (mp1 == lit::End || mp1 > cs.items.size()) ? cs.items.size() : mp1;
        cs.items.insert(cs.items.begin() + static_cast<std::ptrdiff_t>(at), t);
        // Keeps the same entry selected when one goes in at or before it: with sel 2, an insert at
        // 1 makes it 3. With no selection, -1 is below every index and stays.
        if (cs.sel >= static_cast<int>(at)) ++cs.sel;
        ChangedL();
        return at;
    }
    case lm::QueryItemCount: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        return w ? w->combo->items.size() : 0;
    }
    case lm::DeleteItem: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || mp1 >= w->combo->items.size()) return lit::Error;
        auto& cs = *w->combo;
        cs.items.erase(cs.items.begin() + static_cast<std::ptrdiff_t>(mp1));
        // Deleting the selected entry leaves nothing selected, and deleting an earlier one moves
        // the index down with its entry. The text in the field is not touched.
        if (cs.sel == static_cast<int>(mp1)) cs.sel = -1;
        else if (cs.sel > static_cast<int>(mp1)) --cs.sel;
        // Keeps the highlight within the list: hot 2 of three entries becomes 1 after a deletion.
        // Removing the last entry gives -1, which the range test for Enter rejects.
        cs.hot = std::min(cs.hot, static_cast<int>(cs.items.size()) - 1);
        ChangedL();
        return cs.items.size();
    }
    case lm::DeleteAll: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        w->combo->items.clear();
        w->combo->sel = -1;
        w->combo->hot = w->combo->top = 0;
        ChangedL();
        return 1;
    }
    case lm::SelectItem: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        auto& cs = *w->combo;
        // Removes the selection but leaves the field's text as it is.
        if (mp1 == lit::None) {
            cs.sel = -1;
        } else {
            if (mp1 >= cs.items.size()) return 0;
            cs.sel = static_cast<int>(mp1);
            w->text = cs.items[cs.sel];
        }
        ChangedL();
        return 1;
    }
    case lm::QuerySelection: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        // No selection must be reported as lit::None, since 0 is the index of the first entry.
        if (!w || w->combo->sel < 0) return lit::None;
        return static_cast<MRESULT>(w->combo->sel);
    }
    case lm::QueryItemText: {
        char* buf = PtrFromMp<char>(mp2);
        std::size_t size = Short2(mp1), index = Short1(mp1);
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !buf || size == 0) return 0;
        buf[0] = 0;
        if (index >= w->combo->items.size()) return 0;
        const std::string& t = w->combo->items[index];
        // One byte is kept for the terminator. With a size of 4, "Hello" is copied as "Hel" and
        // the reply is 3.
        std::size_t n = std::min(t.size(), size - 1);
        std::memcpy(buf, t.data(), n);
        buf[n] = 0;
        return n;
    }
    case msg::SetWindowParams: {
        auto* wp = PtrFromMp<WNDPARAMS>(mp1);
        if (!wp || !(wp->fsStatus & wpm::Text)) return 0;
        // A null text counts as empty, and its length is then ignored.
        std::string t(wp->pszText ? wp->pszText : "", wp->pszText ? wp->cchText : 0);
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        auto& cs = *w->combo;
        w->text = t;
        cs.sel = -1;
        // An exact match is looked for first and case is ignored only if there is none, so with
        // "abc" and "ABC" in the list, setting "ABC" selects the second. Text that matches nothing
        // still shows, with no selection.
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
            Window* w = FindL(h);
            if (!w || mp1 >= w->combo->items.size()) return 0;
            auto& cs = *w->combo;
            cs.sel = cs.hot = static_cast<int>(mp1);
            w->text = cs.items[cs.sel];
            // The pick may arrive whether or not the list is down; another window's open list is
            // left alone.
            if (S().comboOpen == h) CloseComboL();
            ChangedL();
        }
        // Sent even if the entry was already selected, in contrast to picking with Enter in the
        // open list.
        NotifyCombo(h, cbn::Select);
        return 1;
    }
    case msg::Char: {
        if (!IsKeyDown(mp1)) return DefWindowProc(h, m, mp1, mp2);
        std::uint16_t key = VKey(mp1, mp2);
        std::uint16_t mods = Short1(mp1) & (kc::Alt | kc::Ctrl | kc::Shift);
        // These flags carry the outcome out of the locked block, so that notifications and the
        // default procedure run without the lock.
        bool open, notify = false, opened = false;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            auto& cs = *w->combo;
            open = S().comboOpen == h;
            int n = static_cast<int>(cs.items.size());
            int rows = ComboListRectL(w).r1 - ComboListRectL(w).r0;
            if (open) {
                switch (key) {
                // Moving in the open list changes only the highlight. Selection and text follow
                // when Enter or Space confirms, so Esc and F4 close it with nothing changed.
                case vk::Up: if (cs.hot > 0) --cs.hot; KeepHotVisible(cs, rows); ChangedL(); return 1;
                case vk::Down: if (cs.hot + 1 < n) ++cs.hot; KeepHotVisible(cs, rows); ChangedL(); return 1;
                case vk::Home: cs.hot = 0; KeepHotVisible(cs, rows); ChangedL(); return 1;
                case vk::End: cs.hot = std::max(0, n - 1); KeepHotVisible(cs, rows); ChangedL(); return 1;
                case vk::Newline:
                case vk::Enter:
                case vk::Space:
                    if (cs.hot >= 0 && cs.hot < n) {
                        // Confirming the entry that is already selected closes the list without a
                        // notification.
                        notify = cs.sel != cs.hot;
                        cs.sel = cs.hot;
                        w->text = cs.items[cs.sel];
                    }
                    CloseComboL();
                    break;
                case vk::Esc:
                case vk::F4: CloseComboL(); return 1;
                case vk::Tab:
                // Clearing open lets the key fall through to the default procedure after the list
                // has closed, so Tab can still move the focus.
                case vk::Backtab: CloseComboL(); open = false; break;
                // An open list swallows every other key.
                default: return 1;
                }
            } else if ((key == vk::Down && mods == kc::Alt) || (key == vk::F4 && mods == 0) ||
                       (key == vk::Space && mods == 0)) {
                cs.open = true;
                // Opens with the selected entry highlighted, or the first if nothing is selected.
                cs.hot = cs.sel >= 0 ? cs.sel : 0;
                KeepHotVisible(cs, rows);
                // Another open list is closed before comboOpen is set, because CloseComboL resets
                // comboOpen to 0.
                if (S().comboOpen && S().comboOpen != h) CloseComboL();
                S().comboOpen = h;
                opened = true;
                ChangedL();
            } else if (mods == 0 && (key == vk::Up || key == vk::Down) && n > 0) {
                // On a closed list the arrows change the selection directly. Without a selection
                // either arrow picks the first entry; at index 2 of three entries, Down gives 3,
                // is clamped back to 2, and nobody is notified.
                int sel = cs.sel < 0 ? 0 : cs.sel + (key == vk::Down ? 1 : -1);
                sel = std::clamp(sel, 0, n - 1);
                notify = sel != cs.sel;
                cs.sel = cs.hot = sel;
                w->text = cs.items[sel];
                ChangedL();
                if (!notify) return 1;
            }
        }
        if (opened) {
            NotifyCombo(h, cbn::ShowList);
            return 1;
        }
        if (notify) {
            NotifyCombo(h, cbn::Select);
            return 1;
        }
        if (open) return 1;
        return DefWindowProc(h, m, mp1, mp2);
    }
    case msg::Button1Down: {
        // Runs first and without the lock. The window is therefore looked up afresh below, and its
        // enabled state is tested then.
        DefWindowProc(h, m, mp1, mp2);
        bool opened = false;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w || !EnabledL(w)) return 1;
            // A press on a control whose list is down closes it; otherwise the press opens it and
            // sends ShowList.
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
        if (opened) NotifyCombo(h, cbn::ShowList);
        return 1;
    }
    case msg::SetFocus: {
        std::lock_guard lk(S().mu);
        // A list does not stay down once its control loses the focus, which mp2 equal to 0
        // signals.
        if (!mp2 && S().comboOpen == h) CloseComboL();
        ChangedL();
        return 0;
    }
    default: return DefWindowProc(h, m, mp1, mp2);
    }
}

}  // namespace detail

using namespace detail;

bool QueryButtonCheck(HWND button) { return SendMsg(button, bm::QueryCheck, 0, 0) != 0; }

// False means the handle is not a window. Setting the check this way sends no notification to the
// owner.
bool SetButtonCheck(HWND button, bool checked) {
    if (!IsWindow(1, button)) return false;
    SendMsg(button, bm::SetCheck, checked ? 1 : 0, 0);
    return true;
}

// Returns the new entry's index, or -1 if the handle is not a window or the insertion was refused,
// as it is for a null text.
std::int32_t ListAppend(HWND list, const char* text) {
    MRESULT r = SendMsg(list, lm::InsertItem, lit::End, MpFromPtr(text));
    if (!IsWindow(1, list) || r == lit::Error) return -1;
    return static_cast<std::int32_t>(r);
}

}  // namespace gx
