// What a size cap costs a drive, side by side in one run, on a machine whose capped drive F:
// and uncapped drive G: hold the same 2,000 directories and 15,000 files:
//  - `dir` of a 10-file directory, through the shell in a process of its own, on F: against
//    the same on G: (goal within 1.2 times: the free-space line must not walk the drive, nor
//    cost more with its directories);
//  - the unpack utility writing 10 files into F: against the same into G:, the previous run's
//    files removed through the kernel before each (goal within 1.2 times);
// and what a program start that reads a drive's usage record costs (`dir` through the shell,
// goal under 50 ms each), interleaved with each other:
//  - on capped drive H: of 300,000 directories, its record as the kernel keeps it;
//  - on capped drive J: of a few files, with a record of 300,000 lines planted before each
//    run: the kernel's own lines and, among them, lines in the layout its records have had,
//    naming directories the drive lacks (as a record left by an earlier machine, or tampered
//    with).
// Every side runs once untimed first (a capped drive is counted at its first use). Outputs
// are checked after the timed runs: the listings' names and free-space lines, the unpacked
// files' contents.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/sidebyside.h"
#include "bench/support/spawn.h"
#include "bench/support/unpackrun.h"
#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tests/support/testmachine.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using brv::bench::AtMost;
using brv::test::TestMachine;

constexpr int kSmallFiles = 10;
constexpr int kBulkGroups = 40, kBulkSubdirs = 49;   // 40 + 40 x 49 = 2,000 directories
constexpr int kBulkFiles = 15000;
constexpr int kWideGroups = 300, kWideSubdirs = 999;   // 300 + 300 x 999 = 300,000 directories
constexpr int kRecordLines = 300000;

std::string SmallName(int i) { return "FILE" + std::to_string(i) + ".TXT"; }
std::string SmallData(int i) { return "small file " + std::to_string(i) + " of the capped drive benchmark\r\n"; }

// The machine lies on the memory file system: the 300,000 directories would take 1.2 GB of
// disk and a minute to make there. Nothing of it is flushed, so both sides of each comparison
// meet the same host.
struct Fixture {
    TestMachine m{TestMachine::MemoryParent()};
    std::string shell;
    bool ok = false;
};

Fixture& Setup() {
    static std::unique_ptr<Fixture> f = [] {
        auto x = std::make_unique<Fixture>();
        TestMachine& m = x->m;
        m.Drive('F', "CAPPED", 1ull << 32).Drive('G', "UNCAPPED").Drive('H', "WIDE", 1ull << 32).Drive('J', "PLANTED", 1ull << 32);
        m.File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile());
        for (char d : {'F', 'G'}) {
            const std::string bulk = std::string(1, d) + ":\\BULK";
            for (int g = 0; g < kBulkGroups; ++g)
                for (int s = 0; s < kBulkSubdirs; ++s)
                    m.Dir(bulk + "\\D" + std::to_string(g) + "\\E" + std::to_string(s));
            for (int i = 0; i < kBulkFiles; ++i) {
                int leaf = i % (kBulkGroups * kBulkSubdirs);
                m.File(bulk + "\\D" + std::to_string(leaf / kBulkSubdirs) + "\\E" + std::to_string(leaf % kBulkSubdirs) +
                           "\\F" + std::to_string(i) + ".DAT",
                       "0123456789");
            }
        }
        for (char d : {'F', 'G', 'H', 'J'})
            for (int i = 0; i < kSmallFiles; ++i) m.File(std::string(1, d) + ":\\SMALL\\" + SmallName(i), SmallData(i));
        const std::string wide = m.Host("H:\\BULK");
        fs::create_directories(wide);
        for (int g = 0; g < kWideGroups; ++g) {
            std::string group = wide + "/G" + std::to_string(g);
            if (::mkdir(group.c_str(), 0755) != 0) return x;
            for (int s = 0; s < kWideSubdirs; ++s)
                if (::mkdir((group + "/S" + std::to_string(s)).c_str(), 0755) != 0) return x;
        }
        // The packages the unpack comparison writes: each file packed on its own.
        for (int i = 0; i < kSmallFiles; ++i) {
            std::string packed;
            pack::Pack(std::vector<pack::Member>{{SmallName(i), 0, 0, SmallData(i)}}, packed, 6);
            m.File("D:\\N10\\" + SmallName(i), packed);
        }
        m.Open();
        fs::copy_file(brv::test::BuildProgram("unpack"), m.Host("C:\\VYR\\UNPACK.EXE"), fs::copy_options::overwrite_existing);
        x->shell = brv::test::BuildProgram("vyrsh");
        x->ok = true;
        return x;
    }();
    return *f;
}

