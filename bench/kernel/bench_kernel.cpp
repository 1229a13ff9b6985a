// Kernel speed against the host's own calls and tools, side by side in one run:
//  - copying a 20 MB file: a process that makes one krn::CopyFile to a new file against `cp`,
//    both spawned (goal: at least 0.8 times cp's speed), and one that replaces a file against
//    `dd conv=fsync`, which like the kernel's replacing copy waits until the copy is on disk
//    (the same goal);
//  - looking up a five-level mixed-case path through directories of 1,000 entries
//    (krn::QueryPathInfo) against a plain stat of the exact host path: warm, both in this
//    process, the kernel's caches filled (goal within 3 times); and cold, each lookup a new
//    process with the kernel's state of a fresh start (the machine's kept listings emptied
//    before it) against a new `stat` process (goal within 3 times);
//  - the same path spelt as stored, cold, and an exact-case name in a directory of 10,000
//    entries, cold (goal within 1.5 times: the cost must not grow with the directory).
// The host's own caches are warm for both sides. Outputs are checked after the timed runs:
// the copies against the source, the sizes the lookups found.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/sidebyside.h"
#include "bench/support/spawn.h"
#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tests/support/testmachine.h"

namespace {

using brv::bench::AtLeast;
using brv::bench::AtMost;
using brv::test::TestMachine;

constexpr const char* kMixedCase = "c:\\LEVEL0\\level1\\LeVeL2\\lEVEL3\\Level4\\target.FILE";
constexpr const char* kStored = "C:\\Level0\\Level1\\Level2\\Level3\\Level4\\Target.File";
// A cold lookup starts a process, as stat does. What the kernel adds to that start: the
// machine opened and the path found, spelt as stored, in a few calls; spelt in another case,
// the listings of the directories on the way read as well (5,000 names here).
constexpr double kColdGoalAsStored = 1.5;
constexpr double kColdGoalMixedCase = 3.0;

std::string Here() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

TestMachine& Machine() {
    static std::unique_ptr<TestMachine> m = [] {
        auto t = std::make_unique<TestMachine>();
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

// Looks `path` up through the kernel `batch` times a timed run, against as many stat calls of
// the exact host path, both in this process (the kernel's caches filled by the first call).
brv::bench::Timings WarmLookupAgainstStat(const char* path, const std::string& host, int runs, int batch,
                                          std::uint64_t& size) {
    struct stat st;
    krn::FileStatus status;
    auto t = brv::bench::Interleave(
        runs, nullptr,
        [&] {
            bool ok = true;
            for (int i = 0; i < batch; ++i) ok = krn::QueryPathInfo(path, status) == krn::err::Ok && ok;
            return ok;
        },
        nullptr,
        [&] {
            bool ok = true;
            for (int i = 0; i < batch; ++i) ok = ::stat(host.c_str(), &st) == 0 && ok;
            return ok;
        });
    size = status.size;
    return t;
}

// One lookup of `path` in a new process (bench_kernel_lookup), which keeps nothing from an
// earlier one, against a new `stat` process of the exact host path; both
// print the file's size, checked after the timed runs.
brv::bench::Timings ColdLookupAgainstStat(TestMachine& m, const char* path, const std::string& host, int runs,
                                          bool& right) {
    const std::string helper = Here() + "/bench_kernel_lookup";
    const std::string ours = m.Root() + "/lookup.out", theirs = m.Root() + "/stat.out";
    auto t = brv::bench::Interleave(
        runs, nullptr, [&] { return brv::bench::Run({helper, path}, ours) == 0; }, nullptr,
        [&] { return brv::bench::Run({"stat", "-c", "%s", host}, theirs) == 0; });
    const std::string a = TestMachine::Slurp(ours), b = TestMachine::Slurp(theirs);
    right = !a.empty() && a == b && a == std::to_string(TestMachine::Slurp(host).size()) + "\n";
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
    std::uint64_t size = 0;
    brv::bench::Timings t;
    for (auto _ : state) {
        krn::FileStatus status;
        krn::QueryPathInfo(kMixedCase, status);   // fills the caches
        t = WarmLookupAgainstStat(kMixedCase, host, 31, 2000, size);
        state.SetIterationTime(t.Ours());
    }
    ReportLookup(state, "warm five-level mixed-case lookup vs stat, in-process", t, 2000, 3.0,
                 size == TestMachine::Slurp(host).size());
}
BENCHMARK(BM_LookupWarm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void ColdLookup(benchmark::State& state, const char* what, const char* path, const char* stored, double goal) {
    TestMachine& m = Machine();
    const std::string host = m.Host(stored);
    bool right = false;
    brv::bench::Timings t;
    for (auto _ : state) {
        t = ColdLookupAgainstStat(m, path, host, 101, right);
        state.SetIterationTime(t.Ours());
    }
    ReportLookup(state, what, t, 1, goal, right);
}

void BM_LookupCold(benchmark::State& state) {
    ColdLookup(state, "cold five-level mixed-case lookup, a new process vs a new stat", kMixedCase, kStored,
               kColdGoalMixedCase);
}
BENCHMARK(BM_LookupCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LookupColdExactCase(benchmark::State& state) {
    ColdLookup(state, "cold five-level exact-case lookup, a new process vs a new stat", kStored, kStored,
               kColdGoalAsStored);
}
BENCHMARK(BM_LookupColdExactCase)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LookupColdExactInWideDirectory(benchmark::State& state) {
    ColdLookup(state, "cold exact-case lookup in 10,000 entries, a new process vs a new stat", "C:\\WIDE\\Exact.Name",
               "C:\\WIDE\\Exact.Name", kColdGoalAsStored);
}
BENCHMARK(BM_LookupColdExactInWideDirectory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
