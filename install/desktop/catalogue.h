// The desktop catalogue: the kit's folder, a folder per component group and the objects each
// group's folder receives, as constant records; and the per-group table that ties the
// catalogue to the groups ticked in the main window.
//
// Every text field is a constant text or nullptr (absent). Absent and empty differ: the setup
// string rules (setupstring.h) leave out an item whose field is absent but write it, with an
// empty value, when the field is empty.
#pragma once
#include <atomic>
#include <cstdint>

#include "install/state.h"

struct DesktopFolderRecord {
    const char* className;   // "QZFolder"
    const char* title;
    const char* location;    // object id of the folder it is created in
    const char* objectId;    // absent in RootFolder, whose id is given in its setup only
    const char* setup;       // fixed start of its setup string
    const char* reserved;    // absent everywhere, read by nothing
    const char* iconFile;    // icon file name in the kit's ICON\ directory
};

// One row of a group's object list. A program record (kind 1) makes a program object; a class
// record (kind 2, className "QZObject") makes an object of `objectClass`, whose class is
// registered from the module `executable` in the kit's DLL\ directory first.
struct DesktopObjectRecord {
    const char* className;     // "QZProgram", or "QZObject" for a class record; absent ends a list
    const char* programType;   // program: "FULLSCREEN", "WINDOWABLEVIO" or "GX"; class: absent
    const char* extraSetup;    // class: fixed text that opens the setup string, or absent
    const char* startupDir;    // relative to the kit's root; may be empty (class: or absent)
    const char* executable;    // program: relative to the kit's root, or "\VYR\VIEW.EXE";
                               // class: the module's file name, empty for a shadow
    const char* iconFile;      // relative to the kit's root; may be empty (class: or absent)
    const char* title;
    const char* parameters;    // program parameters, or the shadowed file of a shadow; or absent
    const char* objectClass;   // class: the class the object is made in; program: absent
    std::uint32_t placeModule; // the module placement handles the row
    const char* objectId;
};

struct DesktopGroupEntry {
    // Follows the group's tick in the main window; written by the window thread, read by the
    // transfer thread.
    std::atomic<std::uint32_t> ticked;
    const DesktopObjectRecord* objects;    // the group's list, ended by a record without className
    const DesktopFolderRecord* folder;
};

inline constexpr int DesktopGroupCount = GroupCount;

// In group order: 0 Sample Programs, 1 Online Information, 2 Development Tools. `ticked` is
// set and cleared by the main window's tick handling together with the group's `selected`;
// the reset after an install leaves it.
extern DesktopGroupEntry DesktopGroups[DesktopGroupCount];

// The kit's own folder on the desktop, "Brenvik 2.1".
extern const DesktopFolderRecord RootFolder;

// Object ids the steps single out.
inline constexpr const char* DesktopId = "<QZ_DESKTOP>";
inline constexpr const char* KitFolderId = "<BK_BRENVIK>";
inline constexpr const char* InformationFolderId = "<BK_DEVINFO>";
inline constexpr const char* ReadMeShadowId = "<BK_BKREADME>";
inline constexpr const char* QuickReferenceId = "<BK_RAPIDEX>";

// The shell's classes the catalogue names.
inline constexpr const char* ClassRecordMarker = "QZObject";
inline constexpr const char* ShadowClass = "QZShadow";

// The book viewer on the boot drive; a program row whose executable contains ViewerName runs it.
inline constexpr const char* ViewerName = "VIEW.EXE";
// The viewer's module, placed in the kit's DLL\ directory for every viewer row.
inline constexpr const char* ViewerModule = "HVX.DLL";

// Number of records of a group's list, the closing record not counted.
int DesktopRecordCount(int group);
