// Menus: menu bars, pull-downs and system menus; loading them from resources; keyboard and
// pointer tracking.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

std::vector<MenuItem>* ListAtL(MenuState& m, std::size_t level) {
    // The items shown at `level` (0 = the bar or the title button's single item).
    std::vector<MenuItem>* items = &m.items;
    for (std::size_t l = 0; l < level; ++l) {
        if (l >= m.path.size()) return nullptr;
        int idx = m.path[l];
        if (idx < 0 || idx >= static_cast<int>(items->size())) return nullptr;
        items = &(*items)[idx].sub;
    }
    return items;
}

int FirstSelectable(const std::vector<MenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!(items[i].style & mis::Separator)) return static_cast<int>(i);
    return -1;
}

int Step(const std::vector<MenuItem>& items, int from, int dir) {
    int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = ((i + dir) % n + n) % n;
        if (!(items[i].style & mis::Separator)) return i;
    }
    return from;
}

void OpenL(Window* w, int barIndex, bool pull) {
    MenuState& m = *w->menu;
    if (S().menuTrack && S().menuTrack != w->h) CloseMenuL();
    if (S().comboOpen) CloseComboL();
    m.open = true;
    m.path.clear();
    if (m.items.empty()) {
        m.open = false;
        return;
    }
    int top = barIndex >= 0 && barIndex < static_cast<int>(m.items.size()) ? barIndex : FirstSelectable(m.items);
    if (top < 0) top = 0;
    m.path.push_back(top);
    if ((pull || (w->style & ms::TitleButton)) && !m.items[top].sub.empty())
        m.path.push_back(FirstSelectable(m.items[top].sub));
    S().menuTrack = w->h;
    ChangedL();
}

struct Chosen {
    bool any = false;
    HWND target = 0;
    MSGID msg = 0;
    std::uint16_t id = 0;
    bool mouse = false;
};

// Acts on the highlighted item of the deepest level: opens its submenu or chooses it.
Chosen ActivateHotL(Window* w, bool mouse) {
    Chosen c;
    MenuState& m = *w->menu;
    if (m.path.empty()) return c;
    std::vector<MenuItem>* items = ListAtL(m, m.path.size() - 1);
    int hot = m.path.back();
    if (!items || hot < 0 || hot >= static_cast<int>(items->size())) return c;
    MenuItem& it = (*items)[hot];
    if (it.style & mis::Separator) return c;
    if (it.attr & mia::Disabled) return c;
    if (!it.sub.empty()) {
        m.path.push_back(FirstSelectable(it.sub));
        ChangedL();
        return c;
    }
    c.any = true;
    c.id = it.id;
    c.mouse = mouse;
    c.target = w->owner ? w->owner : w->parent;
    if ((it.style & mis::SysCommand) || (w->style & ms::TitleButton))
        c.msg = msg::SysCommand;
    else if (it.style & mis::Help)
        c.msg = msg::Help;
    else
        c.msg = msg::Command;
    CloseMenuL();
    return c;
}

void Deliver(const Chosen& c) {
    if (!c.any) return;
    PostMsg(c.target, c.msg, MpFromShort(c.id), MpFrom2Short(cmdsrc::Menu, c.mouse ? 1 : 0));
}

