// The main of every benchmark program: runs the registered benchmarks, then prints each
// comparison's verdict, the last line gathering every ratio with its goal. --runs=N sets the
// number of runs of every comparison (each has its own otherwise).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/support/sidebyside.h"

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            int n = std::atoi(argv[i] + 7);
            if (n < 1) {
                std::fprintf(stderr, "%s: --runs wants a number of at least 1\n", argv[0]);
                return 2;
            }
            brv::bench::SetRuns(n);
        } else argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    for (const auto& line : brv::bench::VerdictLines()) std::printf("%s\n", line.c_str());
    return 0;
}
