// The main of every benchmark program: runs the registered benchmarks, then prints each
// comparison's verdict, the last line gathering every ratio with its goal.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/sidebyside.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    for (const auto& line : brv::bench::VerdictLines()) std::printf("%s\n", line.c_str());
    return 0;
}
