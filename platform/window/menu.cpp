// Menus: menu bars, pull-downs and system menus; loading them from resources; keyboard and
// pointer tracking.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

std::vector<MenuEntry>* ListAtL(MenuState& m, std::size_t level) {
    // The items shown at `level` (0 = the bar or the title button's single item).
    std::vector<MenuEntry>* items = &m.items;
    for (std::size_t l = 0; l < level; ++l) {
        if (l >= m.path.size()) return nullptr;
        int idx = m.path[l];
        if (idx < 0 || idx >= static_cast<int>(items->size())) return nullptr;
        items = &(*items)[idx].sub;
    }
    return items;
}

int FirstSelectable(const std::vector<MenuEntry>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!(items[i].style & itemstyle::Separator)) return static_cast<int>(i);
    return -1;
}

int Step(const std::vector<MenuEntry>& items, int from, int dir) {
    int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = ((i + dir) % n + n) % n;
        if (!(items[i].style & itemstyle::Separator)) return i;
    }
    return from;
}

void OpenL(WindowRec* w, int barIndex, bool pull) {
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
    if ((pull || (w->style & menustyle::TitleButton)) && !m.items[top].sub.empty())
        m.path.push_back(FirstSelectable(m.items[top].sub));
    S().menuTrack = w->h;
    ChangedL();
}

struct Chosen {
    bool any = false;
    Window target{};
    MessageId message = 0;
    std::uint16_t id = 0;
    bool mouse = false;
};

// Acts on the highlighted item of the deepest level: opens its submenu or chooses it.
Chosen ActivateHotL(WindowRec* w, bool mouse) {
    Chosen c;
    MenuState& m = *w->menu;
    if (m.path.empty()) return c;
    std::vector<MenuEntry>* items = ListAtL(m, m.path.size() - 1);
    int hot = m.path.back();
    if (!items || hot < 0 || hot >= static_cast<int>(items->size())) return c;
    MenuEntry& it = (*items)[hot];
    if (it.style & itemstyle::Separator) return c;
    if (it.attr & itemattr::Disabled) return c;
    if (!it.sub.empty()) {
        m.path.push_back(FirstSelectable(it.sub));
        ChangedL();
        return c;
    }
    c.any = true;
    c.id = it.id;
    c.mouse = mouse;
    c.target = w->owner ? w->owner : w->parent;
    if ((it.style & itemstyle::SystemCommand) || (w->style & menustyle::TitleButton))
        c.message = msg::SystemCommand;
    else if (it.style & itemstyle::Help)
        c.message = msg::Help;
    else
        c.message = msg::Command;
    CloseMenuL();
    return c;
}

void Deliver(const Chosen& c) {
    if (!c.any) return;
    Post(c.target, c.message, NumberParam(c.id), MakeParam(source::Menu, c.mouse ? 1 : 0));
}

