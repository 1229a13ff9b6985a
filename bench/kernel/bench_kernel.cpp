// Kernel speed against the host's own calls and tools, side by side in one run:
//  - copying a 20 MB file: a process that makes one krn::CopyFile to a new file against `cp`,
//    both spawned (goal: at least 0.8 times cp's speed), and one that replaces a file against
//    `dd conv=fsync`, which like the kernel's replacing copy waits until the copy is on disk
//    (the same goal);
//  - resolving a five-level mixed-case path through directories of 1,000 entries against a
//    plain stat of the exact host path, in-process: warm (the process's caches filled; goal
//    within 3 times) and cold (the caches dropped before each lookup; goal within 20 times),
//    and the same path spelt as stored, cold (goal within 20 times);
//  - a cold lookup of an exact-case name in a directory of 10,000 entries (goal within 20 times
//    stat: its cost must not grow with the directory);
//  - `dir` of a 10-file directory on a capped drive holding 15,000 files against the same on a
//    capped drive holding 10, both through the shell in a process of its own (goal within
//    1.5 times: the free-space line must not walk the drive).
// Outputs are checked after the timed runs: the copies against the source, the lookups' host
// paths, the listings' names.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/sidebyside.h"
#include "bench/support/spawn.h"
#include "platform/kernel/internal.h"
#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tests/support/testmachine.h"

namespace {

using brv::bench::AtLeast;
using brv::bench::AtMost;
using brv::test::TestMachine;

constexpr const char* kMixedCase = "c:\\LEVEL0\\level1\\LeVeL2\\lEVEL3\\Level4\\target.FILE";
constexpr const char* kStored = "C:\\Level0\\Level1\\Level2\\Level3\\Level4\\Target.File";
constexpr int kSmallFiles = 10;

std::string Here() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

TestMachine& Machine() {
    static std::unique_ptr<TestMachine> m = [] {
        auto t = std::make_unique<TestMachine>();
        t->Drive('F', "BIG", 1ull << 32).Drive('G', "SMALL", 1ull << 32);
        t->File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile());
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
        // One directory of 10,000 entries.
        for (int i = 0; i < 9999; ++i) t->File("C:\\WIDE\\Entry" + std::to_string(i) + ".Dat", "");
        t->File("C:\\WIDE\\Exact.Name", "x");
        // A drive of 15,000 files and one of 10, each with the same small directory.
        for (int i = 0; i < 15000; ++i)
            t->File("F:\\BULK\\D" + std::to_string(i / 1000) + "\\F" + std::to_string(i) + ".DAT", "0123456789");
        for (char d : {'F', 'G'})
            for (int i = 0; i < kSmallFiles; ++i)
                t->File(std::string(1, d) + ":\\SMALL\\FILE" + std::to_string(i) + ".TXT", "small");
        t->Open();
        return t;
    }();
    return *m;
}

