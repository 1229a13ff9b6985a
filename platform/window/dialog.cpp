// Dialogs: templates in dialog units, modal loops, dismissal, and the dialog keys (Enter,
// Esc, Tab and the arrow keys through tab stops and groups, mnemonics).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

bool Focusable(const Window* w) {
    if (!w || !w->cls) return false;
    switch (w->cls->kind) {
    case Kind::Button:
    case Kind::ComboBox:
    case Kind::User: return true;
    default: return false;
    }
}

bool Usable(const Window* w) { return Focusable(w) && VisibleL(w) && EnabledL(w); }

// The direct child of the dialog that holds the focus, its index, or -1.
int FocusIndexL(Window* dlg) {
    HWND f = S().focus;
    for (std::size_t i = 0; i < dlg->children.size(); ++i)
        if (f && IsDescendantL(f, dlg->children[i])) return static_cast<int>(i);
    return -1;
}

HWND NextTabStopL(Window* dlg, int dir) {
    auto& v = dlg->children;
    int n = static_cast<int>(v.size());
    if (n == 0) return 0;
    int at = FocusIndexL(dlg);
    int i = at < 0 ? (dir > 0 ? -1 : n) : at;
    for (int k = 0; k < n; ++k) {
        i = ((i + dir) % n + n) % n;
        Window* w = FindL(v[i]);
        if (Usable(w) && (w->style & ws::TabStop)) return v[i];
    }
    return 0;
}

HWND NextInGroupL(Window* dlg, int dir) {
    auto& v = dlg->children;
    int n = static_cast<int>(v.size());
    int at = FocusIndexL(dlg);
    if (at < 0) return 0;
    int start = at;
    while (start > 0) {
        Window* w = FindL(v[start]);
        if (w && (w->style & ws::Group)) break;
        --start;
    }
    int end = at + 1;
    while (end < n) {
        Window* w = FindL(v[end]);
        if (w && (w->style & ws::Group)) break;
        ++end;
    }
    int len = end - start;
    int i = at;
    for (int k = 0; k < len; ++k) {
        i = start + ((i - start + dir) % len + len) % len;
        if (Usable(FindL(v[i]))) return v[i];
    }
    return 0;
}

HWND DefaultButtonL(Window* dlg) {
    for (HWND c : dlg->children) {
        Window* w = FindL(c);
        if (w && w->cls && w->cls->kind == Kind::Button && (w->style & 0xF) == bs::PushButton &&
            (w->style & bs::Default) && VisibleL(w) && EnabledL(w))
            return c;
    }
    return 0;
}

HWND MnemonicControlL(Window* dlg, char letter) {
    for (std::size_t i = 0; i < dlg->children.size(); ++i) {
        Window* w = FindL(dlg->children[i]);
        if (!w || !VisibleL(w) || MnemonicOf(w->text) != letter) continue;
        if (Usable(w)) return w->h;
        // A static text's mnemonic moves to the control after it.
        if (w->cls && w->cls->kind == Kind::Static)
            for (std::size_t j = i + 1; j < dlg->children.size(); ++j)
                if (Usable(FindL(dlg->children[j]))) return dlg->children[j];
    }
    return 0;
}

MRESULT DialogKey(HWND h, MPARAM mp1, MPARAM mp2) {
    std::uint16_t fl = Short1(mp1);
    if (fl & kc::KeyUp) return 0;
    std::uint16_t key = (fl & kc::VirtualKey) ? Short2(mp2) : 0;
    std::uint16_t mods = fl & (kc::Alt | kc::Ctrl | kc::Shift);
    HWND go = 0, click = 0;
    bool enter = false, esc = false;
    {
        std::lock_guard lk(S().mu);
        Window* d = FindL(h);
        if (!d || !d->frame) return 0;
        if (d->frame->track) return 0;   // the frame's own handling moves it
        if (mods == 0 || (key == vk::Backtab)) {
            switch (key) {
            case vk::Tab: go = NextTabStopL(d, 1); break;
            case vk::Backtab: go = NextTabStopL(d, -1); break;
            case vk::Right:
            case vk::Down: go = NextInGroupL(d, 1); break;
            case vk::Left:
            case vk::Up: go = NextInGroupL(d, -1); break;
            case vk::Newline:
            case vk::Enter:
                enter = true;
                click = DefaultButtonL(d);
                break;
            case vk::Esc: esc = true; break;
            default: break;
            }
        }
        if (!go && !enter && !esc && (fl & kc::Char) && !(mods & kc::Ctrl)) {
            char letter = static_cast<char>(std::tolower(Short1(mp2) & 0xFF));
            if (letter && std::isalnum(static_cast<unsigned char>(letter))) {
                HWND c = MnemonicControlL(d, letter);
                Window* cw = FindL(c);
                if (cw && cw->cls->kind == Kind::Button) click = c;
                go = c;
            }
        }
    }
    if (go) SetFocusImpl(go);
    if (click) {
        SendMsg(click, bm::Click, 0, 0);
        return 1;
    }
    if (enter) {
        PostMsg(h, msg::Command, did::Ok, MpFrom2Short(cmdsrc::Other, 0));
        return 1;
    }
    if (esc) {
        PostMsg(h, msg::Command, did::Cancel, MpFrom2Short(cmdsrc::Other, 0));
        return 1;
    }
    return go ? 1 : 0;
}

}  // namespace