MRESULT MenuKey(HWND h, MPARAM mp1, MPARAM mp2) {
    std::uint16_t fl = Short1(mp1);
    if (fl & kc::KeyUp) return 1;
    std::uint16_t key = (fl & kc::VirtualKey) ? Short2(mp2) : 0;
    char letter = (fl & kc::Char) ? static_cast<char>(std::tolower(Short1(mp2) & 0xFF)) : 0;
    Chosen c;
    std::uint32_t helpFrame = 0;
    std::uint16_t helpItem = 0;
    HWND helpHwnd = 0;
    {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !w->menu || S().menuTrack != h) return 0;
        MenuState& m = *w->menu;
        bool bar = !(w->style & ms::TitleButton);
        std::size_t L = m.path.size();
        if (L == 0) {
            CloseMenuL();
            return 1;
        }
        std::vector<MenuItem>* items = ListAtL(m, L - 1);
        if (!items) {
            CloseMenuL();
            return 1;
        }
        int& hot = m.path.back();
        auto pullBar = [&](int dir) {
            int next = Step(m.items, m.path[0], dir);
            m.path.assign(1, next);
            if (!m.items[next].sub.empty()) m.path.push_back(FirstSelectable(m.items[next].sub));
        };
        switch (key) {
        case vk::Esc:
            if (L <= 1 || (L == 2 && !bar)) CloseMenuL();
            else m.path.pop_back();
            break;
        case vk::F10: CloseMenuL(); break;
        case vk::Left:
            if (L == 1 && bar) hot = Step(*items, hot, -1);
            else if (L > 2) m.path.pop_back();
            else if (bar) pullBar(-1);
            break;
        case vk::Right:
            if (L == 1 && bar) hot = Step(*items, hot, 1);
            else if (hot >= 0 && hot < static_cast<int>(items->size()) && !(*items)[hot].sub.empty()) m.path.push_back(FirstSelectable((*items)[hot].sub));
            else if (bar) pullBar(1);
            break;
        case vk::Up:
            if (L >= 2) hot = Step(*items, hot, -1);
            break;
        case vk::Down:
            if (L == 1) c = ActivateHotL(w, false);
            else hot = Step(*items, hot, 1);
            break;
        case vk::Newline:
        case vk::Enter: c = ActivateHotL(w, false); break;
        case vk::F1:
            if (hot >= 0 && hot < static_cast<int>(items->size())) {
                helpItem = (*items)[hot].id;
                helpHwnd = w->owner ? w->owner : w->parent;
                if (Window* f = FindL(helpHwnd)) helpFrame = f->id;
            }
            // The help window that answers takes the keys: the menu closes first, as when
            // an item is chosen.
            CloseMenuL();
            break;
        default:
            if (letter) {
                for (std::size_t i = 0; i < items->size(); ++i)
                    if (MnemonicOf((*items)[i].text) == letter && !((*items)[i].style & mis::Separator)) {
                        hot = static_cast<int>(i);
                        c = ActivateHotL(w, false);
                        break;
                    }
            }
            break;
        }
        ChangedL();
    }
    if (helpHwnd) RequestHelp(hlpm::Menu, helpHwnd, helpFrame, helpItem);
    Deliver(c);
    return 1;
}

void ToItems(const MenuDef& def, std::size_t& i, int level, std::vector<MenuItem>& out) {
    while (i < def.items.size()) {
        const MenuItemDef& d = def.items[i];
        if (d.level < level) return;
        if (d.level > level) {
            // Deeper items without a parent at the level above: attach to the last item.
            if (out.empty()) {
                ++i;
                continue;
            }
            ToItems(def, i, level + 1, out.back().sub);
            if (!out.back().sub.empty()) out.back().style |= mis::Submenu;
            continue;
        }
        MenuItem it;
        it.id = d.id;
        it.text = d.text ? d.text : "";
        it.style = d.style ? d.style : (d.text ? mis::Text : mis::Separator);
        it.attr = d.attribute;
        out.push_back(std::move(it));
        ++i;
    }
}

