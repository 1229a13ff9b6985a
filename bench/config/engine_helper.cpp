// One merge update through the editing engine in a process of its own, so that it is measured
// as `sed -i` is: adds D:\BRENVK21\VYRBIN; to the PATH statement of C:\CONFIG.SYS on the machine
// named by VYR_MACHINE.
#include <cstdio>
#include <cstring>
#include <string>

#include "install/config/configsys.h"
#include "install/state.h"
#include "platform/kernel/machine.h"

int main() {
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "bench_config_engine: %s\n", error.c_str());
        return 2;
    }
    std::strcpy(BootDrive, "C:");
    return UpdateStatement("PATH", "D:\\BRENVK21\\VYRBIN;", SetStatement, 1) == 0 ? 0 : 1;
}
