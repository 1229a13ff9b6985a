/*
 * Constant tables describe the installer's menus, keys, dialogs, help panels and icon, and one
 * module record gathers them with the string table kept in install/state.cpp. Apart from the
 * strings, the data comes in two layers: arrays of rows, then an index array that pairs a resource
 * number with its rows. RegisterInstallResources hands the record to the window system;
 * InstallMain calls it before gx::Initialize, so the frame created later can find its menu, icon
 * and keys by number.
 */
#include "install/resources.h"

#include "install/state.h"
#include "platform/window/gx.h"

namespace {

using gx::KeyDef;
using gx::DialogItemDef;
using gx::HelpItemDef;
using gx::HelpSubItemDef;
using gx::MenuItemDef;
namespace keydef = gx::keydef;
namespace itemstyle = gx::itemstyle;
namespace itemattr = gx::itemattr;

// ---------------------------------------------------------------------------------------------
// Menus

const MenuItemDef MainMenu[] = {
    {0, cmd::Options, "~Options"},
    {1, cmd::SetDrives, "~Set drives...", 0, itemattr::Disabled},
    {1, 0, nullptr, itemstyle::Separator},
    {1, cmd::Install, "~Install", 0, itemattr::Disabled},
    {1, 0, nullptr, itemstyle::Separator},
    {1, cmd::Exit, "E~xit\tF3"},
    {0, cmd::Help, "~Help"},
    {1, cmd::HelpIndex, "~Help index..."},
    {1, cmd::GeneralHelp, "~General help..."},
    {1, cmd::UsingHelp, "~Using help..."},
    {1, cmd::KeysHelp, "~Keys help..."},
    {1, 0, nullptr, itemstyle::Separator},
    {1, cmd::ProductInformation, "~Product information..."},
};

// The dialogs' system menu: one picture item (its bitmap is set when the menu is attached)
// holding the move and size commands.
const MenuItemDef DialogSystemMenu[] = {
    {0, gx::syscmd::OpenSystemMenu, nullptr, static_cast<std::uint16_t>(itemstyle::Bitmap | itemstyle::SystemCommand)},
    {1, gx::syscmd::Move, "~Move\tAlt+F7", itemstyle::SystemCommand},
    {1, gx::syscmd::Size, "~Size\tAlt+F8", itemstyle::SystemCommand},
};

// A row's first number is its depth: rows at 1 belong to the nearest row at 0 above them, so the
// order of rows shapes the menu. InstallMain passes the single number MainResources to
// gx::CreateFrame, so menu, icon and accelerators of the main frame must all stay under it.
const gx::MenuDef Menus[] = {
    {MainResources, MainMenu},
    {DialogFrameResources, DialogSystemMenu},
};

// ---------------------------------------------------------------------------------------------
// Accelerators

const KeyDef MainKeys[] = {
    {keydef::VirtualKey, gx::key::F3, cmd::Exit},
};

// The key names after the tab in DialogSystemMenu are only text; these rows make the keys work. A
// changed key has to be changed in both places.
const KeyDef DialogKeys[] = {
    {static_cast<std::uint16_t>(keydef::Char | keydef::Ctrl | keydef::SystemCommand), '-', gx::syscmd::OpenSystemMenu},
    {static_cast<std::uint16_t>(keydef::VirtualKey | keydef::Alt | keydef::SystemCommand), gx::key::F7, gx::syscmd::Move},
    {static_cast<std::uint16_t>(keydef::VirtualKey | keydef::Alt | keydef::SystemCommand), gx::key::F8, gx::syscmd::Size},
};

// The numbers mirror those in Menus, so a window finds its keys under the same number as its menu.
const gx::KeyTableDef AccelTables[] = {
    {MainResources, MainKeys},
    {DialogFrameResources, DialogKeys},
};

// ---------------------------------------------------------------------------------------------
// Dialog templates (dialog units, origin at the bottom-left corner)

constexpr std::uint32_t Shown = gx::style::Visible;
constexpr std::uint32_t Text = gx::staticstyle::Text | gx::textstyle::Left | Shown;
constexpr std::uint32_t CentredText = gx::staticstyle::Text | gx::textstyle::Center | Shown;
// Leaves out Shown, unlike the other item styles, and that is what hides the lists at first. Their
// height of 32 covers more than one text row: the first list spans 105 to 137 and the second 80 to
// 112, so the boxes of neighbouring rows overlap.
constexpr std::uint32_t DriveList = gx::combostyle::DropDownList | gx::style::TabStop | gx::style::Group;
constexpr std::uint32_t Button = gx::buttonstyle::PushButton | gx::style::TabStop | Shown;
constexpr std::uint32_t DefaultButton = Button | gx::buttonstyle::Default;

const char* const Static = gx::classname::Static;
const char* const PushButton = gx::classname::Button;
const char* const ComboBox = gx::classname::ComboBox;

// 100: the drives dialog. Rows 200/210 to 203/213 take the ticked groups; the lists stay hidden
// until a group is put into their row.
const DialogItemDef DrivesItems[] = {
    {Static, "The following have been selected for installation.", Text, 5, 175, 212, 8, 0},
    {Static, "Please make any necessary drive changes.", Text, 5, 165, 187, 8, 0},
    {Static, "Component", Text, 20, 145, 53, 8, 0},
    {Static, "Drive", Text, 164, 145, 26, 8, 0},
    {Static, "", Text | gx::style::Group, 20, 125, 138, 8, 200},
    {ComboBox, "", DriveList, 165, 105, 30, 32, 210},
    {Static, "", Text, 20, 100, 138, 8, 201},
    {ComboBox, "", DriveList, 165, 80, 30, 32, 211},
    {Static, "", Text, 20, 75, 138, 8, 202},
    {ComboBox, "", DriveList, 165, 55, 30, 32, 212},
    {Static, "", Text, 20, 50, 138, 8, 203},
    {ComboBox, "", DriveList, 165, 30, 30, 32, 213},
    {PushButton, "OK", DefaultButton, 30, 10, 38, 13, 220},
    {PushButton, "Cancel", Button, 90, 10, 38, 13, 240},
};

// 101: the product-information box, also the start-up screen.
constexpr const char* OwnershipNoticeLines[2] = {
    "Copyright (c) 1995 the Brenvik kit developers.",
    "All rights reserved.",
};

// The text "#1" refers to icon 1, registered under MainResources. The notice lines are taken from
// OwnershipNoticeLines, so that this box and the exported OwnershipNotice cannot differ.
const DialogItemDef AboutItems[] = {
    {Static, "#1", gx::staticstyle::Icon | Shown, 128, 100, 22, 16, 0},
    {Static, "Brenvik Installation", CentredText, 99, 80, 81, 8, 0},
    {Static, "Version 2.1", CentredText, 114, 65, 50, 8, 0},
    {Static, OwnershipNoticeLines[0], CentredText, 51, 52, 213, 8, 0},
    {Static, OwnershipNoticeLines[1], CentredText, 99, 37, 80, 8, 0},
    {PushButton, "OK", DefaultButton, 120, 10, 38, 13, 220},
};

// 102: the transfer-status dialog; it has no buttons, only the transfer thread closes it.
const DialogItemDef TransferItems[] = {
    {Static, "", Text, 15, 50, 280, 8, 260},
    {Static, "Locating requested files, please wait...", Text, 15, 35, 280, 8, 270},
    {Static, "", Text, 15, 20, 280, 8, 280},
};

// 103: the error dialog with its retry question.
const DialogItemDef ErrorItems[] = {
    {Static, "", gx::staticstyle::Text | gx::textstyle::Left | gx::textstyle::Top | gx::textstyle::WordBreak | Shown, 15, 55, 250, 65, 290},
    {Static, "Do you wish to retry the operation?", Text, 15, 35, 200, 8, 300},
    {PushButton, "Yes", DefaultButton | gx::style::Group, 60, 10, 38, 13, 310},
    {PushButton, "No", Button, 120, 10, 38, 13, 320},
};

constexpr std::uint32_t TitledDialog = gx::frameflag::DialogBorder | gx::frameflag::TitleBar;

// After the frame flags come style, position and size. Only the transfer dialog carries Shown and
// a position of its own; the others start hidden at 0, 0. Items must fit the size given here: the
// error message reaches up to 55 + 65 = 120 of 128 units.
const gx::DialogDef Dialogs[] = {
    {DrivesDialog, "Brenvik Drive Selection", TitledDialog, 0, 0, 0, 225, 192, DrivesItems},
    {AboutDialog, nullptr, gx::frameflag::DialogBorder, 0, 0, 0, 281, 128, AboutItems},
    {TransferStatusDialog, "Brenvik File Transfer Status", TitledDialog, Shown, 200, 100, 300, 67, TransferItems},
    {ErrorDialog, "Brenvik Installation Error", TitledDialog, 0, 0, 0, 281, 128, ErrorItems},
};

// ---------------------------------------------------------------------------------------------
// Help: per window number its item sub-table and extended-help panel.

const HelpItemDef HelpWindows[] = {
    {MainFrameWindow, 2000, 2100},
    {AboutDialog, 3000, 3100},
    {DrivesDialog, 4000, 4100},
    {ErrorDialog, 5000, 5100},
    {NoSpaceBox, 6000, 6100},
    {DisketteBox, 6000, 2100},
    {ExitBox, 6000, 2100},
};

// The three message boxes share sub-table 6000, and two of them also use panel 2100, the main
// window's extended help.
const gx::HelpTableDef HelpTables[] = {
    {InstallHelpTable, HelpWindows},
};

// The main window's menu items and their panels.
const HelpSubItemDef MainMenuHelp[] = {
    {cmd::Options, 2110},     {cmd::SetDrives, 2120}, {cmd::Install, 2130},
    {cmd::Exit, 2140},        {cmd::Help, 2150},      {cmd::UsingHelp, 2160},
    {cmd::GeneralHelp, 2170}, {cmd::KeysHelp, 2180},  {cmd::HelpIndex, 2190},
    {cmd::ProductInformation, 2200},
};

// Every sub-table number used in HelpWindows has a row here. Those from 3000 to 6000 are empty,
// because these windows have no panels for single items.
const gx::HelpSubTableDef HelpSubTables[] = {
    {2000, MainMenuHelp},
    {3000, {}},
    {4000, {}},
    {5000, {}},
    {6000, {}},
};

// ---------------------------------------------------------------------------------------------
// Icon 1: a diskette with the kit's initials, two cells high.

const char* const ProgramIconRows[] = {
    "\u250c\u2500\u2500\u2500\u2510",
    "\u2514BK\u2580\u2518",
};

const gx::IconDef Icons[] = {
    {MainResources, ProgramIconRows},
};

}  // namespace

// A const object is private to its file by default; the extern declaration in the header makes
// this one and InstallResources visible elsewhere.
const char* const OwnershipNotice[2] = {OwnershipNoticeLines[0], OwnershipNoticeLines[1]};

// The strings are defined in another file, so their number has to come from InstallTextCount. That
// count is a compile-time constant and is therefore set before this record is built, whatever the
// order of initialisation between files.
const gx::ResourceModule InstallResources = {
    "INSTALL",
    std::span<const gx::StringDef>(InstallTexts, static_cast<std::size_t>(InstallTextCount)),
    Menus,
    AccelTables,
    Dialogs,
    HelpTables,
    HelpSubTables,
    Icons,
};

void RegisterInstallResources() { gx::RegisterResources(InstallResources); }
