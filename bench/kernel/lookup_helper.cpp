// One path lookup in a process of its own, so that it is measured as a new `stat` process is:
//   bench_kernel_lookup PATH     (a VYR path on the machine named by VYR_MACHINE)
// prints the size of the file it names, as `stat -c %s` does.
#include <cstdio>

#include "platform/kernel/krn.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_kernel_lookup PATH\n");
        return 2;
    }
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "bench_kernel_lookup: %s\n", error.c_str());
        return 2;
    }
    krn::FileStatus status;
    krn::Rc rc = krn::QueryPathInfo(argv[1], status);
    if (rc) {
        std::fprintf(stderr, "bench_kernel_lookup: error %u\n", static_cast<unsigned>(rc));
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(status.size));
    return 0;
}
