// One kernel copy in a process of its own, so that it is measured as `cp` is:
//   bench_kernel_copy SOURCE TARGET     (VYR paths on the machine named by VYR_MACHINE)
#include <cstdio>
#include <string>

#include "platform/kernel/krn.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_kernel_copy SOURCE TARGET\n");
        return 2;
    }
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "bench_kernel_copy: %s\n", error.c_str());
        return 2;
    }
    krn::Rc rc = krn::CopyFile(argv[1], argv[2], krn::copy::Replace);
    if (rc) std::fprintf(stderr, "bench_kernel_copy: error %u\n", static_cast<unsigned>(rc));
    return rc ? 1 : 0;
}