HWND FirstTabStopL(Window* dlg) {
    // The dialog itself may not be shown yet: only the controls' own state counts.
    auto usable = [](const Window* w) {
        return Focusable(w) && (w->style & ws::Visible) && !(w->style & ws::Disabled);
    };
    for (HWND c : dlg->children)
        if (Window* w = FindL(c); w && usable(w) && (w->style & ws::TabStop)) return c;
    for (HWND c : dlg->children)
        if (Window* w = FindL(c); w && usable(w)) return c;
    return 0;
}

}  // namespace detail

using namespace detail;

MRESULT DefDlgProc(HWND hwnd, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case msg::InitDlg: return 0;
    case msg::Command: DismissDlg(hwnd, Short1(mp1)); return 0;
    case msg::Close: PostMsg(hwnd, msg::Command, did::Cancel, MpFrom2Short(cmdsrc::Other, 0)); return 0;
    case msg::Char:
        if (DialogKey(hwnd, mp1, mp2)) return 1;
        return FrameDefault(hwnd, m, mp1, mp2);
    default: return FrameDefault(hwnd, m, mp1, mp2);
    }
}

HWND LoadDlg(HWND parent, HWND owner, WNDPROC proc, HMODULE module, std::uint32_t dlgId, void* createParams) {
    const ResourceModule* mod = ModuleOrProgram(module);
    if (!mod) return 0;
    const DlgTemplateDef* t = nullptr;
    for (const DlgTemplateDef& d : mod->dialogs)
        if (d.id == dlgId) t = &d;
    if (!t) return 0;
    if (!parent) parent = HWND_DESKTOP;
    if (owner == HWND_DESKTOP) owner = 0;
    HWND dlg = CreateWindow(parent, wc::Frame, t->title ? t->title : "", t->style & ~ws::Visible, t->x * kDuX,
                            t->y * kDuY, t->cx * kDuX, t->cy * kDuY, owner, HWND_TOP, t->id, nullptr, nullptr);
    if (!dlg) return 0;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(dlg);
        w->proc = proc ? proc : DefDlgProc;
        w->frame->dialog = true;
        w->frame->flags = t->frameFlags;
        w->frame->module = module;
    }
    if (t->frameFlags & fcf::SysMenu) {
        HWND sys = CreateWindow(dlg, wc::Menu, "", ws::Visible | ms::TitleButton, 0, 0, 0, 0, dlg, HWND_TOP,
                                fid::SysMenu, nullptr, nullptr);
        std::lock_guard lk(S().mu);
        if (Window* sw = FindL(sys)) {
            MenuItem top;
            top.id = sc::SysMenu;
            top.style = mis::Bitmap | mis::Submenu | mis::SysCommand;
            top.sub = DefaultSystemMenu();
            sw->menu->items.push_back(std::move(top));
        }
    }
    for (const DlgItemDef& it : t->items) {
        HWND c = CreateWindow(dlg, it.className, it.text ? it.text : "", it.style, it.x * kDuX, it.y * kDuY,
                              it.cx * kDuX, it.cy * kDuY, dlg, HWND_TOP, it.id, nullptr, nullptr);
        if (!c) {
            DestroyWindow(dlg);
            return 0;
        }
        if ((it.style & 0xF) == ss::Icon && it.className == std::string_view(wc::Static) && it.text && it.text[0] == '#') {
            std::uint32_t iconId = static_cast<std::uint32_t>(std::strtoul(it.text + 1, nullptr, 10));
            std::lock_guard lk(S().mu);
            if (Window* cw = FindL(c))
                for (const IconDef& ic : mod->icons)
                    if (ic.id == iconId)
                        for (const char* row : ic.rows) cw->iconRows.emplace_back(row ? row : "");
        }
    }
    HWND first;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(dlg);
        if (!w) return 0;
        LayoutFrameL(w);
        first = FirstTabStopL(w);
    }
    MRESULT r = SendMsg(dlg, msg::InitDlg, first, MpFromPtr(createParams));
    bool focusNow = false;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(dlg);
        if (!w) return 0;
        if (r == 0 && first && FindL(first)) {
            w->frame->lastFocus = first;
            focusNow = S().active == dlg;
        }
    }
    if (focusNow) SetFocusImpl(first);
    if (t->style & ws::Visible) {
        ShowWindow(dlg, true);
        ActivateFrame(dlg);
    }
    return dlg;
}

