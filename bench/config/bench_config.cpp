// A merge update of a 60 KB CONFIG.SYS through the editing engine, against `sed -i` making the
// same change to a copy of the same file, side by side in one run. Goal: the engine is faster
// than sed (its time at most sed's).
//
// Both sides are processes of their own (the engine's is a small program that makes the one
// update), run in turn run by run, each from the same file on disk: a PATH statement among
// 60 KB of other lines gains one directory. The engine writes its new file beside the old one
// and renames it into place, as sed -i does, and flushes it to disk; sed flushes nothing, so
// its side then flushes what an untimed, traced run of the engine flushed (its file in place
// of the engine's, the same directory) with `sync`, one more process. The two results are
// compared after the timed runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/sidebyside.h"
#include "bench/support/spawn.h"
#include "bench/support/traced.h"
#include "tests/support/testmachine.h"

namespace {

using brv::test::TestMachine;

std::string Config60K() {
    std::string s;
    int i = 0;
    for (; s.size() < 40000; ++i) s += "DEVICE=C:\\VYR\\BOOT\\DRIVER" + std::to_string(i) + ".SYS /P:" + std::to_string(i % 7) + "\r\n";
    s += "LIBPATH=.;C:\\VYR\\DLL;C:\\VYR\\APPS\\DLL;\r\n";
    s += "SET PATH=C:\\VYR;C:\\VYR\\SYSTEM;C:\\VYR\\APPS;\r\n";
    while (s.size() < 60000) s += "REM settings of program " + std::to_string(i++) + "\r\n";
    return s;
}

const char* const kSedScript = "s|^\\(SET PATH=.*\\)\\r$|\\1D:\\\\BRENVK21\\\\VYRBIN;\\r|";

void WriteHost(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
}

void BM_MergeUpdateAgainstSed(benchmark::State& state) {
    const std::string original = Config60K();
    TestMachine m;
    m.File("C:\\CONFIG.SYS", original).File("C:\\SED.SYS", original).Open();
    const std::string engine = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/bench_config_engine";
    const std::string ours = m.Host("C:\\CONFIG.SYS"), theirs = m.Host("C:\\SED.SYS");
    // What the engine flushes, for sed's side to flush the same.
    WriteHost(ours, original);
    const std::string drive = std::filesystem::canonical(m.Host("C:\\")).string();
    brv::bench::Flushes flushes = brv::bench::FlushedPaths({engine}, drive);
    std::vector<std::string> flush = {"sync"};
    for (const auto& p : flushes.paths)
        flush.push_back(p == std::filesystem::canonical(ours).string() ? theirs : p);
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            31, [&] { WriteHost(ours, original); }, [&] { return brv::bench::Run({engine}) == 0; },
            [&] { WriteHost(theirs, original); },
            [&] {
                return brv::bench::Run({"sed", "-i", "-e", kSedScript, theirs}) == 0 &&
                       (flush.size() == 1 || brv::bench::Run(flush) == 0);
            });
        state.SetIterationTime(t.Ours());
    }
    std::string a = TestMachine::Slurp(ours), b = TestMachine::Slurp(theirs);
    bool right = flushes.ok && a == b && a != original;
    state.counters["engine_us"] = t.Ours() * 1e6;
    state.counters["sed_us"] = t.Theirs() * 1e6;
    state.counters["ratio"] = t.Ratio();
    state.counters["flushes"] = flushes.calls;
    state.counters["flushed_paths"] = static_cast<double>(flushes.paths.size());
    brv::bench::Verdict("CONFIG.SYS merge update, engine time vs sed -i", t.Ratio(), brv::bench::AtMost, 1.0,
                        !t.ok || !right);
}
BENCHMARK(BM_MergeUpdateAgainstSed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
