// The menu control: menu bars, pull-downs and system menus, tracked with the keyboard and the
// pointer; the menu messages; how menus look and take clicks. Menus from resources and the
// lookup of items are in menuitems.cpp.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/look.h"

namespace gx {
namespace detail {

namespace {

// Runs a menu from input to command. MenuProc and MenuKey change a menu's state, above all its
// path: path[0] indexes the bar (or the title button's single item), and each later index is the
// highlight one level deeper. S().menuTrack names the one window whose menu takes keys and clicks.
// Drawing and clicks share the geometry of BarItemColsL and MenuBoxesL, and MenuClickL turns a
// click into a posted MenuHit or ButtonDown. Functions ending in L take no lock themselves;
// MenuProc and MenuKey hold S().mu around them, and a chosen command is posted after the lock is
// released.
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

// Disabled items count as selectable, so the highlight can rest on them. The result is -1 for an
// empty list or one made of separators, and that -1 can end up in path, which is why readers of
// path check for negative indexes.
int FirstSelectable(const std::vector<MenuEntry>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!(items[i].style & itemstyle::Separator)) return static_cast<int>(i);
    return -1;
}

// Moves the highlight one place in direction dir, wrapping at both ends and passing over
// separators. If nothing but separators is found after n tries, the highlight stays at from.
int Step(const std::vector<MenuEntry>& items, int from, int dir) {
    int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        // The second modulo keeps the index from going negative: with n = 5, i = 0 and dir = -1,
        // -1 % 5 is -1, then -1 + 5 = 4, the last item.
        i = ((i + dir) % n + n) % n;
        if (!(items[i].style & itemstyle::Separator)) return i;
    }
    return from;
}

// Starts tracking on w. Another window's menu and an open combo list are closed first, so that one
// popup at a time holds the input. An empty menu is left closed and menuTrack is not set to it.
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
    // An index outside the bar means "no particular item" and falls back to the first one that is
    // not a separator; menumsg::Open uses -1 for this.
    int top = barIndex >= 0 && barIndex < static_cast<int>(m.items.size()) ? barIndex : FirstSelectable(m.items);
    if (top < 0) top = 0;
    m.path.push_back(top);
    // A title button has nothing to highlight on its own, so its pull-down opens even when pull is
    // false. On a bar without pull, just the bar item is highlighted.
    if ((pull || (w->style & menustyle::TitleButton)) && !m.items[top].sub.empty())
        m.path.push_back(FirstSelectable(m.items[top].sub));
    S().menuTrack = w->h;
    ChangedL();
}

// Carries a choice out of the locked section. ActivateHotL fills it under the lock and Deliver
// posts it later; any stays false when a submenu was opened or nothing could be chosen.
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
    // The highlight can be -1 when a submenu holds nothing but separators, so the index is checked
    // before it is used.
    if (!items || hot < 0 || hot >= static_cast<int>(items->size())) return c;
    MenuEntry& it = (*items)[hot];
    if (it.style & itemstyle::Separator) return c;
    // A disabled item returns before CloseMenuL, so the menu stays open with that item
    // highlighted.
    if (it.attr & itemattr::Disabled) return c;
    if (!it.sub.empty()) {
        m.path.push_back(FirstSelectable(it.sub));
        ChangedL();
        return c;
    }
    c.any = true;
    c.id = it.id;
    c.mouse = mouse;
    // The command goes to the owner, or to the parent when the menu has no owner.
    c.target = w->owner ? w->owner : w->parent;
    // The order matters: anything chosen from a title button's menu is a system command, whatever
    // the item's own style, and SystemCommand wins over Help.
    if ((it.style & itemstyle::SystemCommand) || (w->style & menustyle::TitleButton))
        c.message = msg::SystemCommand;
    else if (it.style & itemstyle::Help)
        c.message = msg::Help;
    else
        c.message = msg::Command;
    CloseMenuL();
    return c;
}

// Call this without S().mu held. The second parameter carries source::Menu in its low half and 1
// in its high half for a mouse choice, 0 for a keyboard one.
void Deliver(const Chosen& c) {
    if (!c.any) return;
    Post(c.target, c.message, NumberParam(c.id), MakeParam(source::Menu, c.mouse ? 1 : 0));
}

