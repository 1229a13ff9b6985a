// Dialogs: templates in dialog units, modal loops, dismissal, and the dialog keys (Enter,
// Esc, Tab and the arrow keys through tab stops and groups, mnemonics).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

// Builds a dialog from a resource template, runs a nested message loop over it and turns
// keystrokes into focus moves, clicks or commands. LoadDialog creates the frame hidden, adds the
// controls, lays them out and sends InitDialog. RunDialog disables the owner and pumps messages
// until DismissDialog has set the dismissed flag in the frame record, and ShowDialog chains load,
// run and destroy. DefaultDialogProc closes the circle: a Command dismisses the dialog. Window
// records are touched under S().mu, which is released before Send, ShowWindow, SetFocusImpl and
// the like are called.
bool Focusable(const WindowRec* w) {
    if (!w || !w->cls) return false;
    switch (w->cls->kind) {
    case Kind::Button:
    case Kind::ComboBox:
    case Kind::Entry:
    case Kind::User: return true;
    default: return false;
    }
}

bool Usable(const WindowRec* w) { return Focusable(w) && VisibleL(w) && EnabledL(w); }

// The direct child of the dialog that holds the focus, its index, or -1.
int FocusIndexL(WindowRec* dlg) {
    Window f = S().focus;
    // The match is by ancestry, so focus on a window nested inside a control counts as that
    // control.
    for (std::size_t i = 0; i < dlg->children.size(); ++i)
        if (f && IsDescendantL(f, dlg->children[i])) return static_cast<int>(i);
    return -1;
}

// Steps through the children circularly, dir being 1 or -1. The focused control is checked last,
// so with a single tab stop Tab answers that same control.
Window NextTabStopL(WindowRec* dlg, int dir) {
    auto& v = dlg->children;
    int n = static_cast<int>(v.size());
    if (n == 0) return {};
    int at = FocusIndexL(dlg);
    // Without a focus the walk starts just outside the list, so the first step lands on child 0
    // going forward and on child n - 1 going back.
    int i = at < 0 ? (dir > 0 ? -1 : n) : at;
    for (int k = 0; k < n; ++k) {
        // C++ keeps the sign of the dividend in %, hence the added n: with n = 5, i = 0 and dir =
        // -1 the steps give -1, then 4.
        i = ((i + dir) % n + n) % n;
        WindowRec* w = FindL(v[i]);
        if (Usable(w) && (w->style & style::TabStop)) return v[i];
    }
    return {};
}

// A group runs from a child with the Group style up to the next one that has it. The arrow keys
// cycle inside it and ignore TabStop; without a focus there is no group to move in.
Window NextInGroupL(WindowRec* dlg, int dir) {
    auto& v = dlg->children;
    int n = static_cast<int>(v.size());
    int at = FocusIndexL(dlg);
    if (at < 0) return {};
    int start = at;
    while (start > 0) {
        WindowRec* w = FindL(v[start]);
        if (w && (w->style & style::Group)) break;
        --start;
    }
    // The end is exclusive: with Group on children 2 and 5 and the focus on 3, start is 2, end is
    // 5 and len is 3.
    int end = at + 1;
    while (end < n) {
        WindowRec* w = FindL(v[end]);
        if (w && (w->style & style::Group)) break;
        ++end;
    }
    int len = end - start;
    int i = at;
    for (int k = 0; k < len; ++k) {
        // Wraps relative to the group: with start 2 and len 3, going forward from 4 gives (2 + 1)
        // % 3 = 0, so child 2.
        i = start + ((i - start + dir) % len + len) % len;
        if (Usable(FindL(v[i]))) return v[i];
    }
    return {};
}

// The low four style bits are compared as one value, while Default is tested as a flag. A hidden
// or disabled default button is passed over, and Enter then posts Ok instead.
Window DefaultButtonL(WindowRec* dlg) {
    for (Window c : dlg->children) {
        WindowRec* w = FindL(c);
        if (w && w->cls && w->cls->kind == Kind::Button && (w->style & 0xF) == buttonstyle::PushButton &&
            (w->style & buttonstyle::Default) && VisibleL(w) && EnabledL(w))
            return c;
    }
    return {};
}

