// The viewer's resources.
#include "programs/view/resources.h"

#include "platform/window/gx.h"

namespace view {

namespace {

using namespace gx;

// Holds the tables from which the frame and the search dialog are built, gathered into one module
// that RunViewer registers. The tables are joined by number: kFrameId ties the menu, keys, icon
// and help entry to the frame, and the cmd values tie menu items and keys to the cases in
// ClientProc.
const MenuItemDef kMenu[] = {
    {0, cmd::File, "~File"},
    {1, cmd::Search, "~Search...\tCtrl+F"},
    {1, 0, nullptr, itemstyle::Separator},
    {1, cmd::Exit, "E~xit\tF3"},
    {0, cmd::Go, "~Go"},
    {1, cmd::Contents, "~Contents\tF2"},
    {1, cmd::Back, "~Back\tAlt+Left", 0, itemattr::Disabled},
    {1, cmd::Forward, "~Forward\tAlt+Right", 0, itemattr::Disabled},
    {1, cmd::SwitchPane, "S~witch pane\tF6"},
    {0, cmd::Help, "~Help"},
    {1, cmd::GeneralHelp, "~General help"},
    {1, cmd::UsingHelp, "~Using help"},
    {1, cmd::KeysHelp, "~Keys help"},
    {1, cmd::HelpIndex, "Help ~index"},
};
const MenuDef kMenus[] = {{kFrameId, kMenu}};

// The key names after the tabs in kMenu are only text; these entries bind the keys, so change both
// together.
const KeyDef kKeys[] = {
    {keydef::VirtualKey, key::F3, cmd::Exit},
    {keydef::VirtualKey, key::F2, cmd::Contents},
    {keydef::VirtualKey, key::F6, cmd::SwitchPane},
    {keydef::VirtualKey | keydef::Alt, key::Left, cmd::Back},
    {keydef::VirtualKey | keydef::Alt, key::Right, cmd::Forward},
    {keydef::Char | keydef::Ctrl, 'f', cmd::Search},
};
const KeyTableDef kKeyTables[] = {{kFrameId, kKeys}};

// Positions count upwards from the bottom: the label at 44 stands above the field at 30 and the
// buttons at 8.
const DialogItemDef kSearchItems[] = {
    {classname::Static, "Search the topics for:", style::Visible | staticstyle::Text, 8, 44, 120, 8, 0},
    {classname::Entry, "", style::Visible | style::TabStop | style::Group, 8, 30, 180, 8, kSearchEntry},
    {classname::Button, "Search", style::Visible | style::TabStop | style::Group | buttonstyle::PushButton | buttonstyle::Default, 40, 8, 48, 12, kSearchButton},
    {classname::Button, "Cancel", style::Visible | style::TabStop | buttonstyle::PushButton, 108, 8, 48, 12, kCancelButton},
};
const DialogDef kDialogs[] = {
    {kSearchDialog, "Search", frameflag::TitleBar | frameflag::DialogBorder | frameflag::SystemMenu, 0, 0, 0, 196, 76, kSearchItems},
};

// F1 in a pane shows its panel; in the search dialog the search's.
const HelpItemDef kHelpWindows[] = {
    {kFrameId, 1001, 100},
    {kSearchDialog, 1002, 130},
};
const HelpTableDef kHelpTables[] = {{kHelpTable, kHelpWindows}};
// The panels for single panes and commands, reached through subtable 1001, which kHelpWindows
// names for the frame. The search dialog's subtable, 1002, is empty, leaving it panel 130.
const HelpSubItemDef kFrameHelp[] = {
    {kContentsPane, 110}, {kTopicPane, 120}, {cmd::Search, 130}, {cmd::Back, 140}, {cmd::Forward, 140},
    {cmd::KeysHelp, kKeysPanel},
};
const HelpSubTableDef kHelpSubTables[] = {{1001, kFrameHelp}, {1002, {}}};

const char* const kIconRows[] = {"▐▀▌", "▐▄▌"};
const IconDef kIcons[] = {{kFrameId, kIconRows}};

const ResourceModule kResources = {"VIEW", {}, kMenus, kKeyTables, kDialogs, kHelpTables, kHelpSubTables, kIcons};

}  // namespace

const gx::ResourceModule& ViewerResources() { return kResources; }

}  // namespace view