void BM_CopyAgainstCp(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string helper = Here() + "/bench_kernel_copy";
    const std::string src = m.Host("C:\\BIG.BIN"), ours = m.Host("C:\\COPY.BIN"), theirs = m.Host("C:\\CP.BIN");
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            9, [&] { std::filesystem::remove(ours); },
            [&] { return brv::bench::Run({helper, "C:\\BIG.BIN", "C:\\COPY.BIN"}) == 0; },
            [&] { std::filesystem::remove(theirs); }, [&] { return brv::bench::Run({"cp", src, theirs}) == 0; });
        state.SetIterationTime(t.Ours());
    }
    const std::string want = TestMachine::Slurp(src);
    bool same = TestMachine::Slurp(ours) == want && TestMachine::Slurp(theirs) == want;
    state.counters["kernel_ms"] = t.Ours() * 1e3;
    state.counters["cp_ms"] = t.Theirs() * 1e3;
    // Speed is the inverse of time: cp's time over the kernel's.
    double speed = t.Ours() > 0 ? t.Theirs() / t.Ours() : 0;
    state.counters["speed_vs_cp"] = speed;
    brv::bench::Verdict("copy of 20 MB, speed vs cp", speed, AtLeast, 0.8, !t.ok || !same);
}
BENCHMARK(BM_CopyAgainstCp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A copy that replaces a file reaches the disk before it is put in place; `dd conv=fsync` does
// the same.
void BM_CopyAgainstDurableDd(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string helper = Here() + "/bench_kernel_copy";
    const std::string src = m.Host("C:\\BIG.BIN"), ours = m.Host("C:\\COPY.BIN"), theirs = m.Host("C:\\DD.BIN");
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            9, [&] { std::ofstream(ours) << "the copy it replaces"; },
            [&] { return brv::bench::Run({helper, "C:\\BIG.BIN", "C:\\COPY.BIN"}) == 0; },
            [&] { std::filesystem::remove(theirs); },
            [&] {
                return brv::bench::Run({"dd", "if=" + src, "of=" + theirs, "bs=1M", "conv=fsync", "status=none"}) == 0;
            });
        state.SetIterationTime(t.Ours());
    }
    const std::string want = TestMachine::Slurp(src);
    bool same = TestMachine::Slurp(ours) == want && TestMachine::Slurp(theirs) == want;
    double speed = t.Ours() > 0 ? t.Theirs() / t.Ours() : 0;
    state.counters["kernel_ms"] = t.Ours() * 1e3;
    state.counters["dd_ms"] = t.Theirs() * 1e3;
    state.counters["speed_vs_dd"] = speed;
    brv::bench::Verdict("copy of 20 MB to disk, speed vs dd conv=fsync", speed, AtLeast, 0.8, !t.ok || !same);
}
BENCHMARK(BM_CopyAgainstDurableDd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Resolves `path` against stat of `host`: `batch` calls per timed run; when `cold`, one call
// per run, the process's caches dropped before it (untimed).
brv::bench::Timings LookupAgainstStat(const char* path, const std::string& host, int runs, int batch, bool cold,
                                      std::string& resolved) {
    struct stat st;
    krn::ResolvedPath r;
    auto t = brv::bench::Interleave(
        runs, [&] { if (cold) krn::internal::InvalidatePathCache(); },
        [&] {
            bool ok = true;
            for (int i = 0; i < batch; ++i) ok = krn::ResolvePath(path, r) == krn::err::Ok && r.exists && ok;
            return ok;
        },
        nullptr,
        [&] {
            bool ok = true;
            for (int i = 0; i < batch; ++i) ok = ::stat(host.c_str(), &st) == 0 && ok;
            return ok;
        });
    resolved = r.hostPath;
    return t;
}

void ReportLookup(benchmark::State& state, const char* what, const brv::bench::Timings& t, int batch, double goal,
                  bool right) {
    state.counters["lookup_us"] = t.Ours() / batch * 1e6;
    state.counters["stat_us"] = t.Theirs() / batch * 1e6;
    state.counters["ratio"] = t.Ratio();
    brv::bench::Verdict(what, t.Ratio(), AtMost, goal, !t.ok || !right);
}

void BM_LookupWarm(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string host = m.Host(kStored);
    std::string resolved;
    brv::bench::Timings t;
    for (auto _ : state) {
        krn::ResolvedPath r;
        krn::ResolvePath(kMixedCase, r);   // fills the caches
        t = LookupAgainstStat(kMixedCase, host, 31, 2000, false, resolved);
        state.SetIterationTime(t.Ours());
    }
    ReportLookup(state, "warm five-level mixed-case lookup vs stat", t, 2000, 3.0, resolved == host);
}
BENCHMARK(BM_LookupWarm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LookupCold(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string host = m.Host(kStored);
    std::string resolved;
    brv::bench::Timings t;
    for (auto _ : state) {
        t = LookupAgainstStat(kMixedCase, host, 301, 1, true, resolved);
        state.SetIterationTime(t.Ours());
    }
    ReportLookup(state, "cold five-level mixed-case lookup vs stat", t, 1, 20.0, resolved == host);
}
BENCHMARK(BM_LookupCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LookupColdExactCase(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string host = m.Host(kStored);
    std::string resolved;
    brv::bench::Timings t;
    for (auto _ : state) {
        t = LookupAgainstStat(kStored, host, 301, 1, true, resolved);
        state.SetIterationTime(t.Ours());
    }
    ReportLookup(state, "cold five-level exact-case lookup vs stat", t, 1, 20.0, resolved == host);
}
BENCHMARK(BM_LookupColdExactCase)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LookupColdExactInWideDirectory(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string host = m.Host("C:\\WIDE\\Exact.Name");
    std::string resolved;
    brv::bench::Timings t;
    for (auto _ : state) {
        t = LookupAgainstStat("C:\\WIDE\\Exact.Name", host, 301, 1, true, resolved);
        state.SetIterationTime(t.Ours());
    }
    ReportLookup(state, "cold exact-case lookup in 10,000 entries vs stat", t, 1, 20.0, resolved == host);
}
BENCHMARK(BM_LookupColdExactInWideDirectory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DirOnAFullDrive(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string shell = brv::test::BuildProgram("vyrsh");
    const std::string outBig = m.Root() + "/dir-big.txt", outSmall = m.Root() + "/dir-small.txt";
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            15, nullptr, [&] { return brv::bench::Run({shell, "/c", "dir F:\\SMALL"}, outBig) == 0; }, nullptr,
            [&] { return brv::bench::Run({shell, "/c", "dir G:\\SMALL"}, outSmall) == 0; });
        state.SetIterationTime(t.Ours());
    }
    std::string big = TestMachine::Slurp(outBig), small = TestMachine::Slurp(outSmall);
    bool right = big.find("bytes free") != std::string::npos && small.find("bytes free") != std::string::npos;
    for (int i = 0; i < kSmallFiles; ++i) {
        std::string name = "FILE" + std::to_string(i) + ".TXT";
        right = right && big.find(name) != std::string::npos && small.find(name) != std::string::npos;
    }
    state.counters["full_drive_ms"] = t.Ours() * 1e3;
    state.counters["small_drive_ms"] = t.Theirs() * 1e3;
    state.counters["ratio"] = t.Ratio();
    brv::bench::Verdict("dir on a capped drive of 15,000 files vs one of 10", t.Ratio(), AtMost, 1.5, !t.ok || !right);
}
BENCHMARK(BM_DirOnAFullDrive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