std::uint32_t ProcessDlg(HWND dialog) {
    HWND owner = 0;
    bool disabled = false;
    bool visible;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(dialog);
        if (!w || !w->frame || !CurrentQueueL() || w->queue != CurrentQueueL()) return did::Error;
        w->frame->dismissed = false;
        owner = w->owner;
        if (Window* o = FindL(owner); o && owner != HWND_DESKTOP && !(o->style & ws::Disabled)) {
            o->style |= ws::Disabled;
            disabled = true;
            ChangedL();
        }
        visible = (w->style & ws::Visible) != 0;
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
    std::uint32_t result = did::Error;
    for (;;) {
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(dialog);
            if (!w) break;
            if (w->frame->dismissed) {
                result = w->frame->result;
                break;
            }
        }
        QMSG q;
        if (!GetMsg(1, &q, 0, 0, 0)) {
            // The quit message ends the modal loop; it goes on to the loops outside.
            std::lock_guard lk(S().mu);
            if (Queue* mq = CurrentQueueL()) {
                Posted p;
                p.q = q;
                p.q.msg = msg::Quit;
                p.skipHook = true;
                mq->posted.push_back(p);
            }
            if (Window* w = FindL(dialog); w && w->frame->dismissed) result = w->frame->result;
            break;
        }
        DispatchMsg(1, &q);
    }
    if (disabled) EnableWindow(owner, true);
    HWND top = 0;
    {
        std::lock_guard lk(S().mu);
        if (Window* o = FindL(owner); o && VisibleL(o)) top = TopLevelL(owner);
    }
    if (IsWindowVisible(dialog)) ShowWindow(dialog, false);
    if (top) ActivateFrame(top);
    return result;
}

std::uint32_t DlgBox(HWND parent, HWND owner, WNDPROC proc, HMODULE module, std::uint32_t dlgId, void* createParams) {
    HWND d = LoadDlg(parent, owner, proc, module, dlgId, createParams);
    if (!d) return did::Error;
    std::uint32_t r = ProcessDlg(d);
    DestroyWindow(d);
    return r;
}

bool DismissDlg(HWND dialog, std::uint32_t result) {
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(dialog);
        if (!w || !w->frame) return false;
        w->frame->dismissed = true;
        w->frame->result = result;
        if (w->queue) {
            Posted p;
            p.q = QMSG{0, msg::Null, 0, 0, NowMs(), {}};
            p.skipHook = true;
            w->queue->posted.push_back(p);
            w->queue->cv.notify_all();
        }
    }
    ShowWindow(dialog, false);
    return true;
}

bool SetDlgItemText(HWND dialog, std::uint32_t id, const char* text) {
    HWND c = WindowFromID(dialog, id);
    return c && SetWindowText(c, text);
}

std::int32_t QueryDlgItemText(HWND dialog, std::uint32_t id, std::int32_t size, char* buffer) {
    HWND c = WindowFromID(dialog, id);
    if (!c) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return QueryWindowText(c, size, buffer);
}

bool MapDlgPoints(HWND dialog, POINT* points, std::int32_t count, bool toPixels) {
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
            points[i].x /= kDuX;
            points[i].y /= kDuY;
        }
    }
    return true;
}

}  // namespace gx
