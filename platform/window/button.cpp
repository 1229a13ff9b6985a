// Push buttons and check boxes: what a click, a key and the button messages do, and how
// they look.
#include <algorithm>

#include "platform/window/look.h"

namespace gx {
namespace detail {

namespace {

// Clicks a button: push buttons post their command, check boxes toggle and notify.
void Click(Window h, std::uint16_t code, bool mouse) {
    Window target;
    std::uint32_t id, kind;
    {
        // The block ends the lock before Post and Send run. What they need is copied out of the
        // record here, and w is not used after it, since the window may be gone by then.
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        // A window that is gone or disabled ends the click here: no check mark changes and nothing
        // is posted or sent, whichever message led to the click.
        if (!w || !EnabledL(w)) return;
        target = NotifyTargetL(w);
        id = w->id;
        kind = w->style & 0xF;
        // Only the automatic kind flips its own mark; a plain CheckBox just notifies and keeps its
        // mark until it gets SetCheck. The flip comes before the notification, so a receiver that
        // asks with QueryCheck gets the new state.
        if (kind == buttonstyle::AutoCheckBox) w->checked = !w->checked;
        ChangedL();
    }
    // Push buttons use mouse and ignore code; the other kinds do the opposite. Both messages carry
    // only the low 16 bits of the id, so 0x10005 arrives as 5.
    if (kind == buttonstyle::PushButton) {
        Post(target, msg::Command, NumberParam(static_cast<std::uint16_t>(id)),
                MakeParam(source::Button, mouse ? 1 : 0));
    } else {
        Send(target, msg::Notify, MakeParam(static_cast<std::uint16_t>(id), code), HandleParam(h));
    }
}

}  // namespace

Reply ButtonProc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case buttonmsg::Click: Click(h, notify::Clicked, false); return 0;
    case buttonmsg::QueryCheck: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        return w && w->checked ? 1 : 0;
    }
    case buttonmsg::SetCheck: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        bool old = w->checked;
        w->checked = param1 != 0;
        ChangedL();
        // The reply is the state before the change, and 0 also stands for a window that is gone.
        // No notification is sent, so a receiver can set a mark while handling one.
        return old ? 1 : 0;
    }
    case buttonmsg::SetDefault: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        // Only this button's style changes. Another button that carries the default mark keeps it
        // until it is sent this message with 0.
        if (param1) w->style |= buttonstyle::Default; else w->style &= ~buttonstyle::Default;
        ChangedL();
        return 1;
    }
    case msg::Char: {
        if (!IsKeyDown(param1)) return DefaultWindowProc(h, m, param1, param2);
        std::uint16_t key = VirtualKeyOf(param1, param2);
        std::uint16_t mods = Low16(param1) & (keyflag::Alt | keyflag::Ctrl | keyflag::Shift);
        std::uint32_t kind;
        {
            // The kind is copied out and the lock released because Click takes S().mu itself.
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w) return 0;
            kind = w->style & 0xF;
        }
        if (mods == 0 && key == key::Space) {
            Click(h, notify::Clicked, false);
            return 1;
        }
        // Enter presses push buttons only; on a check box it goes on to DefaultWindowProc, as does
        // any key held with Alt, Ctrl or Shift.
        if (mods == 0 && kind == buttonstyle::PushButton && (key == key::Enter || key == key::PadEnter)) {
            Click(h, notify::Clicked, false);
            return 1;
        }
        return DefaultWindowProc(h, m, param1, param2);
    }
    case msg::ButtonDown: {
        bool noFocus;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w) return 0;
            w->pressed = true;
            noFocus = (w->style & buttonstyle::NoPointerFocus) != 0;
        }
        // Such a button brings its frame forward without passing the press to DefaultWindowProc.
        // pressed is already set, so the release still clicks.
        if (noFocus) {
            Window top;
            {
                std::lock_guard lk(S().mu);
                top = TopLevelL(h);
            }
            ActivateFrame(top);
            return 1;
        }
        return DefaultWindowProc(h, m, param1, param2);
    }
    case msg::ButtonUp: {
        bool pressed;
        {
            // Reading and clearing pressed in one locked step means one press gives at most one
            // click; a release without a press before it does nothing.
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w) return 0;
            pressed = w->pressed;
            w->pressed = false;
        }
        if (pressed) Click(h, notify::Clicked, true);
        return 1;
    }
    case msg::DoubleClick: {
        std::uint32_t kind;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w) return 0;
            kind = w->style & 0xF;
            // With pressed cleared, the release that follows a double click adds no further click.
            // Down, up, double click, up therefore makes two clicks, not three.
            w->pressed = false;
        }
        Click(h, kind == buttonstyle::PushButton ? notify::Clicked : notify::DoubleClicked, true);
        return 1;
    }
    case msg::FocusChanged:
    case msg::Enable: {
        // DrawButton works out focus and the enabled state each time it draws, so there is nothing
        // to store here.
        std::lock_guard lk(S().mu);
        ChangedL();
        return 0;
    }
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

