// The installer's resources: the main window's menu and accelerators (1), the dialogs' system
// menu and accelerators (400), the dialog templates (100 drives, 101 product information,
// 102 transfer status, 103 error), the string table, the help table 1000 with its sub-tables
// and the program's icon (1).
#pragma once
#include <cstdint>

#include "platform/window/resources.h"

// Resource numbers.
inline constexpr std::uint32_t MainResources = 1;        // main frame: menu, icon, accelerators
inline constexpr std::uint32_t DialogFrameResources = 400;   // dialogs: system menu, accelerators
inline constexpr std::uint32_t DrivesDialog = 100;
inline constexpr std::uint32_t AboutDialog = 101;
inline constexpr std::uint32_t TransferStatusDialog = 102;
inline constexpr std::uint32_t ErrorDialog = 103;
inline constexpr std::uint32_t InstallHelpTable = 1000;

// Window numbers of the main frame and of the message boxes, for help.
inline constexpr std::uint32_t MainFrameWindow = 1;
inline constexpr std::uint32_t NoSpaceBox = 610;
inline constexpr std::uint32_t RestartBox = 620;
inline constexpr std::uint32_t DisketteBox = 630;
inline constexpr std::uint32_t ExitBox = 600;

// Menu items and commands of the main window.
namespace cmd {
inline constexpr std::uint16_t ShowStartupAbout = 1;   // posted by the creation of the window
inline constexpr std::uint16_t Options = 200;
inline constexpr std::uint16_t SetDrives = 210;
inline constexpr std::uint16_t Install = 220;
inline constexpr std::uint16_t Exit = 230;
inline constexpr std::uint16_t Help = 300;
inline constexpr std::uint16_t UsingHelp = 310;
inline constexpr std::uint16_t GeneralHelp = 320;
inline constexpr std::uint16_t KeysHelp = 330;
inline constexpr std::uint16_t HelpIndex = 340;
inline constexpr std::uint16_t ProductInformation = 350;
}  // namespace cmd

// The help panel the main window gives for keys help.
inline constexpr std::uint16_t KeysHelpPanel = 7000;

// Lines of the ownership notice in the product-information box.
extern const char* const OwnershipNotice[2];

// The whole resource module; registered as the program's own by RegisterInstallResources.
extern const gx::ResourceModule InstallResources;
void RegisterInstallResources();