bool FindPath(std::vector<MenuItem>& items, const std::vector<std::string>& path, std::size_t at,
              std::vector<int>& out, std::string& why) {
    if (at >= path.size()) return true;
    std::string want = StripMnemonic(path[at]);
    for (std::size_t i = 0; i < items.size(); ++i) {
        MenuItem& it = items[i];
        if (it.style & mis::Separator) continue;
        std::string have = StripMnemonic(it.text);
        if ((it.style & mis::Bitmap) && have.empty()) have = "System menu";
        bool eq = have.size() == want.size() &&
                  std::equal(have.begin(), have.end(), want.begin(), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                  });
        if (!eq) continue;
        if (it.attr & mia::Disabled) {
            why = "menu item \"" + want + "\" is disabled";
            return false;
        }
        out.push_back(static_cast<int>(i));
        if (at + 1 < path.size()) return FindPath(it.sub, path, at + 1, out, why);
        if (!it.sub.empty()) {
            why = "menu item \"" + want + "\" opens a submenu; name an item in it";
            return false;
        }
        return true;
    }
    std::string all;
    for (auto& it : items)
        if (!(it.style & mis::Separator)) all += (all.empty() ? "" : ", ") + ("\"" + StripMnemonic(it.text) + "\"");
    why = "no menu item \"" + want + "\" (items: " + all + ")";
    return false;
}

}  // namespace

std::vector<MenuItem> DefaultSystemMenu() {
    auto item = [](std::uint16_t id, const char* text) {
        MenuItem it;
        it.id = id;
        it.text = text;
        it.style = mis::Text | mis::SysCommand;
        return it;
    };
    MenuItem sep;
    sep.style = mis::Separator;
    return {item(sc::Restore, "~Restore"), item(sc::Move, "~Move\tAlt+F7"), item(sc::Size, "~Size\tAlt+F8"),
            item(sc::Minimize, "Mi~nimize"), item(sc::Maximize, "Ma~ximize"), sep, item(sc::Close, "~Close\tAlt+F4")};
}

MenuItem* FindMenuItem(std::vector<MenuItem>& items, std::uint16_t id, bool deep) {
    for (MenuItem& it : items) {
        if (it.id == id && !(it.style & mis::Separator)) return &it;
        if (deep)
            if (MenuItem* f = FindMenuItem(it.sub, id, true)) return f;
    }
    return nullptr;
}

bool MenuItemDisabledL(HWND frame, std::uint16_t id) {
    Window* m = FindL(WindowFromIDL(frame, fid::Menu));
    if (!m || !m->menu) return false;
    MenuItem* it = FindMenuItem(m->menu->items, id, true);
    return it && (it->attr & mia::Disabled);
}

void CloseMenuL() {
    if (Window* w = FindL(S().menuTrack); w && w->menu) {
        w->menu->open = false;
        w->menu->path.clear();
    }
    S().menuTrack = 0;
    ChangedL();
}

void BuildMenuFromDefL(Window* menu, const MenuDef& def) {
    std::size_t i = 0;
    menu->menu->items.clear();
    ToItems(def, i, 0, menu->menu->items);
}

std::string ChooseMenuPath(HWND frame, const std::vector<std::string>& path) {
    if (path.empty()) return "no menu item named";
    std::lock_guard lk(S().mu);
    HWND menuH = WindowFromIDL(frame, fid::Menu);
    std::vector<std::string> p = path;
    // "System menu" names the title-bar menu.
    std::string first = StripMnemonic(p[0]);
    std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
    if (first == "system menu") menuH = WindowFromIDL(frame, fid::SysMenu);
    Window* m = FindL(menuH);
    if (!m || !m->menu) return "the window has no menu";
    if (!VisibleL(m)) return "the menu is hidden";
    std::vector<int> idx;
    std::string why;
    if (!FindPath(m->menu->items, p, 0, idx, why)) return why;
    if (idx.size() > 4) return "menu path too deep";
    MPARAM packed = 0;
    for (std::size_t i = 0; i < idx.size(); ++i) packed |= static_cast<MPARAM>(idx[i] & 0xFF) << (8 * i);
    PostInputL(menuH, imsg::MenuChoose, packed, idx.size());
    return "";
}