// Handles one key for the tracked menu. It returns 1 for a key the menu has taken, releases and
// unknown keys included, and 0 when this window is not tracking. Changes to path happen under the
// lock; the help request and the command are held in locals until it is released.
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
        // This refers to an element inside path. Once path is pushed to, popped, reassigned or
        // cleared, hot must not be used again, so each case below touches it before such a change.
        int& hot = m.path.back();
        // Moves along the bar with the pull-down open: path is cut to the new bar item, then its
        // first selectable entry is added if it has a submenu.
        auto pullBar = [&](int dir) {
            int next = Step(m.items, m.path[0], dir);
            m.path.assign(1, next);
            if (!m.items[next].sub.empty()) m.path.push_back(FirstSelectable(m.items[next].sub));
        };
        switch (key) {
        case key::Esc:
            // Esc goes back one level. On a bar, path {1, 0} becomes {1}, and a second Esc closes
            // the menu. Under a title button the first pull-down is already the outermost level to
            // leave, so Esc at length 2 closes everything.
            if (L <= 1 || (L == 2 && !bar)) CloseMenuL();
            else m.path.pop_back();
            break;
        case key::F10: CloseMenuL(); break;
        case key::Left:
            // Left depends on depth: on the bar it moves the highlight, in a nested submenu it
            // goes back to the parent box, and in a bar's first pull-down it switches to the
            // neighbouring pull-down.
            if (L == 1 && bar) hot = Step(*items, hot, -1);
            else if (L > 2) m.path.pop_back();
            else if (bar) pullBar(-1);
            break;
        case key::Right:
            // Right mirrors this, except that a highlighted item with a submenu opens it before
            // the neighbouring bar item is considered.
            if (L == 1 && bar) hot = Step(*items, hot, 1);
            else if (hot >= 0 && hot < static_cast<int>(items->size()) && !(*items)[hot].sub.empty()) m.path.push_back(FirstSelectable((*items)[hot].sub));
            else if (bar) pullBar(1);
            break;
        case key::Up:
            if (L >= 2) hot = Step(*items, hot, -1);
            break;
        case key::Down:
            // On the bar, Down acts like Enter: it opens the pull-down, or chooses a bar item that
            // has no submenu.
            if (L == 1) c = ActivateHotL(w, false);
            else hot = Step(*items, hot, 1);
            break;
        case key::Enter:
        case key::PadEnter: c = ActivateHotL(w, false); break;
        case key::F1:
            // The item id and the target are read before CloseMenuL clears path. With no valid
            // highlight helpHwnd stays empty, and F1 just closes the menu.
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
                // The first item with this mnemonic wins, at the deepest open level. A disabled
                // match takes the highlight but is not chosen.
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

}  // namespace

// Ends tracking for whichever window holds it, not for a given one. menuTrack is reset even if
// that window can no longer be found, so a stale handle does not keep the input.
void CloseMenuL() {
    if (WindowRec* w = FindL(S().menuTrack); w && w->menu) {
        w->menu->open = false;
        w->menu->path.clear();
    }
    S().menuTrack = {};
    ChangedL();
}

namespace {

// ---- The item messages -------------------------------------------------------------------

// The item `id` of menu window `h`, searching submenus when `deep`; nullptr when the window
// or the item is missing. The lock is held.
MenuEntry* ItemL(Window h, std::uint16_t id, bool deep) {
    WindowRec* w = FindL(h);
    return w ? FindMenuItem(w->menu->items, id, deep) : nullptr;
}

// Inserts an item at item->position (past the last: at the end); answers its index.
Reply AddItem(Window h, const MenuItem* item, const char* text) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || !item) return static_cast<Reply>(menuitem::NotFound);
    MenuEntry e;
    e.id = item->id;
    e.style = item->style;
    e.attr = item->attributes;
    e.bitmap = item->bitmap;
    e.text = text ? text : "";
    auto& v = w->menu->items;
    const std::size_t at = item->position > v.size() ? v.size() : item->position;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    ChangedL();
    return at;
}

// Removes the first item `id` that is not a separator, looking into each item's submenu
// before the next item when `deep`.
bool RemoveItemFrom(std::vector<MenuEntry>& items, std::uint16_t id, bool deep) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->id == id && !(it->style & itemstyle::Separator)) {
            items.erase(it);
            return true;
        }
        if (deep && RemoveItemFrom(it->sub, id, deep)) return true;
    }
    return false;
}