Reply MenuKey(Window h, Param param1, Param param2) {
    std::uint16_t fl = Low16(param1);
    if (fl & keyflag::Release) return 1;
    std::uint16_t key = (fl & keyflag::VirtualKey) ? High16(param2) : 0;
    char letter = (fl & keyflag::Char) ? static_cast<char>(std::tolower(Low16(param2) & 0xFF)) : 0;
    Chosen c;
    std::uint32_t helpFrame = 0;
    std::uint16_t helpItem = 0;
    Window helpHwnd{};
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !w->menu || S().menuTrack != h) return 0;
        MenuState& m = *w->menu;
        bool bar = !(w->style & menustyle::TitleButton);
        std::size_t L = m.path.size();
        if (L == 0) {
            CloseMenuL();
            return 1;
        }
        std::vector<MenuEntry>* items = ListAtL(m, L - 1);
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
        case key::Esc:
            if (L <= 1 || (L == 2 && !bar)) CloseMenuL();
            else m.path.pop_back();
            break;
        case key::F10: CloseMenuL(); break;
        case key::Left:
            if (L == 1 && bar) hot = Step(*items, hot, -1);
            else if (L > 2) m.path.pop_back();
            else if (bar) pullBar(-1);
            break;
        case key::Right:
            if (L == 1 && bar) hot = Step(*items, hot, 1);
            else if (hot >= 0 && hot < static_cast<int>(items->size()) && !(*items)[hot].sub.empty()) m.path.push_back(FirstSelectable((*items)[hot].sub));
            else if (bar) pullBar(1);
            break;
        case key::Up:
            if (L >= 2) hot = Step(*items, hot, -1);
            break;
        case key::Down:
            if (L == 1) c = ActivateHotL(w, false);
            else hot = Step(*items, hot, 1);
            break;
        case key::Enter:
        case key::PadEnter: c = ActivateHotL(w, false); break;
        case key::F1:
            if (hot >= 0 && hot < static_cast<int>(items->size())) {
                helpItem = (*items)[hot].id;
                helpHwnd = w->owner ? w->owner : w->parent;
                if (WindowRec* f = FindL(helpHwnd)) helpFrame = f->id;
            }
            // The help window that answers takes the keys: the menu closes first, as when
            // an item is chosen.
            CloseMenuL();
            break;
        default:
            if (letter) {
                for (std::size_t i = 0; i < items->size(); ++i)
                    if (MnemonicOf((*items)[i].text) == letter && !((*items)[i].style & itemstyle::Separator)) {
                        hot = static_cast<int>(i);
                        c = ActivateHotL(w, false);
                        break;
                    }
            }
            break;
        }
        ChangedL();
    }
    if (helpHwnd) RequestHelp(helpmode::Menu, helpHwnd, helpFrame, helpItem);
    Deliver(c);
    return 1;
}

void ToItems(const MenuDef& def, std::size_t& i, int level, std::vector<MenuEntry>& out) {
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
            if (!out.back().sub.empty()) out.back().style |= itemstyle::Submenu;
            continue;
        }
        MenuEntry it;
        it.id = d.id;
        it.text = d.text ? d.text : "";
        it.style = d.style ? d.style : (d.text ? itemstyle::Text : itemstyle::Separator);
        it.attr = d.attribute;
        out.push_back(std::move(it));
        ++i;
    }
}

bool FindPath(std::vector<MenuEntry>& items, const std::vector<std::string>& path, std::size_t at,
              std::vector<int>& out, std::string& why) {
    if (at >= path.size()) return true;
    std::string want = StripMnemonic(path[at]);
    for (std::size_t i = 0; i < items.size(); ++i) {
        MenuEntry& it = items[i];
        if (it.style & itemstyle::Separator) continue;
        std::string have = StripMnemonic(it.text);
        if ((it.style & itemstyle::Bitmap) && have.empty()) have = "System menu";
        bool eq = have.size() == want.size() &&
                  std::equal(have.begin(), have.end(), want.begin(), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                  });
        if (!eq) continue;
        if (it.attr & itemattr::Disabled) {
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
        if (!(it.style & itemstyle::Separator)) all += (all.empty() ? "" : ", ") + ("\"" + StripMnemonic(it.text) + "\"");
    why = "no menu item \"" + want + "\" (items: " + all + ")";
    return false;
}

}  // namespace

std::vector<MenuEntry> DefaultSystemMenu() {
    auto item = [](std::uint16_t id, const char* text) {
        MenuEntry it;
        it.id = id;
        it.text = text;
        it.style = itemstyle::Text | itemstyle::SystemCommand;
        return it;
    };
    MenuEntry sep;
    sep.style = itemstyle::Separator;
    return {item(syscmd::Restore, "~Restore"), item(syscmd::Move, "~Move\tAlt+F7"), item(syscmd::Size, "~Size\tAlt+F8"),
            item(syscmd::Minimize, "Mi~nimize"), item(syscmd::Maximize, "Ma~ximize"), sep, item(syscmd::Close, "~Close\tAlt+F4")};
}

MenuEntry* FindMenuItem(std::vector<MenuEntry>& items, std::uint16_t id, bool deep) {
    for (MenuEntry& it : items) {
        if (it.id == id && !(it.style & itemstyle::Separator)) return &it;
        if (deep)
            if (MenuEntry* f = FindMenuItem(it.sub, id, true)) return f;
    }
    return nullptr;
}