// The letter must be in lower case, as DialogKey passes it. A disabled control with the letter
// does not end the search, so a later control with the same letter can still be found.
Window MnemonicControlL(WindowRec* dlg, char letter) {
    for (std::size_t i = 0; i < dlg->children.size(); ++i) {
        WindowRec* w = FindL(dlg->children[i]);
        if (!w || !VisibleL(w) || MnemonicOf(w->text) != letter) continue;
        if (Usable(w)) return w->h;
        // A static text's mnemonic moves to the control after it.
        if (w->cls && w->cls->kind == Kind::Static)
            for (std::size_t j = i + 1; j < dlg->children.size(); ++j)
                if (Usable(FindL(dlg->children[j]))) return dlg->children[j];
    }
    return {};
}

// Answers 1 when the key was used; on 0 DefaultDialogProc hands it to FrameDefault. The decision
// is made under the lock and kept in go, click, enter and esc, then carried out after the lock is
// released.
Reply DialogKey(Window h, Param param1, Param param2) {
    std::uint16_t fl = Low16(param1);
    if (fl & keyflag::Release) return 0;
    std::uint16_t key = (fl & keyflag::VirtualKey) ? High16(param2) : 0;
    std::uint16_t mods = fl & (keyflag::Alt | keyflag::Ctrl | keyflag::Shift);
    Window go = {}, click = {};
    bool enter = false, esc = false;
    {
        std::lock_guard lk(S().mu);
        WindowRec* d = FindL(h);
        if (!d || !d->frame) return 0;
        if (d->frame->track) return 0;   // the frame's own handling moves it
        // These keys act only without modifiers, except Backtab, which must not be blocked by a
        // Shift flag that comes with it.
        if (mods == 0 || (key == key::Backtab)) {
            switch (key) {
            case key::Tab: go = NextTabStopL(d, 1); break;
            case key::Backtab: go = NextTabStopL(d, -1); break;
            case key::Right:
            case key::Down: go = NextInGroupL(d, 1); break;
            case key::Left:
            case key::Up: go = NextInGroupL(d, -1); break;
            case key::Enter:
            case key::PadEnter:
                enter = true;
                click = DefaultButtonL(d);
                break;
            case key::Esc: esc = true; break;
            default: break;
            }
        }
        // Mnemonics come last, when no dialog key has claimed the stroke. Alt is not required, so
        // a plain letter that reaches the dialog works too.
        if (!go && !enter && !esc && (fl & keyflag::Char) && !(mods & keyflag::Ctrl)) {
            char letter = static_cast<char>(std::tolower(Low16(param2) & 0xFF));
            if (letter && std::isalnum(static_cast<unsigned char>(letter))) {
                Window c = MnemonicControlL(d, letter);
                WindowRec* cw = FindL(c);
                // A button's mnemonic both focuses and clicks it; another control only gets the
                // focus.
                if (cw && cw->cls->kind == Kind::Button) click = c;
                go = c;
            }
        }
    }
    if (go) SetFocusImpl(go);
    // Tested before enter, because Enter sets both when there is a default button: the click then
    // replaces the posted Ok.
    if (click) {
        Send(click, buttonmsg::Click, 0, 0);
        return 1;
    }
    if (enter) {
        Post(h, msg::Command, dialogid::Ok, MakeParam(source::Other, 0));
        return 1;
    }
    if (esc) {
        Post(h, msg::Command, dialogid::Cancel, MakeParam(source::Other, 0));
        return 1;
    }
    return go ? 1 : 0;
}

}  // namespace

// Two passes: a control with TabStop wins even over an earlier one without it, which is taken only
// when there is no usable tab stop.
Window FirstTabStopL(WindowRec* dlg) {
    // The dialog itself may not be shown yet: only the controls' own state counts.
    auto usable = [](const WindowRec* w) {
        return Focusable(w) && (w->style & style::Visible) && !(w->style & style::Disabled);
    };
    for (Window c : dlg->children)
        if (WindowRec* w = FindL(c); w && usable(w) && (w->style & style::TabStop)) return c;
    for (Window c : dlg->children)
        if (WindowRec* w = FindL(c); w && usable(w)) return c;
    return {};
}

}  // namespace detail

using namespace detail;