bool Dir(const Fixture& f, char drive, const std::string& out) {
    return brv::bench::Run({f.shell, "/c", std::string("dir ") + drive + ":\\SMALL"}, out) == 0;
}

// A listing of the small directory: every name, and a free-space line.
bool ListsSmall(const std::string& listing) {
    bool right = listing.find("bytes free") != std::string::npos;
    for (int i = 0; i < kSmallFiles; ++i) right = right && listing.find(SmallName(i)) != std::string::npos;
    return right;
}

bool HoldsSmall(const std::string& hostDir) {
    bool right = true;
    for (int i = 0; i < kSmallFiles; ++i) right = right && TestMachine::Slurp(hostDir + "/" + SmallName(i)) == SmallData(i);
    return right;
}

void BM_DirCappedAgainstUncapped(benchmark::State& state) {
    Fixture& f = Setup();
    const char* what = "dir on a capped drive of 2,000 directories and 15,000 files vs uncapped";
    if (!f.ok) return brv::bench::Failure(what, "set-up failed");
    const std::string outCapped = f.m.Root() + "/dir-capped.txt", outUncapped = f.m.Root() + "/dir-uncapped.txt";
    bool ok = Dir(f, 'F', outCapped) && Dir(f, 'G', outUncapped);
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            31, nullptr, [&] { return Dir(f, 'F', outCapped); }, nullptr, [&] { return Dir(f, 'G', outUncapped); });
        state.SetIterationTime(t.Ours());
    }
    bool right = ok && ListsSmall(TestMachine::Slurp(outCapped)) && ListsSmall(TestMachine::Slurp(outUncapped));
    state.counters["capped_ms"] = t.Ours() * 1e3;
    state.counters["uncapped_ms"] = t.Theirs() * 1e3;
    state.counters["ratio"] = t.Ratio();
    brv::bench::Verdict(what, t.Ratio(), AtMost, 1.2, !t.ok || !right);
}
BENCHMARK(BM_DirCappedAgainstUncapped)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

using brv::bench::RunUnpack;

// Removes the files of VYR directory `dir` and the directory through the kernel, as a program
// on the machine would (a change made on the host instead makes a capped drive count afresh).
void KernelClear(const std::string& dir) {
    krn::HDir h = -1;
    krn::FindEntry e;
    std::vector<std::string> names;
    if (krn::FindFirst(dir + "\\*", krn::attr::Hidden | krn::attr::System, h, e) == krn::err::Ok) {
        do names.push_back(e.name);
        while (krn::FindNext(h, e) == krn::err::Ok);
        krn::FindClose(h);
    }
    for (const auto& n : names) krn::Delete(dir + "\\" + n);
    krn::RemoveDir(dir);
}

