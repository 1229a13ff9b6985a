// vyr, the machine tool: creates machines and works on them from the host.
//
//   vyr new DIR [--demo] [--level M.NN]   a new machine in DIR
//   vyr insert DIR DRIVE MEDIUM            puts a medium into a removable drive
//   vyr eject DIR DRIVE                    takes it out
//   vyr run DIR PROGRAM [ARGS...]          runs a VYR program on the machine, waits for it
//   vyr shell DIR [LINE]                   the command shell (one line, or interactive)
//   vyr desk DIR ...                       the desktop's objects (tools/desk/desk_cli.h)
//   vyr desktop DIR                        the desktop window C:\VYR\DESKTOP.EXE, as vyr run runs it
//   vyr demo [DIR] [-- ARGS...]            the demo machine (made if needed) and the installer
//                                          (tools/vyr/demo.h)
//
// A new machine: boot drive C: with \CONFIG.SYS, the system directory \VYR (UNPACK.EXE,
// VYRSH.EXE, VIEW.EXE, DESKTOP.EXE, QMS001.MSG, HELP with VIEW.HLP), the retail kernel VYRKRNL,
// the boot loader VYRLDR and its
// VYRLDR.MSG (hidden, system, read-only); fixed drives D: and E:; the diskette drive A:.
// --demo adds the developer kit's diskettes as media BRVK1, BRVK2, ... (BRVK1 in A:) and the
// debug kit's as DEBUG1 and DEBUG2, the developer kit's fixed-disk copy in E:\KIT and the
// debug kit's directory source in E:\DEBUG (and D:\VYRDEBUG).
//
// vyr takes the VYR programs (unpack, vyrsh, install, kelmora, ...) from beside its own bin/:
// vyr-programs/ in the build tree, lib/brenvik/ when installed (tools/mkkit/programdir.h).
#pragma once
#include <string>
#include <vector>

namespace vyr {

struct NewOptions {
    bool demo = false;
    std::string level = "2.45";   // level of the retail kernel on C:
    std::string programDir;       // the build's VYR programs; "" for the build vyr belongs to
};

// Creates a machine in `dir` (which must not exist, or be an empty directory). The machine is
// made beside `dir` and renamed into place, so a failure leaves nothing behind. `notes` gets
// lines about what was left out (programs the build has not made). Answers false with `error`.
bool NewMachine(const std::string& dir, const NewOptions& options, std::vector<std::string>& notes,
                std::string& error);

// Opens the machine in `dir` for a command. When `dir` holds none, `error` says so, and how to
// make one where that can be done.
bool OpenAt(const std::string& dir, std::string& error);

// The whole program: answers the exit code.
int Main(int argc, char** argv);

}  // namespace vyr
