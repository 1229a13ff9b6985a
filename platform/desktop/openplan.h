// What opening a desktop object does, as plain data, and the step that starts a program.
//
// The plan is made from a picture of the whole desktop (store.h) and decides by the object's
// class:
//   QZFolder    opens into a window of its own
//   QZProgram   starts its EXENAME in its STARTUPDIR with its PARAMETERS; a command script
//               (".CMD") is run by the command shell ("\VYR\VYRSH.EXE /C SCRIPT PARAMETERS")
//   QZShadow    opens what its SHADOWID names: an object "<ID>" as that object opens, a file
//               ending in ".EXE" as a program, any other file in the viewer
//               ("\VYR\VIEW.EXE FILE" on the boot drive)
//   QZKlist     the class list: shows the registered classes
// Objects of other registered classes are opened by their class's module, which this platform
// does not load; their plan says so.
#pragma once
#include <string>

#include "platform/desktop/store.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/process.h"

namespace qz {

inline constexpr const char* kClassListClass = "QZKlist";
// The viewer of files and books, on the boot drive.
inline constexpr const char* kViewerPath = ":\\VYR\\VIEW.EXE";
// The command shell, on the boot drive, which runs a program object's command script.
inline constexpr const char* kShellPath = ":\\VYR\\VYRSH.EXE";

enum class OpenKind {
    Refused,     // `reason` says why in one line
    Folder,      // `object` is the folder to show
    Program,     // start `program` with `parameters` in `startupDir`
    ClassList,   // show the registered classes
};

struct OpenPlan {
    OpenKind kind = OpenKind::Refused;
    Object object = {};       // what is opened (for a shadow of an object: that object)
    std::string title;        // its title
    std::string program;      // Program: the VYR path of the program
    std::string parameters;   // its argument text
    std::string startupDir;   // its current directory ("" keeps the desktop's)
    bool windowed = false;    // a program of the window system (PROGTYPE=GX, the viewer), not
                              // one that writes on the screen as text
    std::string reason;       // Refused: "is a shadow of <GONE>, which does not exist"
};

// The plan of opening `object` of `image`; `bootDrive` is the drive of the viewer.
OpenPlan PlanOpen(const DesktopImage& image, Object object, char bootDrive);

// Starts a Program plan's program without waiting for it; answers the kernel's code.
krn::Rc StartPlannedProgram(const OpenPlan& plan, const krn::StartOptions& options, krn::Pid& pid);

}  // namespace qz
