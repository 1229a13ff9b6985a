// install: the windowed installer of the Brenvik kit.
#include "install/startup.h"
#include "platform/kernel/exitlist.h"

int main(int argc, char** argv) {
    // The process ends through the exit list, so that the exit routine runs once and the
    // transfer thread, still waiting for a pass, goes with it.
    krn::ExitProcess(static_cast<std::uint32_t>(InstallMain(argc, argv)));
}
