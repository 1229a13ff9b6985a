// install: the windowed installer of the Brenvik kit.
#include <cstdio>
#include <cstring>

#include "install/startup.h"
#include "platform/kernel/exitlist.h"

namespace {

constexpr const char* kUsage =
    "usage: install [/T]\n"
    "\n"
    "The Brenvik kit's installer, a VYR program: start it on a machine, in a terminal, with\n"
    "  vyr run DIR 'A:\\INSTALL.EXE'    (or: vyr demo)\n"
    "or headless, driven by a scenario, with VYR_DISPLAY=headless VYR_SCENARIO=FILE.\n"
    "  /T (or -T)   install without transferring the components' files: the diskettes are\n"
    "               still asked for, and the configuration and desktop are still updated\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The process ends through the exit list, so that the exit routine runs once and the
    // transfer thread, still waiting for a pass, goes with it.
    krn::ExitProcess(static_cast<std::uint32_t>(InstallMain(argc, argv)));
}