Reply DefaultDialogProc(Window window, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::InitDialog: return 0;
    // Whatever command arrives ends the dialog with its id as the result: a command with id 7
    // makes RunDialog answer 7. A procedure that wants to stay open must handle its commands
    // itself.
    case msg::Command: DismissDialog(window, Low16(param1)); return 0;
    // Turned into a Cancel command, so a dialog procedure can treat closing and Esc in one place.
    case msg::Close: Post(window, msg::Command, dialogid::Cancel, MakeParam(source::Other, 0)); return 0;
    case msg::Char:
        if (DialogKey(window, param1, param2)) return 1;
        return FrameDefault(window, m, param1, param2);
    default: return FrameDefault(window, m, param1, param2);
    }
}

// Answers an empty handle when the module, the template or a control cannot be had. The dialog
// that is returned is the caller's to destroy, as ShowDialog does.
Window LoadDialog(Window parent, Window owner, WindowProc proc, Module module, std::uint32_t dlgId, void* createParams) {
    const ResourceModule* mod = ModuleOrProgram(module);
    if (!mod) return {};
    const DialogDef* t = nullptr;
    for (const DialogDef& d : mod->dialogs)
        if (d.id == dlgId) t = &d;
    if (!t) return {};
    if (!parent) parent = kDesktop;
    if (owner == kDesktop) owner = {};
    // Visible is held back so that the frame does not appear before its controls exist and
    // InitDialog has been handled.
    Window dlg = CreateWindow(parent, classname::Frame, t->title ? t->title : "", t->style & ~style::Visible, t->x * kDuX,
                            t->y * kDuY, t->width * kDuX, t->height * kDuY, owner, kTop, t->id, nullptr, nullptr);
    if (!dlg) return {};
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(dlg);
        w->proc = proc ? proc : DefaultDialogProc;
        w->frame->dialog = true;
        w->frame->flags = t->frameFlags;
        w->frame->module = module;
    }
    if (t->frameFlags & frameflag::SystemMenu) {
        Window sys = CreateWindow(dlg, classname::Menu, "", style::Visible | menustyle::TitleButton, 0, 0, 0, 0, dlg, kTop,
                                frameid::SystemMenu, nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (WindowRec* sw = FindL(sys)) {
            MenuEntry top;
            top.id = syscmd::OpenSystemMenu;
            top.style = itemstyle::Bitmap | itemstyle::Submenu | itemstyle::SystemCommand;
            top.sub = DefaultSystemMenu();
            sw->menu->items.push_back(std::move(top));
        }
    }
    for (const DialogItemDef& it : t->items) {
        Window c = CreateWindow(dlg, it.className, it.text ? it.text : "", it.style, it.x * kDuX, it.y * kDuY,
                              it.width * kDuX, it.height * kDuY, dlg, kTop, it.id, nullptr, nullptr);
        // One control that fails gives up the whole dialog.
        if (!c) {
            DestroyWindow(dlg);
            return {};
        }
        // An icon control names its icon by number in its text: "#12" takes the rows of icon 12
        // from the module. The class is checked as well, since the low style bits mean something
        // else for other classes.
        if ((it.style & 0xF) == staticstyle::Icon && it.className == std::string_view(classname::Static) && it.text && it.text[0] == '#') {
            std::uint32_t iconId = static_cast<std::uint32_t>(std::strtoul(it.text + 1, nullptr, 10));
            std::lock_guard lk(S().mu);
            if (WindowRec* cw = FindL(c))
                for (const IconDef& ic : mod->icons)
                    if (ic.id == iconId)
                        for (const char* row : ic.rows) cw->iconRows.emplace_back(row ? row : "");
        }
    }
    Window first;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(dlg);
        if (!w) return {};
        LayoutFrameL(w);
        first = FirstTabStopL(w);
    }
    // A reply of 0 leaves the initial focus to this function; any other reply means the procedure
    // has dealt with it.
    Reply r = Send(dlg, msg::InitDialog, HandleParam(first), PointerParam(createParams));
    bool focusNow = false;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(dlg);
        if (!w) return {};
        // The control is looked up again because InitDialog may have destroyed it. In a dialog
        // that is not active it is only noted in lastFocus.
        if (r == 0 && first && FindL(first)) {
            w->frame->lastFocus = first;
            focusNow = S().active == dlg;
        }
    }
    if (focusNow) SetFocusImpl(first);
    if (t->style & style::Visible) {
        ShowWindow(dlg, true);
        ActivateFrame(dlg);
    }
    return dlg;
}

