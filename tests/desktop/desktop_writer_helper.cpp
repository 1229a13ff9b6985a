// Changes a machine's desktop from a process of its own: DIR PREFIX COUNT. For each i it
// creates "<PREFIXi>" in "<SHARED>", replaces "<BOTH>" on the desktop, and creates and
// destroys a temporary object. Exit code 0 when every call succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop/qz.h"
#include "platform/kernel/machine.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::string error;
    if (!krn::OpenMachineAt(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    int failures = 0;
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        std::string id = std::string("<") + argv[2] + std::to_string(i) + ">";
        std::string setup = "EXENAME=C:\\P.EXE;OBJECTID=" + id;
        if (!qz::CreateObject("QZProgram", id.c_str(), setup.c_str(), "<SHARED>", qz::ifexists::Fail)) ++failures;
        std::string both = std::string("OBJECTID=<BOTH>;BY=") + argv[2];
        if (!qz::CreateObject("QZShadow", "Both", both.c_str(), "<QZ_DESKTOP>", qz::ifexists::Replace)) ++failures;
        qz::Object tmp = qz::CreateObject("QZProgram", "Temporary", "", "<SHARED>", qz::ifexists::Fail);
        if (!tmp || !qz::DestroyObject(tmp)) ++failures;
    }
    if (failures) std::fprintf(stderr, "%d calls failed (last reason %u)\n", failures, qz::LastError());
    return failures ? 1 : 0;
}