// An open menu closes when one of its items goes.
Reply RemoveItem(Window h, std::uint16_t id, bool deep) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w) return 0;
    const bool removed = RemoveItemFrom(w->menu->items, id, deep);
    if (removed && S().menuTrack == h) CloseMenuL();
    ChangedL();
    return removed ? 1 : 0;
}

Reply ReadItem(Window h, std::uint16_t id, bool deep, MenuItem* out) {
    if (!out) return 0;
    std::lock_guard lk(S().mu);
    const MenuEntry* it = ItemL(h, id, deep);
    if (!it) return 0;
    *out = MenuItem{it->id, 0, it->style, it->attr, it->bitmap};
    return 1;
}

// The item takes style, attributes and bitmap from `from`.
Reply ChangeItem(Window h, std::uint16_t id, bool deep, const MenuItem* from) {
    if (!from) return 0;
    std::lock_guard lk(S().mu);
    MenuEntry* it = ItemL(h, id, deep);
    if (!it) return 0;
    it->style = from->style;
    it->attr = from->attributes;
    it->bitmap = from->bitmap;
    ChangedL();
    return 1;
}

Reply CountItems(Window h) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    return w ? w->menu->items.size() : 0;
}

Reply IdAtPosition(Window h, Param index) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || index >= w->menu->items.size()) return menuitem::NotFound;
    return w->menu->items[index].id;
}

// Sets the attributes under `mask` to `values`.
Reply ChangeItemAttributes(Window h, std::uint16_t id, bool deep, std::uint16_t mask, std::uint16_t values) {
    std::lock_guard lk(S().mu);
    MenuEntry* it = ItemL(h, id, deep);
    if (!it) return 0;
    it->attr = static_cast<std::uint16_t>((it->attr & ~mask) | (values & mask));
    ChangedL();
    return 1;
}

Reply ReadItemAttributes(Window h, std::uint16_t id, bool deep, std::uint16_t mask) {
    std::lock_guard lk(S().mu);
    const MenuEntry* it = ItemL(h, id, deep);
    return it ? (it->attr & mask) : 0;
}

Reply ChangeItemText(Window h, std::uint16_t id, const char* text) {
    std::lock_guard lk(S().mu);
    MenuEntry* it = ItemL(h, id, true);
    if (!it) return 0;
    it->text = text ? text : "";
    ChangedL();
    return 1;
}

// Copies the item's text into buffer (cut to size - 1 characters); answers the length.
Reply ReadItemText(Window h, std::uint16_t id, std::size_t size, char* buffer) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || !buffer || size == 0) return 0;
    buffer[0] = 0;
    const MenuEntry* it = FindMenuItem(w->menu->items, id, true);
    if (!it) return 0;
    std::size_t n = std::min(it->text.size(), size - 1);
    std::memcpy(buffer, it->text.data(), n);
    buffer[n] = 0;
    return n;
}

// The item shows `bitmap` from now on.
Reply ChangeItemBitmap(Window h, std::uint16_t id, Bitmap bitmap) {
    std::lock_guard lk(S().mu);
    MenuEntry* it = ItemL(h, id, true);
    if (!it) return 0;
    it->bitmap = bitmap;
    it->style |= itemstyle::Bitmap;
    ChangedL();
    return 1;
}

// ---- Opening, clicking and choosing ------------------------------------------------------

// Opens a shown menu at bar item `barIndex` (-1: the first that can be), pulled down when
// `pull`.
Reply OpenMenu(Window h, int barIndex, bool pull) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || !VisibleL(w)) return 0;
    OpenL(w, barIndex, pull);
    return 1;
}

