// Resources compiled into a program: string table, menus, accelerator tables, dialog
// templates, help tables and icons, declared as constant tables of plain structures and
// loaded by number.
//
//   static const gx::StringDef kStrings[] = {{31, "Brenvik Installation"}, ...};
//   static const gx::MenuItemDef kMenu1[] = {
//       {0, 200, "~Options"},                          // level 0: the menu bar
//       {1, 210, "~Set drives...", 0, gx::itemattr::Disabled},  // level 1: inside "~Options"
//       {1, 0, nullptr, gx::itemstyle::Separator},
//       {1, 230, "E~xit\tF3"},                         // a tab separates the shortcut text
//   };
//   static const gx::MenuDef kMenus[] = {{1, kMenu1}};
//   static const gx::ResourceModule kResources = {"INSTALL", kStrings, kMenus, ...};
//   static gx::ResourceRegistration kRegistered(kResources);   // or gx::RegisterResources
//
// A menu is a flat list in order; each item's level says how deep it stands, and an item
// followed by items one level deeper is a submenu (its style gets itemstyle::Submenu). The "~"
// marks the mnemonic; a tab separates an item's text from its shortcut text.
#pragma once
#include <cstdint>
#include <span>

namespace gx {

struct StringDef {
    std::uint32_t id;
    const char* text;
};

struct MenuItemDef {
    std::uint8_t level;          // 0 = top level
    std::uint16_t id;            // command number (0 for separators)
    const char* text;            // nullptr for separators and bitmap items
    std::uint16_t style = 0;     // itemstyle:: (0 = text; submenus are found by level)
    std::uint16_t attribute = 0; // itemattr::
};
struct MenuDef {
    std::uint32_t id;
    std::span<const MenuItemDef> items;
};

// Shortcut-key flags (KeyDef::flags). The modifier bits are those of keyflag:: (gx.h).
namespace keydef {
inline constexpr std::uint16_t Shift = 0x0001;
inline constexpr std::uint16_t Ctrl = 0x0002;
inline constexpr std::uint16_t Alt = 0x0004;
inline constexpr std::uint16_t Char = 0x0010;           // key is a character ('-')
inline constexpr std::uint16_t VirtualKey = 0x0020;     // key is a virtual key (key::)
inline constexpr std::uint16_t Command = 0x0000;        // delivers Command (default)
inline constexpr std::uint16_t SystemCommand = 0x0100;  // delivers SystemCommand
inline constexpr std::uint16_t Help = 0x0200;           // delivers Help
}  // namespace keydef
struct KeyDef {
    std::uint16_t flags;   // keydef::
    std::uint16_t key;     // the character or the virtual key
    std::uint16_t cmd;     // the command delivered to the frame
};
struct KeyTableDef {
    std::uint32_t id;
    std::span<const KeyDef> keys;
};

// One control of a dialog template. Positions and sizes in dialog units, relative to the
// dialog's bottom-left corner. The class is one of classname:: or a registered class name.
struct DialogItemDef {
    const char* className;
    const char* text;
    std::uint32_t style;   // style:: | the class's styles (buttonstyle::, staticstyle::|textstyle::, combostyle::)
    std::int16_t x, y, width, height;
    std::uint16_t id;
};
struct DialogDef {
    std::uint32_t id;
    const char* title;         // the title bar's text (nullptr: none)
    std::uint32_t frameFlags;  // frameflag:: (TitleBar, SysMenu, DlgBorder, Border, ...)
    std::uint32_t style;       // style:: of the dialog (style::Visible to show it when loaded)
    std::int16_t x, y, width, height; // dialog units; position on the parent
    std::span<const DialogItemDef> items;
};

// Help tables: per window number, its sub-table of item help and its extended-help panel.
struct HelpItemDef {
    std::uint16_t window;
    std::uint16_t subTable;
    std::uint16_t extendedPanel;
};
struct HelpTableDef {
    std::uint32_t id;
    std::span<const HelpItemDef> items;
};
struct HelpSubItemDef {
    std::uint16_t item;
    std::uint16_t panel;
};
struct HelpSubTableDef {
    std::uint32_t id;
    std::span<const HelpSubItemDef> items;
};

// An icon: a small picture of text rows (UTF-8), drawn in the cells the icon occupies.
struct IconDef {
    std::uint32_t id;
    std::span<const char* const> rows;
};

struct ResourceModule {
    const char* name;
    std::span<const StringDef> strings;
    std::span<const MenuDef> menus;
    std::span<const KeyTableDef> keyTables;
    std::span<const DialogDef> dialogs;
    std::span<const HelpTableDef> helpTables;
    std::span<const HelpSubTableDef> helpSubTables;
    std::span<const IconDef> icons;
};

void RegisterResources(const ResourceModule& module);

// Registers a module as the program's own when the program starts (a static object).
struct ResourceRegistration {
    explicit ResourceRegistration(const ResourceModule& module) { RegisterResources(module); }
};

}  // namespace gx
