// vyr demo: the demo machine and the installer on it.
//
//   vyr demo [DIR] [-- ARGS...]
//
// DIR defaults to $XDG_DATA_HOME/brenvik/demo (~/.local/share/brenvik/demo without it). When DIR
// holds no machine yet, it is made with `vyr new DIR --demo`. The build's programs are then put
// over the copies on the machine wherever they stand — on every medium and below E:\KIT:
// install as INSTALL.EXE, unpack as BKXFER.EXE, kelmora as KELMORA.EXE — so that the machine
// runs what was just built. Diskette 1 goes into A: when A: holds no INSTALL.EXE, and
// A:\INSTALL.EXE is started with ARGS in the terminal; vyr demo waits for it and answers its
// exit code.
#pragma once
#include <string>
#include <vector>

namespace vyr {

// argv[0] is the command word "demo"; DIR and the installer's arguments follow. Answers the
// exit code: the installer's, or 1 (with a message on standard error) when the machine cannot be
// made, brought up to date or started.
int DemoCommand(int argc, char** argv);

// The default demo machine directory; "" when neither XDG_DATA_HOME nor HOME gives one.
std::string DefaultDemoDirectory();

// Puts the build's programs from `programDir` over their copies on the machine in `machineDir`
// (media and E:\KIT). Only files whose contents differ are replaced; a replaced file keeps its
// VYR attributes. `updated` gets the host paths replaced. Answers false with `error`.
bool UpdateDemoPrograms(const std::string& machineDir, const std::string& programDir,
                        std::vector<std::string>& updated, std::string& error);

}  // namespace vyr