// Answers the result given to DismissDialog, or Error when the dialog is not on the caller's
// queue, is destroyed, or a quit arrives before a dismissal. The dialog is hidden at the end but
// not destroyed.
std::uint32_t RunDialog(Window dialog) {
    Window owner{};
    bool disabled = false;
    bool visible;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(dialog);
        if (!w || !w->frame || !CurrentQueueL() || w->queue != CurrentQueueL()) return dialogid::Error;
        w->frame->dismissed = false;
        owner = w->owner;
        // Only an owner that was enabled is disabled here and enabled again later, so one already
        // disabled by someone else stays that way.
        if (WindowRec* o = FindL(owner); o && owner != kDesktop && !(o->style & style::Disabled)) {
            o->style |= style::Disabled;
            disabled = true;
            ChangedL();
        }
        visible = (w->style & style::Visible) != 0;
    }
    if (!visible) ShowWindow(dialog, true);
    {
        bool act;
        {
            std::lock_guard lk(S().mu);
            act = S().active != dialog;
        }
        if (act) ActivateFrame(dialog);
    }
    std::uint32_t result = dialogid::Error;
    for (;;) {
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(dialog);
            if (!w) break;
            if (w->frame->dismissed) {
                result = w->frame->result;
                break;
            }
        }
        Message q;
        if (!NextMessage({}, &q, {}, 0, 0)) {
            // The quit message ends the modal loop; it goes on to the loops outside.
            std::lock_guard lk(S().mu);
            if (QueueRec* mq = CurrentQueueL()) {
                Posted p;
                p.q = q;
                p.q.id = msg::Quit;
                p.skipHook = true;
                mq->posted.push_back(p);
            }
            // A dismissal that was already made when the quit arrived still counts.
            if (WindowRec* w = FindL(dialog); w && w->frame->dismissed) result = w->frame->result;
            break;
        }
        Dispatch({}, &q);
    }
    // Enabled before the dialog is hidden, so that the owner can take the activation back.
    if (disabled) EnableWindow(owner, true);
    Window top{};
    {
        std::lock_guard lk(S().mu);
        if (WindowRec* o = FindL(owner); o && VisibleL(o)) top = TopLevelL(owner);
    }
    if (IsWindowVisible(dialog)) ShowWindow(dialog, false);
    if (top) ActivateFrame(top);
    return result;
}

// The controls are gone when this returns, so their contents must be read in the dialog procedure.
std::uint32_t ShowDialog(Window parent, Window owner, WindowProc proc, Module module, std::uint32_t dlgId, void* createParams) {
    Window d = LoadDialog(parent, owner, proc, module, dlgId, createParams);
    if (!d) return dialogid::Error;
    std::uint32_t r = RunDialog(d);
    DestroyWindow(d);
    return r;
}

// Only marks and hides the dialog; RunDialog leaves its loop on its next pass. A second call
// before that replaces the result.
bool DismissDialog(Window dialog, std::uint32_t result) {
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(dialog);
        if (!w || !w->frame) return false;
        w->frame->dismissed = true;
        w->frame->result = result;
        // The empty message wakes a loop waiting in NextMessage, which would otherwise notice the
        // flag only at the next real message.
        if (w->queue) {
            Posted p;
            p.q = Message{{}, msg::Null, 0, 0, NowMs(), {}};
            p.skipHook = true;
            w->queue->posted.push_back(p);
            w->queue->cv.notify_all();
        }
    }
    ShowWindow(dialog, false);
    return true;
}

bool SetItemText(Window dialog, std::uint32_t id, const char* text) {
    Window c = ChildById(dialog, id);
    return c && SetText(c, text);
}

std::int32_t GetItemText(Window dialog, std::uint32_t id, std::int32_t size, char* buffer) {
    Window c = ChildById(dialog, id);
    if (!c) {
        // A missing control leaves an empty string, so the caller's buffer is always terminated if
        // it has room.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return GetText(c, size, buffer);
}

bool MapDialogPoints(Window dialog, Point* points, std::int32_t count, bool toPixels) {
    if (!points || count < 0) return false;
    {
        std::lock_guard lk(S().mu);
        if (!FindL(dialog)) return false;
    }
    for (int i = 0; i < count; ++i) {
        if (toPixels) {
            points[i].x *= kDuX;
            points[i].y *= kDuY;
        } else {
            // Integer division drops the remainder, so pixels between two units do not survive a
            // round trip, while units do.
            points[i].x /= kDuX;
            points[i].y /= kDuY;
        }
    }
    return true;
}

}  // namespace gx