bool MenuItemDisabledL(Window frame, std::uint16_t id) {
    WindowRec* m = FindL(WindowFromIDL(frame, frameid::Menu));
    if (!m || !m->menu) return false;
    MenuEntry* it = FindMenuItem(m->menu->items, id, true);
    return it && (it->attr & itemattr::Disabled);
}

void CloseMenuL() {
    if (WindowRec* w = FindL(S().menuTrack); w && w->menu) {
        w->menu->open = false;
        w->menu->path.clear();
    }
    S().menuTrack = {};
    ChangedL();
}

void BuildMenuFromDefL(WindowRec* menu, const MenuDef& def) {
    std::size_t i = 0;
    menu->menu->items.clear();
    ToItems(def, i, 0, menu->menu->items);
}

std::string ChooseMenuPath(Window frame, const std::vector<std::string>& path) {
    if (path.empty()) return "no menu item named";
    std::lock_guard lk(S().mu);
    Window menuH = WindowFromIDL(frame, frameid::Menu);
    std::vector<std::string> p = path;
    // "System menu" names the title-bar menu.
    std::string first = StripMnemonic(p[0]);
    std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
    if (first == "system menu") menuH = WindowFromIDL(frame, frameid::SystemMenu);
    WindowRec* m = FindL(menuH);
    if (!m || !m->menu) return "the window has no menu";
    if (!VisibleL(m)) return "the menu is hidden";
    std::vector<int> idx;
    std::string why;
    if (!FindPath(m->menu->items, p, 0, idx, why)) return why;
    if (idx.size() > 4) return "menu path too deep";
    Param packed = 0;
    for (std::size_t i = 0; i < idx.size(); ++i) packed |= static_cast<Param>(idx[i] & 0xFF) << (8 * i);
    PostInputL(menuH, imsg::MenuChoose, packed, idx.size());
    return "";
}

