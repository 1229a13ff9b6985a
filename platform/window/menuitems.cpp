// Menu items: menus built from resources, the standard system menu, items found by id or by
// their texts (for scenarios), and enabling items.
#include <algorithm>
#include <cctype>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {

// Builds menu items from resources and finds them again by id or by text. ToItems turns a
// resource's flat list, where each entry has a level, into the nested lists that the menu control
// uses; LoadMenu puts the result into a new menu window. FindMenuItem serves lookups by id, while
// ChooseMenuPath resolves a list of texts into indexes and posts them as one MenuChoose message.
// That message is handled later, so success there means the request was queued.
void ToItems(const MenuDef& def, std::size_t& i, int level, std::vector<MenuEntry>& out) {
    while (i < def.items.size()) {
        const MenuItemDef& d = def.items[i];
        // A shallower entry ends this list. i is not advanced, so the caller picks the entry up:
        // levels 0, 1, 1, 0 give one item with two children, then a second top item.
        if (d.level < level) return;
        if (d.level > level) {
            // Deeper items without a parent at the level above: attach to the last item.
            if (out.empty()) {
                // The entry is dropped, but i must still move on or the loop would never end.
                ++i;
                continue;
            }
            ToItems(def, i, level + 1, out.back().sub);
            // The submenu can still be empty here: a jump from level 0 to 2 finds no item at level
            // 1 to attach to, and its entries are dropped. The parent is then not marked.
            if (!out.back().sub.empty()) out.back().style |= itemstyle::Submenu;
            continue;
        }
        MenuEntry it;
        it.id = d.id;
        it.text = d.text ? d.text : "";
        // Style 0 means "derive it": a null text makes a separator, while an empty but non-null
        // text makes a text item.
        it.style = d.style ? d.style : (d.text ? itemstyle::Text : itemstyle::Separator);
        it.attr = d.attribute;
        out.push_back(std::move(it));
        ++i;
    }
}

// Matches one name per level and appends the indexes to out. The first item with the right text
// decides; a failure below it is not retried on a later item with the same text. On failure why
// holds the message for the caller.
bool FindPath(std::vector<MenuEntry>& items, const std::vector<std::string>& path, std::size_t at,
              std::vector<int>& out, std::string& why) {
    if (at >= path.size()) return true;
    std::string want = StripMnemonic(path[at]);
    for (std::size_t i = 0; i < items.size(); ++i) {
        MenuEntry& it = items[i];
        if (it.style & itemstyle::Separator) continue;
        std::string have = StripMnemonic(it.text);
        // Gives the title button's textless item a name, so that a path starting with "System
        // menu" matches its first step.
        if ((it.style & itemstyle::Bitmap) && have.empty()) have = "System menu";
        bool eq = have.size() == want.size() &&
                  std::equal(have.begin(), have.end(), want.begin(), [](char a, char b) {
                      // tolower is undefined for negative values other than EOF, which a plain
                      // char above 127 can be, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                  });
        if (!eq) continue;
        if (it.attr & itemattr::Disabled) {
            why = "menu item \"" + want + "\" is disabled";
            return false;
        }
        out.push_back(static_cast<int>(i));
        if (at + 1 < path.size()) return FindPath(it.sub, path, at + 1, out, why);
        // The last name must be an item that can be chosen, not one that opens a submenu.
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

// The SystemCommand style makes ActivateHotL send these as system commands rather than ordinary
// ones. The part after the tab is the shortcut.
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

// Searches depth first: an item, then its submenu, then the next item, so the earliest of
// duplicate ids wins. The pointer leads into the vector and is lost once items are added or
// removed.
MenuEntry* FindMenuItem(std::vector<MenuEntry>& items, std::uint16_t id, bool deep) {
    for (MenuEntry& it : items) {
        if (it.id == id && !(it.style & itemstyle::Separator)) return &it;
        if (deep)
            if (MenuEntry* f = FindMenuItem(it.sub, id, true)) return f;
    }
    return nullptr;
}

// Not the reverse of IsMenuItemEnabled: for a missing menu or item both return false. This one
// takes no lock itself.
bool MenuItemDisabledL(Window frame, std::uint16_t id) {
    WindowRec* m = FindL(WindowFromIDL(frame, frameid::Menu));
    if (!m || !m->menu) return false;
    MenuEntry* it = FindMenuItem(m->menu->items, id, true);
    return it && (it->attr & itemattr::Disabled);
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
    // MenuChoose gets its indexes packed into one parameter, so the depth is limited.
    if (idx.size() > 4) return "menu path too deep";
    Param packed = 0;
    // One byte per level, outermost lowest: {1, 4} becomes 1 | (4 << 8) = 0x0401.
    for (std::size_t i = 0; i < idx.size(); ++i) packed |= static_cast<Param>(idx[i] & 0xFF) << (8 * i);
    PostInputL(menuH, imsg::MenuChoose, packed, idx.size());
    return "";
}

}  // namespace detail

using namespace detail;

Window LoadMenu(Window frame, Module module, std::uint32_t id) {
    const ResourceModule* mod = ModuleOrProgram(module);
    if (!mod) return {};
    const MenuDef* def = nullptr;
    // The loop runs to the end, so the last of several menus with the same id is used.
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
    // The layout runs after the items are in place, since the menu was created empty and with zero
    // size.
    if (WindowRec* f = FindL(frame); f && f->frame) LayoutFrameL(f);
    return menu;
}

bool EnableMenuItem(Window menu, std::uint16_t id, bool enable) {
    if (!IsWindow({}, menu)) return false;
    // The 1 asks for a search through submenus. The mask limits the change to the Disabled bit.
    // The result says whether the item was found, not whether its state changed.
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
