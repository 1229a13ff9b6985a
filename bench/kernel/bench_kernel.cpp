// Kernel speed against the host's own tools, in the same run:
//  - copying a 20 MB file through krn::CopyFile against `cp` (goal: at least 0.8 times cp's speed);
//  - resolving a five-level mixed-case path in directories of 1,000 entries against a plain
//    stat of the exact host path (goal: within 3 times).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

namespace {

brv::test::TestMachine& Machine() {
    static std::unique_ptr<brv::test::TestMachine> m = [] {
        auto t = std::make_unique<brv::test::TestMachine>();
        std::string data(20 * 1024 * 1024, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
        t->File("C:\\BIG.BIN", data);
        // Five levels, each directory with 1,000 entries.
        std::string dir = "C:";
        for (int level = 0; level < 5; ++level) {
            for (int i = 0; i < 999; ++i) t->Dir(dir + "\\Entry" + std::to_string(level) + "_" + std::to_string(i));
            dir += "\\Level" + std::to_string(level);
            t->Dir(dir);
        }
        t->File(dir + "\\Target.File", "x");
        t->Open();
        return t;
    }();
    return *m;
}

void BM_CopyKrn(benchmark::State& state) {
    auto& m = Machine();
    (void)m;
    for (auto _ : state) {
        if (krn::CopyFile("C:\\BIG.BIN", "C:\\COPY.BIN", krn::copy::Replace) != krn::err::Ok)
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * 20 * 1024 * 1024);
}
BENCHMARK(BM_CopyKrn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyCp(benchmark::State& state) {
    auto& m = Machine();
    std::string cmd = "cp '" + m.Host("C:\\BIG.BIN") + "' '" + m.Host("C:\\COPY2.BIN") + "'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * 20 * 1024 * 1024);
}
BENCHMARK(BM_CopyCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResolveMixedCase(benchmark::State& state) {
    Machine();
    krn::ResolvedPath r;
    for (auto _ : state) {
        krn::ResolvePath("c:\\LEVEL0\\level1\\LeVeL2\\lEVEL3\\Level4\\target.FILE", r);
        benchmark::DoNotOptimize(r.hostPath.data());
    }
    if (!r.exists) state.SkipWithError("path not found");
}
BENCHMARK(BM_ResolveMixedCase);

void BM_StatExact(benchmark::State& state) {
    auto& m = Machine();
    std::string host = m.Host("C:\\Level0\\Level1\\Level2\\Level3\\Level4\\Target.File");
    struct stat st;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::stat(host.c_str(), &st));
    }
}
BENCHMARK(BM_StatExact);

}  // namespace