// A click on item `index` of the pull-down at `level` (1 = the first) of the open menu:
// opens its submenu or chooses it. Answers 0 when the menu is not open that deep; and when
// the item is past the end or a separator, the menu stays open with the levels below
// `level` closed.
Reply HitItem(Window h, std::size_t level, std::size_t index) {
    Chosen c;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w || S().menuTrack != h) return 0;
        MenuState& ms = *w->menu;
        if (level == 0 || level > ms.path.size()) return 0;
        ms.path.resize(level);
        ms.path.push_back(static_cast<int>(index));
        const std::vector<MenuEntry>* items = ListAtL(ms, level);
        if (!items || index >= items->size() || ((*items)[index].style & itemstyle::Separator)) {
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

// The path of a packed choice: one index a level, 8 bits each, the first level lowest.
std::vector<int> UnpackPath(Param packed, std::size_t levels) {
    std::vector<int> path;
    for (std::size_t i = 0; i < levels; ++i) path.push_back(static_cast<int>((packed >> (8 * i)) & 0xFF));
    return path;
}

// Opens the menu along `path` and acts on its last item; the menu closes again when nothing
// was chosen.
Reply ChooseAlong(Window h, std::vector<int> path) {
    Chosen c;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        MenuState& ms = *w->menu;
        if (S().menuTrack && S().menuTrack != h) CloseMenuL();
        ms.open = true;
        S().menuTrack = h;
        ms.path = std::move(path);
        c = ActivateHotL(w, false);
        if (!c.any) CloseMenuL();
    }
    Deliver(c);
    return 1;
}

// The bar item whose columns hold `column`, or -1.
int BarItemAt(const std::vector<std::pair<int, int>>& cols, int column) {
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (column >= cols[i].first && column < cols[i].second) return static_cast<int>(i);
    return -1;
}

// A click at x (pixels in the window): a title button opens its menu or closes it. On a
// bar, the item clicked pulls down, or closes when it is the one pulled down, and an item
// without a submenu is chosen at once; a click beside the items closes the menu.
Reply ClickMenu(Window h, int x) {
    Chosen c;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        if (w->style & menustyle::TitleButton) {
            if (S().menuTrack == h) CloseMenuL();
            else OpenL(w, 0, true);
            return 1;
        }
        const CellRect r = ScreenCellsL(w);
        const int item = BarItemAt(BarItemColsL(w, r), r.c0 + x / kCellW);
        if (item < 0) {
            if (S().menuTrack == h) CloseMenuL();
            return 1;
        }
        if (S().menuTrack == h && !w->menu->path.empty() && w->menu->path[0] == item) {
            CloseMenuL();
        } else {
            OpenL(w, item, true);
            if (w->menu->items[static_cast<std::size_t>(item)].sub.empty()) c = ActivateHotL(w, true);
        }
    }
    Deliver(c);
    return 1;
}

}  // namespace