MRESULT MenuProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case mm::InsertItem: {
        auto* mi = PtrFromMp<MENUITEM>(mp1);
        const char* text = PtrFromMp<const char>(mp2);
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !mi) return static_cast<MRESULT>(mit::Error);
        MenuItem it;
        it.id = mi->id;
        it.style = mi->afStyle;
        it.attr = mi->afAttribute;
        it.bitmap = mi->hItem;
        it.text = text ? text : "";
        auto& v = w->menu->items;
        std::size_t at = (mi->iPosition < 0 || static_cast<std::size_t>(mi->iPosition) > v.size()) ? v.size() : mi->iPosition;
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
        ChangedL();
        return at;
    }
    case mm::DeleteItem: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        std::function<bool(std::vector<MenuItem>&)> del = [&](std::vector<MenuItem>& v) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it->id == Short1(mp1) && !(it->style & mis::Separator)) {
                    v.erase(it);
                    return true;
                }
                if (Short2(mp1) && del(it->sub)) return true;
            }
            return false;
        };
        bool ok = del(w->menu->items);
        if (ok && S().menuTrack == h) CloseMenuL();
        ChangedL();
        return ok ? 1 : 0;
    }
    case mm::QueryItem:
    case mm::SetItem: {
        auto* mi = PtrFromMp<MENUITEM>(mp2);
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !mi) return 0;
        MenuItem* it = FindMenuItem(w->menu->items, Short1(mp1), Short2(mp1) != 0);
        if (!it) return 0;
        if (m == mm::QueryItem) {
            *mi = MENUITEM{0, it->style, it->attr, it->id, 0, it->bitmap};
        } else {
            it->style = mi->afStyle;
            it->attr = mi->afAttribute;
            it->bitmap = mi->hItem;
            ChangedL();
        }
        return 1;
    }
    case mm::QueryItemCount: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        return w ? w->menu->items.size() : 0;
    }
    case mm::ItemIdFromPosition: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || mp1 >= w->menu->items.size()) return mit::Error;
        return w->menu->items[mp1].id;
    }
    case mm::SetItemAttr: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        MenuItem* it = FindMenuItem(w->menu->items, Short1(mp1), Short2(mp1) != 0);
        if (!it) return 0;
        std::uint16_t mask = Short1(mp2), val = Short2(mp2);
        it->attr = static_cast<std::uint16_t>((it->attr & ~mask) | (val & mask));
        ChangedL();
        return 1;
    }
    case mm::QueryItemAttr: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        MenuItem* it = FindMenuItem(w->menu->items, Short1(mp1), Short2(mp1) != 0);
        return it ? (it->attr & Short1(mp2)) : 0;
    }
    case mm::SetItemText: {
        const char* t = PtrFromMp<const char>(mp2);
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        MenuItem* it = FindMenuItem(w->menu->items, Short1(mp1), true);
        if (!it) return 0;
        it->text = t ? t : "";
        ChangedL();
        return 1;
    }
    case mm::QueryItemText: {
        char* buf = PtrFromMp<char>(mp2);
        std::size_t size = Short2(mp1);
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !buf || size == 0) return 0;
        buf[0] = 0;
        MenuItem* it = FindMenuItem(w->menu->items, Short1(mp1), true);
        if (!it) return 0;
        std::size_t n = std::min(it->text.size(), size - 1);
        std::memcpy(buf, it->text.data(), n);
        buf[n] = 0;
        return n;
    }
    case mm::SetItemHandle: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        MenuItem* it = FindMenuItem(w->menu->items, Short1(mp1), true);
        if (!it) return 0;
        it->bitmap = static_cast<HBITMAP>(mp2);
        it->style |= mis::Bitmap;
        ChangedL();
        return 1;
    }
    case mm::Open: {
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w || !VisibleL(w)) return 0;
        OpenL(w, static_cast<int>(mp1) - 1, mp2 != 0);
        return 1;
    }
    case imsg::MenuHit: {
        Chosen c;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w || S().menuTrack != h) return 0;
            MenuState& ms = *w->menu;
            std::size_t level = mp1;
            if (level == 0 || level > ms.path.size()) return 0;
            ms.path.resize(level);
            ms.path.push_back(static_cast<int>(mp2));
            std::vector<MenuItem>* items = ListAtL(ms, level);
            if (!items || static_cast<std::size_t>(mp2) >= items->size() || ((*items)[mp2].style & mis::Separator)) {
                ms.path.pop_back();
                ChangedL();
                return 0;
            }
            c = ActivateHotL(w, true);
            ChangedL();
        }
        Deliver(c);
        return 1;
    }
    case imsg::MenuChoose: {
        Chosen c;
        {
            std::lock_guard lk(S().mu);
            Window* w = FindL(h);
            if (!w) return 0;
            MenuState& ms = *w->menu;
            if (S().menuTrack && S().menuTrack != h) CloseMenuL();
            ms.open = true;
            S().menuTrack = h;
            ms.path.clear();
            for (std::size_t i = 0; i < mp2; ++i) ms.path.push_back(static_cast<int>((mp1 >> (8 * i)) & 0xFF));
            c = ActivateHotL(w, false);
            if (!c.any) CloseMenuL();
        }
        Deliver(c);
        return 1;
    }
    case msg::Char: return MenuKey(h, mp1, mp2);
    case msg::Button1Down: {
        int x = static_cast<std::int16_t>(Short1(mp1));
        std::lock_guard lk(S().mu);
        Window* w = FindL(h);
        if (!w) return 0;
        if (w->style & ms::TitleButton) {
            if (S().menuTrack == h) CloseMenuL();
            else OpenL(w, 0, true);
            return 1;
        }
        CellRect r = ScreenCellsL(w);
        auto cols = BarItemColsL(w, r);
        int c = r.c0 + x / kCellW;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (c < cols[i].first || c >= cols[i].second) continue;
            if (S().menuTrack == h && !w->menu->path.empty() && w->menu->path[0] == static_cast<int>(i)) {
                CloseMenuL();
            } else {
                OpenL(w, static_cast<int>(i), true);
                if (w->menu->items[i].sub.empty()) {
                    Chosen ch = ActivateHotL(w, true);
                    // Deliver after unlocking.
                    S().mu.unlock();
                    Deliver(ch);
                    S().mu.lock();
                }
            }
            return 1;
        }
        if (S().menuTrack == h) CloseMenuL();
        return 1;
    }
    default: return DefWindowProc(h, m, mp1, mp2);
    }
}

}  // namespace detail