// Reads S() and calls EnabledL without locking, so the caller must hold S().mu.
void DrawButton(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    bool focus = S().focus == w->h;
    bool enabled = EnabledL(w);
    CellRect cl = r.Intersect(clip);
    // The middle row, or the upper of two middle ones: rows 4 to 6 (r1 is 7) give 4 + 2 / 2 = 5.
    int y = r.r0 + (r.r1 - r.r0 - 1) / 2;
    std::uint32_t kind = w->style & 0xF;
    std::string label = CutAtTab(w->text);
    // Check boxes keep the background already in the buffer; a cell outside it has none to read
    // and gets kFace.
    auto bgAt = [&](int c) { return fb.Whole().Contains(c, y) ? fb.At(c, y).bg : kFace; };
    std::uint8_t attr = enabled ? 0 : cattr::Dim;
    if (kind == buttonstyle::CheckBox || kind == buttonstyle::AutoCheckBox) {
        std::uint8_t fg = enabled ? kText : kDisabled;
        int c = fb.Text(r.c0, y, w->checked ? "[x]" : "[ ]", fg, bgAt(r.c0), attr, cl);
        c = fb.Text(c, y, " ", fg, bgAt(c), attr, cl);
        std::uint8_t lfg = focus ? kFocusFg : fg;
        if (focus) {
            MnemonicText(fb, c, y, label, lfg, kFocusBg, kMnemonic, attr, cl);
        } else {
            // Drawn by hand because the background is looked up for each cell. "S~ave" shows
            // "Save" with the "a" in kMnemonic, and "~~" shows a single "~".
            int cc = c;
            bool next = false;
            for (char32_t ch : FromUtf8(label)) {
                if (ch == U'~' && !next) {
                    next = true;
                    continue;
                }
                fb.Put(cc, y, ch, next ? kMnemonic : lfg, bgAt(cc), attr, cl);
                next = false;
                ++cc;
            }
        }
        return;
    }
    // A push button: its face across the rectangle, the label centred.
    bool def = (w->style & buttonstyle::Default) != 0;
    std::uint8_t bg = focus ? kFocusBg : col::Cyan;
    std::uint8_t fg = focus ? kFocusFg : (enabled ? kText : kDisabled);
    std::uint8_t battr = static_cast<std::uint8_t>(attr | (focus ? cattr::Bold : 0));
    int width = r.c1 - r.c0;
    for (int c = r.c0; c < r.c1; ++c) fb.Put(c, y, U' ', fg, bg, battr, cl);
    if (width >= 2) {
        fb.Put(r.c0, y, U'[', fg, bg, battr, cl);
        fb.Put(r.c1 - 1, y, U']', fg, bg, battr, cl);
    }
    // Four cells are the least that hold both brackets and both markers, as "[►◄]".
    if (def && width >= 4) {
        fb.Put(r.c0 + 1, y, U'►', fg, bg, battr, cl);
        fb.Put(r.c1 - 2, y, U'◄', fg, bg, battr, cl);
    }
    int lw = TextWidth(StripMnemonic(label));
    // The width is measured without the mnemonic mark: "~OK" is 2 wide and starts 5 cells into a
    // 12-cell button. A label wider than the button starts at its left edge.
    int start = r.c0 + std::max(0, (width - lw) / 2);
    MnemonicText(fb, start, y, label, fg, bg, focus ? col::Yellow : kMnemonic, battr, cl);
}

}  // namespace detail

using namespace detail;

bool IsChecked(Window button) { return Send(button, buttonmsg::QueryCheck, 0, 0) != 0; }

bool SetChecked(Window button, bool checked) {
    // SetCheck answers the old state, so its reply cannot tell an unchecked button from a missing
    // one; the window is tested first.
    if (!IsWindow({}, button)) return false;
    Send(button, buttonmsg::SetCheck, checked ? 1 : 0, 0);
    return true;
}

}  // namespace gx