Reply MenuProc(Window h, MessageId m, Param param1, Param param2) {
    // The item messages name an item by id in Low16 of param1; High16 1 searches submenus.
    const std::uint16_t id = Low16(param1);
    const bool deep = High16(param1) != 0;
    switch (m) {
    case menumsg::InsertItem:
        return AddItem(h, PointerFromParam<const MenuItem>(param1), PointerFromParam<const char>(param2));
    case menumsg::DeleteItem: return RemoveItem(h, id, deep);
    case menumsg::QueryItem: return ReadItem(h, id, deep, PointerFromParam<MenuItem>(param2));
    case menumsg::SetItem: return ChangeItem(h, id, deep, PointerFromParam<const MenuItem>(param2));
    case menumsg::QueryItemCount: return CountItems(h);
    case menumsg::ItemIdFromPosition: return IdAtPosition(h, param1);
    case menumsg::SetItemAttr: return ChangeItemAttributes(h, id, deep, Low16(param2), High16(param2));
    case menumsg::QueryItemAttr: return ReadItemAttributes(h, id, deep, Low16(param2));
    case menumsg::SetItemText: return ChangeItemText(h, id, PointerFromParam<const char>(param2));
    case menumsg::QueryItemText: return ReadItemText(h, id, High16(param1), PointerFromParam<char>(param2));
    case menumsg::SetItemBitmap: return ChangeItemBitmap(h, id, HandleFromParam<Bitmap>(param2));
    case menumsg::Open: return OpenMenu(h, static_cast<int>(param1) - 1, param2 != 0);
    case imsg::MenuHit: return HitItem(h, param1, param2);
    case imsg::MenuChoose: return ChooseAlong(h, UnpackPath(param1, param2));
    case msg::Char: return MenuKey(h, param1, param2);
    case msg::ButtonDown: return ClickMenu(h, static_cast<std::int16_t>(Low16(param1)));
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

// Gives each bar item a half-open column range: one column in from the edge, two columns of
// padding, one column between items. From column 0, two texts 4 wide get {1, 7} and {8, 14}.
// Separators get a range too, so that positions here match indexes in items.
std::vector<std::pair<int, int>> BarItemColsL(WindowRec* menu, const CellRect& r) {
    std::vector<std::pair<int, int>> out;
    int c = r.c0 + 1;
    for (const MenuEntry& it : menu->menu->items) {
        int w = TextWidth(StripMnemonic(it.text)) + 2;
        out.emplace_back(c, c + w);
        c += w + 1;
    }
    return out;
}

// Lays out one box per open level, outermost first. The items pointers lead into the menu's own
// tree, so the boxes must be used before any item is added or removed.
std::vector<MenuBox> MenuBoxesL(WindowRec* menu) {
    std::vector<MenuBox> out;
    MenuState& m = *menu->menu;
    if (!m.open || m.path.empty()) return out;
    State& s = S();
    int cols = s.screenW / kCellW, rows = s.screenH / kCellH;
    CellRect r = ScreenCellsL(menu);
    std::vector<MenuEntry>* items = &m.items;
    int anchorC, anchorR;
    if (menu->style & menustyle::TitleButton) {
        anchorC = r.c0;
        anchorR = r.r1;
    } else {
        auto bar = BarItemColsL(menu, r);
        if (m.path[0] < 0 || m.path[0] >= static_cast<int>(bar.size())) return out;
        anchorC = bar[m.path[0]].first;
        anchorR = r.r1;
    }
    for (std::size_t level = 1; level < m.path.size(); ++level) {
        // The box at this level lists the children of the item highlighted one level up.
        int idx = m.path[level - 1];
        if (idx < 0 || idx >= static_cast<int>(items->size())) break;
        std::vector<MenuEntry>* sub = &(*items)[idx].sub;
        if (sub->empty()) break;
        int width = 0;
        for (const MenuEntry& it : *sub) {
            int w = TextWidth(StripMnemonic(it.text));
            std::string sc = ShortcutText(it.text);
            if (!sc.empty()) w += 3 + TextWidth(sc);
            if (!it.sub.empty()) w += 2;
            width = std::max(width, w);
        }
        // Adds two borders, the check mark column and a blank at the right. A text 4 wide with a
        // shortcut 2 wide takes 4 + 3 + 2 = 9, so the box is 13 wide.
        width += 4;
        int height = static_cast<int>(sub->size()) + 2;
        // Shifts the box left until it fits; one wider than the screen starts at column 0.
        int c0 = std::min(anchorC, cols - width);
        c0 = std::max(0, c0);
        int r0 = anchorR;
        // Shifts the box up when it would run off the bottom: with 25 rows, an anchor at 20 and
        // height 8, it starts at row 17.
        if (r0 + height > rows) r0 = std::max(0, rows - height);
        MenuBox b;
        b.box = CellRect{c0, r0, c0 + width, r0 + height};
        b.items = sub;
        b.level = static_cast<int>(level);
        b.hot = m.path[level];
        out.push_back(b);
        items = sub;
        // The next box overlaps this one's right border and starts on the row of the highlighted
        // item.
        anchorC = b.box.c1 - 1;
        anchorR = b.box.r0 + 1 + std::max(0, b.hot);
    }
    return out;
}

void DrawMenuWindow(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    MenuState& m = *w->menu;
    bool tracking = S().menuTrack == w->h && m.open;
    CellRect cl = r.Intersect(clip);
    if (w->style & menustyle::TitleButton) {
        // The system menu: a button at the left of the title bar.
        Window frame = w->parent;
        bool active = S().active == frame;
        std::uint8_t bg = tracking ? kHotBg : (active ? col::Blue : kFace);
        std::uint8_t fg = tracking ? kText : (active ? col::BrightWhite : kText);
        for (int c = r.c0; c < r.c1; ++c) fb.Put(c, r.r0, U' ', fg, bg, 0, cl);
        fb.Text(r.c0, r.r0, "[≡]", fg, bg, cattr::Bold, cl);
        return;
    }
    fb.Fill(r, Cell{U' ', kText, kFace, 0}, clip);
    auto cols = BarItemColsL(w, r);
    for (std::size_t i = 0; i < m.items.size() && i < cols.size(); ++i) {
        const MenuEntry& it = m.items[i];
        bool hot = tracking && !m.path.empty() && m.path[0] == static_cast<int>(i);
        bool dis = (it.attr & itemattr::Disabled) != 0;
        std::uint8_t bg = hot ? kHotBg : kFace;
        std::uint8_t fg = dis ? kDisabled : kText;
        std::uint8_t attr = dis ? cattr::Dim : 0;
        for (int c = cols[i].first; c < cols[i].second; ++c) fb.Put(c, r.r0, U' ', fg, bg, attr, cl);
        MnemonicText(fb, cols[i].first + 1, r.r0, CutAtTab(it.text), fg, bg, kMnemonic, attr, cl);
    }
}

// Clips to the whole screen, not to the menu's window, since the box hangs outside that window.
void DrawPulldown(FrameBuffer& fb, const MenuBox& b) {
    CellRect all = fb.Whole();
    fb.Fill(b.box, Cell{U' ', kText, kFace, 0}, all);
    DrawBox(fb, b.box, kSingle, kText, kFace, all);
    int inner0 = b.box.c0 + 1, inner1 = b.box.c1 - 1;
    for (std::size_t i = 0; i < b.items->size(); ++i) {
        const MenuEntry& it = (*b.items)[i];
        int y = b.box.r0 + 1 + static_cast<int>(i);
        if (it.style & itemstyle::Separator) {
            // The tee pieces replace the side borders DrawBox has drawn, so the box must be drawn
            // first.
            fb.Put(b.box.c0, y, kSingle.lt, kText, kFace, 0, all);
            for (int c = inner0; c < inner1; ++c) fb.Put(c, y, kSingle.h, kText, kFace, 0, all);
            fb.Put(b.box.c1 - 1, y, kSingle.rt, kText, kFace, 0, all);
            continue;
        }
        bool hot = b.hot == static_cast<int>(i);
        bool dis = (it.attr & itemattr::Disabled) != 0;
        std::uint8_t bg = hot ? kHotBg : kFace;
        std::uint8_t fg = dis ? kDisabled : kText;
        std::uint8_t attr = dis ? cattr::Dim : 0;
        for (int c = inner0; c < inner1; ++c) fb.Put(c, y, U' ', fg, bg, attr, all);
        if (it.attr & itemattr::Checked) fb.Put(inner0, y, U'√', fg, bg, attr, all);
        std::string text = it.text;
        if ((it.style & itemstyle::Bitmap) && text.empty()) text = "≡";
        MnemonicText(fb, inner0 + 1, y, CutAtTab(text), fg, bg, kMnemonic, attr, all);
        std::string sc = ShortcutText(it.text);
        // Right-aligned with one blank before the border: with inner1 = 12 and a shortcut 2 wide
        // it starts at column 9.
        if (!sc.empty()) fb.Text(inner1 - 1 - TextWidth(sc), y, sc, fg, bg, attr, all);
        if (!it.sub.empty()) fb.Put(inner1 - 1, y, U'►', fg, bg, attr, all);
    }
}

bool MenuClickL(WindowRec* m, int c, int r, int x, int y) {
    auto boxes = MenuBoxesL(m);
    // Goes from the deepest box outwards, because a submenu overlaps its parent and must get the
    // click first.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (!it->box.Contains(c, r)) continue;
        int idx = r - it->box.r0 - 1;
        // On the top or bottom border idx falls outside the list, and the click is swallowed
        // without a message.
        if (idx >= 0 && idx < static_cast<int>(it->items->size()))
            PostInputL(m->h, imsg::MenuHit, static_cast<Param>(it->level), static_cast<Param>(idx));
        return true;
    }
    if (VisibleCellsL(m).Contains(c, r)) {
        int ox, oy;
        ScreenOriginL(m, ox, oy);
        // ButtonDown expects a position relative to the window, so the window's screen origin is
        // subtracted first.
        PostInputL(m->h, msg::ButtonDown, MakeParam(static_cast<std::uint16_t>(x - ox), static_cast<std::uint16_t>(y - oy)), 0);
        return true;
    }
    CloseMenuL();   // a click elsewhere closes the menu and goes nowhere
    return true;
}

}  // namespace detail
}  // namespace gx