using namespace detail;

HWND LoadMenu(HWND frame, HMODULE module, std::uint32_t id) {
    const ResourceModule* mod = ModuleOrProgram(module);
    if (!mod) return 0;
    const MenuDef* def = nullptr;
    for (const MenuDef& d : mod->menus)
        if (d.id == id) def = &d;
    if (!def) return 0;
    HWND menu = CreateWindow(frame, wc::Menu, "", ws::Visible | ms::ActionBar, 0, 0, 0, 0, frame, HWND_TOP, fid::Menu,
                             nullptr, nullptr);
    if (!menu) return 0;
    std::lock_guard lk(S().mu);
    Window* w = FindL(menu);
    if (!w) return 0;
    BuildMenuFromDefL(w, *def);
    if (Window* f = FindL(frame); f && f->frame) LayoutFrameL(f);
    return menu;
}

bool EnableMenuItem(HWND menu, std::uint16_t id, bool enable) {
    if (!IsWindow(1, menu)) return false;
    return SendMsg(menu, mm::SetItemAttr, MpFrom2Short(id, 1), MpFrom2Short(mia::Disabled, enable ? 0 : mia::Disabled)) != 0;
}

bool IsMenuItemEnabled(HWND menu, std::uint16_t id) {
    std::lock_guard lk(S().mu);
    Window* w = FindL(menu);
    if (!w || !w->menu) return false;
    MenuItem* it = FindMenuItem(w->menu->items, id, true);
    return it && !(it->attr & mia::Disabled);
}

}  // namespace gx