void BM_UnpackCappedAgainstUncapped(benchmark::State& state) {
    Fixture& f = Setup();
    const char* what = "unpack of 10 files into a capped drive of 2,000 directories and 15,000 files vs uncapped";
    if (!f.ok) return brv::bench::Failure(what, "set-up failed");
    bool ok = RunUnpack("D:\\N10\\* F:\\OUT") && RunUnpack("D:\\N10\\* G:\\OUT");
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            31, [&] { KernelClear("F:\\OUT"); }, [&] { return RunUnpack("D:\\N10\\* F:\\OUT"); },
            [&] { KernelClear("G:\\OUT"); }, [&] { return RunUnpack("D:\\N10\\* G:\\OUT"); });
        state.SetIterationTime(t.Ours());
    }
    bool right = ok && HoldsSmall(f.m.Host("F:\\OUT")) && HoldsSmall(f.m.Host("G:\\OUT"));
    state.counters["capped_ms"] = t.Ours() * 1e3;
    state.counters["uncapped_ms"] = t.Theirs() * 1e3;
    state.counters["ratio"] = t.Ratio();
    brv::bench::Verdict(what, t.Ratio(), AtMost, 1.2, !t.ok || !right);
}
BENCHMARK(BM_UnpackCappedAgainstUncapped)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

std::size_t Lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// J:'s record as the kernel wrote it, with lines in the layout of a directory's stamp
// ("d INODE SECONDS NANOSECONDS PATH") for directories the drive lacks put after its own last
// such line (or before its last line), 300,000 lines in all: a record that reads as well
// formed and is wrong.
std::string PlantedRecord(const std::string& own) {
    std::string text = own;
    if (!text.empty() && text.back() != '\n') text += '\n';
    std::size_t at = text.rfind("\nd ");
    at = at != std::string::npos ? text.find('\n', at + 1) + 1 : text.rfind('\n', text.size() - 2) + 1;
    std::string planted;
    std::mt19937_64 gen(26);
    for (std::size_t i = Lines(text); i < static_cast<std::size_t>(kRecordLines); ++i)
        planted += "d " + std::to_string(gen() % 100000000 + 1000) + " 1798886207 " + std::to_string(gen() % 1000000000) +
                   " GONE/D" + std::to_string(i) + "\n";
    return text.insert(at, planted);
}

void BM_StartWithALargeUsageRecord(benchmark::State& state) {
    Fixture& f = Setup();
    const char* wide = "program start on a capped drive of 300,000 directories, ms";
    const char* planted = "program start with a planted 300,000-line usage record, ms";
    if (!f.ok) {
        brv::bench::Failure(wide, "set-up failed");
        return brv::bench::Failure(planted, "set-up failed");
    }
    const std::string outWide = f.m.Root() + "/dir-wide.txt", outPlanted = f.m.Root() + "/dir-planted.txt";
    const std::string recordH = f.m.Root() + "/usage/H", recordJ = f.m.Root() + "/usage/J";
    bool ok = Dir(f, 'H', outWide) && Dir(f, 'J', outPlanted);
    if (!ok) {
        brv::bench::Failure(wide, "the first runs failed");
        return brv::bench::Failure(planted, "the first runs failed");
    }
    // Where the record lies is the machine directory's layout; a kernel that keeps it
    // elsewhere leaves nothing here to plant over.
    const std::string own = TestMachine::Slurp(recordJ);
    const std::string record = PlantedRecord(own);
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            3, nullptr, [&] { return Dir(f, 'H', outWide); },
            [&] { std::ofstream(recordJ, std::ios::binary | std::ios::trunc) << record; },
            [&] { return Dir(f, 'J', outPlanted); });
        state.SetIterationTime(t.Ours());
    }
    state.counters["wide_ms"] = t.Ours() * 1e3;
    state.counters["planted_ms"] = t.Theirs() * 1e3;
    state.counters["wide_record_lines"] = static_cast<double>(Lines(TestMachine::Slurp(recordH)));
    state.counters["planted_record_lines"] = static_cast<double>(Lines(record));
    brv::bench::Verdict(wide, t.Ours() * 1e3, AtMost, 50.0, !t.ok || !ListsSmall(TestMachine::Slurp(outWide)));
    if (own.empty()) brv::bench::Failure(planted, "no usage record at usage/J to plant over");
    else brv::bench::Verdict(planted, t.Theirs() * 1e3, AtMost, 50.0, !t.ok || !ListsSmall(TestMachine::Slurp(outPlanted)));
}
BENCHMARK(BM_StartWithALargeUsageRecord)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