Reply MenuProc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case menumsg::InsertItem: {
        auto* mi = PointerFromParam<MenuItem>(param1);
        const char* text = PointerFromParam<const char>(param2);
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !mi) return static_cast<Reply>(menuitem::NotFound);
        MenuEntry it;
        it.id = mi->id;
        it.style = mi->style;
        it.attr = mi->attributes;
        it.bitmap = mi->bitmap;
        it.text = text ? text : "";
        auto& v = w->menu->items;
        std::size_t at = mi->position > v.size() ? v.size() : mi->position;
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
        ChangedL();
        return at;
    }
    case menumsg::DeleteItem: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        std::function<bool(std::vector<MenuEntry>&)> del = [&](std::vector<MenuEntry>& v) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it->id == Low16(param1) && !(it->style & itemstyle::Separator)) {
                    v.erase(it);
                    return true;
                }
                if (High16(param1) && del(it->sub)) return true;
            }
            return false;
        };
        bool ok = del(w->menu->items);
        if (ok && S().menuTrack == h) CloseMenuL();
        ChangedL();
        return ok ? 1 : 0;
    }
    case menumsg::QueryItem:
    case menumsg::SetItem: {
        auto* mi = PointerFromParam<MenuItem>(param2);
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !mi) return 0;
        MenuEntry* it = FindMenuItem(w->menu->items, Low16(param1), High16(param1) != 0);
        if (!it) return 0;
        if (m == menumsg::QueryItem) {
            *mi = MenuItem{it->id, 0, it->style, it->attr, it->bitmap};
        } else {
            it->style = mi->style;
            it->attr = mi->attributes;
            it->bitmap = mi->bitmap;
            ChangedL();
        }
        return 1;
    }
    case menumsg::QueryItemCount: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        return w ? w->menu->items.size() : 0;
    }
    case menumsg::ItemIdFromPosition: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || param1 >= w->menu->items.size()) return menuitem::NotFound;
        return w->menu->items[param1].id;
    }
    case menumsg::SetItemAttr: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        MenuEntry* it = FindMenuItem(w->menu->items, Low16(param1), High16(param1) != 0);
        if (!it) return 0;
        std::uint16_t mask = Low16(param2), val = High16(param2);
        it->attr = static_cast<std::uint16_t>((it->attr & ~mask) | (val & mask));
        ChangedL();
        return 1;
    }
    case menumsg::QueryItemAttr: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        MenuEntry* it = FindMenuItem(w->menu->items, Low16(param1), High16(param1) != 0);
        return it ? (it->attr & Low16(param2)) : 0;
    }
    case menumsg::SetItemText: {
        const char* t = PointerFromParam<const char>(param2);
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        MenuEntry* it = FindMenuItem(w->menu->items, Low16(param1), true);
        if (!it) return 0;
        it->text = t ? t : "";
        ChangedL();
        return 1;
    }
    case menumsg::QueryItemText: {
        char* buf = PointerFromParam<char>(param2);
        std::size_t size = High16(param1);
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !buf || size == 0) return 0;
        buf[0] = 0;
        MenuEntry* it = FindMenuItem(w->menu->items, Low16(param1), true);
        if (!it) return 0;
        std::size_t n = std::min(it->text.size(), size - 1);
        std::memcpy(buf, it->text.data(), n);
        buf[n] = 0;
        return n;
    }
    case menumsg::SetItemBitmap: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        MenuEntry* it = FindMenuItem(w->menu->items, Low16(param1), true);
        if (!it) return 0;
        it->bitmap = static_cast<Bitmap>(param2);
        it->style |= itemstyle::Bitmap;
        ChangedL();
        return 1;
    }
    case menumsg::Open: {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || !VisibleL(w)) return 0;
        OpenL(w, static_cast<int>(param1) - 1, param2 != 0);
        return 1;
    }
    case imsg::MenuHit: {
        Chosen c;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindL(h);
            if (!w || S().menuTrack != h) return 0;
            MenuState& ms = *w->menu;
            std::size_t level = param1;
            if (level == 0 || level > ms.path.size()) return 0;
            ms.path.resize(level);
            ms.path.push_back(static_cast<int>(param2));
            std::vector<MenuEntry>* items = ListAtL(ms, level);
            if (!items || static_cast<std::size_t>(param2) >= items->size() || ((*items)[param2].style & itemstyle::Separator)) {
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
            WindowRec* w = FindL(h);
            if (!w) return 0;
            MenuState& ms = *w->menu;
            if (S().menuTrack && S().menuTrack != h) CloseMenuL();
            ms.open = true;
            S().menuTrack = h;
            ms.path.clear();
            for (std::size_t i = 0; i < param2; ++i) ms.path.push_back(static_cast<int>((param1 >> (8 * i)) & 0xFF));
            c = ActivateHotL(w, false);
            if (!c.any) CloseMenuL();
        }
        Deliver(c);
        return 1;
    }
    case msg::Char: return MenuKey(h, param1, param2);
    case msg::ButtonDown: {
        int x = static_cast<std::int16_t>(Low16(param1));
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        if (w->style & menustyle::TitleButton) {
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
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

}  // namespace detail

using namespace detail;

Window LoadMenu(Window frame, Module module, std::uint32_t id) {
    const ResourceModule* mod = ModuleOrProgram(module);
    if (!mod) return {};
    const MenuDef* def = nullptr;
    for (const MenuDef& d : mod->menus)
        if (d.id == id) def = &d;
    if (!def) return {};
    Window menu = CreateWindow(frame, classname::Menu, "", style::Visible | menustyle::MenuBar, 0, 0, 0, 0, frame, kTop, frameid::Menu,
                             nullptr, nullptr);
    if (!menu) return {};
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(menu);
    if (!w) return {};
    BuildMenuFromDefL(w, *def);
    if (WindowRec* f = FindL(frame); f && f->frame) LayoutFrameL(f);
    return menu;
}

bool EnableMenuItem(Window menu, std::uint16_t id, bool enable) {
    if (!IsWindow({}, menu)) return false;
    return Send(menu, menumsg::SetItemAttr, MakeParam(id, 1), MakeParam(itemattr::Disabled, enable ? 0 : itemattr::Disabled)) != 0;
}

bool IsMenuItemEnabled(Window menu, std::uint16_t id) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(menu);
    if (!w || !w->menu) return false;
    MenuEntry* it = FindMenuItem(w->menu->items, id, true);
    return it && !(it->attr & itemattr::Disabled);
}

}  // namespace gx
