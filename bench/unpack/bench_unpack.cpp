// The unpack utility against the host's own tools, side by side in one run; every side is a
// process of its own, the two sides run in turn run by run, and the outputs are compared with
// the data packed once the timed runs are over.
//  - a 20 MB directory of 80 files of 256 KB against `gzip -dc` of the same files into one
//    output (goal: at least 0.8 times gzip's speed);
//  - one package of 1,000, 10,000, 50,000 and 100,000 small members, unpacked into one
//    directory, against `tar -xzf` of the same files (goal: within 2 times tar), and the cost
//    per file at 100,000 against that at 1,000 (goal: within 1.3 times, a flat cost);
//  - the system calls an unpacked file costs, into a capped drive: one run of the
//    10,000-member package under `strace -f -c` (the program's start spread over its files),
//    all calls over the files, and the same for the same files each packed on its own (goal:
//    at most 12; tar's own figure is shown beside it);
//  - the whole kit as the kit builder writes it: one unpack run for every directory of the kit
//    that holds files, against `tar -xzf` of all the files unpacked (goal: within 1.5 times).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/sidebyside.h"
#include "bench/support/spawn.h"
#include "bench/support/traced.h"
#include "bench/support/unpackrun.h"
#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tests/support/testmachine.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using brv::bench::AtLeast;
using brv::bench::AtMost;
using brv::test::TestMachine;

// Text of words drawn from a small vocabulary, compressing about as well as source files.
std::string Words(std::size_t n, unsigned seed) {
    static const char* vocab[] = {"int", "return", "void", "struct", "window", "message", "handle", "buffer",
                                  "for", "while", "if", "else", "static", "const", "char", "unsigned",
                                  "GxSendMsg", "KrnOpen", "rc", "0", "1", "(", ")", "{", "}", ";", "==", "\r\n"};
    std::mt19937 gen(seed);
    std::string s;
    s.reserve(n + 16);
    while (s.size() < n) {
        s += vocab[gen() % (sizeof vocab / sizeof *vocab)];
        s += ' ';
        if (gen() % 50 == 0) s += std::to_string(gen());
    }
    s.resize(n);
    return s;
}

std::string Packed(const std::string& name, const std::string& data) {
    std::string packed;
    pack::Pack(std::vector<pack::Member>{{name, 0, 0, data}}, packed, 6);
    return packed;
}

void WriteHost(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Every regular file below `dir`, by relative path, with its contents.
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files[fs::relative(it->path(), dir).string()] = TestMachine::Slurp(it->path().string());
    return files;
}

void Clear(const std::string& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

struct Fixture {
    TestMachine m;
    std::string scratch;   // host directory for the host tools' inputs and outputs
    bool ok = false;
};

constexpr int kBigFiles = 80;
constexpr std::size_t kBigFileSize = 256 * 1024;
const int kCounts[] = {1000, 10000, 50000, 100000};
constexpr int kTracedCount = 10000;
const std::string kSingles = "D:\\S10000";   // the traced count's files, each packed on its own

// The package of `n` members, and its members' names and contents.
std::string PackageOf(int n) { return "D:\\M" + std::to_string(n) + "\\MEMBERS.PAK"; }
std::string MemberName(int i) { return "F" + std::to_string(i) + ".C"; }
std::string MemberData(int i) { return Words(512 + static_cast<std::size_t>(i % 7) * 300, static_cast<unsigned>(i)); }

// Whether host directory `dir` holds exactly the `n` members, each with its contents.
bool HoldsMembers(const std::string& dir, int n) {
    std::error_code ec;
    int entries = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++entries;
    if (ec || entries != n) return false;
    for (int i = 0; i < n; ++i)
        if (TestMachine::Slurp(dir + "/" + MemberName(i)) != MemberData(i)) return false;
    return true;
}

Fixture& Setup() {
    static std::unique_ptr<Fixture> f = [] {
        auto x = std::make_unique<Fixture>();
        TestMachine& m = x->m;
        m.Drive('K', "CAPPED", 1ull << 32);   // capped, as every fixed drive vyr new makes
        m.File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile());
        x->scratch = m.Root() + "/host";
        // The 20 MB directory, and its files compressed one by one for gzip.
        for (int i = 0; i < kBigFiles; ++i) {
            std::string name = "FILE" + std::to_string(i) + ".TXT";
            std::string data = Words(kBigFileSize, static_cast<unsigned>(i));
            m.File("D:\\BIG\\" + name, Packed(name, data));
            WriteHost(x->scratch + "/gz/" + name, data);
        }
        if (std::system(("gzip -6 -q " + x->scratch + "/gz/*.TXT").c_str()) != 0) return x;
        // A package of each count (the first members of the largest), a tar of the same
        // files, and the kit's form of the traced count: each file packed on its own.
        const std::string plain = x->scratch + "/plain";
        const int most = kCounts[std::size(kCounts) - 1];
        std::vector<pack::Member> members;
        members.reserve(static_cast<std::size_t>(most));
        for (int i = 0; i < most; ++i) {
            members.push_back({MemberName(i), 0, 0, MemberData(i)});
            WriteHost(plain + "/" + MemberName(i), members.back().data);
        }
        for (int n : kCounts) {
            std::string packed;
            pack::Pack(std::span<const pack::Member>(members).first(static_cast<std::size_t>(n)), packed, 6);
            m.File(PackageOf(n), packed);
            const std::string list = x->scratch + "/names" + std::to_string(n);
            {
                std::ofstream names(list);
                for (int i = 0; i < n; ++i) names << MemberName(i) << "\n";
            }
            if (brv::bench::Run({"tar", "-czf", x->scratch + "/n" + std::to_string(n) + ".tgz", "-C", plain, "-T", list}) != 0)
                return x;
        }
        for (int i = 0; i < kTracedCount; ++i) m.File(kSingles + "\\" + MemberName(i), Packed(MemberName(i), MemberData(i)));
        Clear(plain);
        m.Open();
        fs::copy_file(brv::test::BuildProgram("unpack"), m.Host("C:\\VYR\\UNPACK.EXE"), fs::copy_options::overwrite_existing);
        x->ok = true;
        return x;
    }();
    return *f;
}

using brv::bench::RunUnpack;

bool RunTar(const std::string& archive, const std::string& into) {
    fs::create_directories(into);
    return brv::bench::Run({"tar", "-xzf", archive, "-C", into}) == 0;
}

void BM_BigDirectoryAgainstGzip(benchmark::State& state) {
    Fixture& f = Setup();
    if (!f.ok) return brv::bench::Failure("20 MB directory vs gzip -dc", "set-up failed");
    const std::string out = f.m.Host("E:\\BIG"), gzOut = f.scratch + "/gz.out";
    std::vector<std::string> gzip = {"gzip", "-dc"};
    for (int i = 0; i < kBigFiles; ++i) gzip.push_back(f.scratch + "/gz/FILE" + std::to_string(i) + ".TXT.gz");
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            9, [&] { Clear(out); }, [&] { return RunUnpack("D:\\BIG\\* E:\\BIG"); }, [&] { fs::remove(gzOut); },
            [&] { return brv::bench::Run(gzip, gzOut) == 0; });
        state.SetIterationTime(t.Ours());
    }
    std::string all;
    bool right = true;
    for (int i = 0; i < kBigFiles; ++i) {
        std::string data = Words(kBigFileSize, static_cast<unsigned>(i));
        right = right && TestMachine::Slurp(out + "/FILE" + std::to_string(i) + ".TXT") == data;
        all += data;
    }
    right = right && TestMachine::Slurp(gzOut) == all;
    double speed = t.Ours() > 0 ? t.Theirs() / t.Ours() : 0;
    state.counters["unpack_ms"] = t.Ours() * 1e3;
    state.counters["gzip_ms"] = t.Theirs() * 1e3;
    state.counters["speed_vs_gzip"] = speed;
    brv::bench::Verdict("20 MB directory, speed vs gzip -dc", speed, AtLeast, 0.8, !t.ok || !right);
}
BENCHMARK(BM_BigDirectoryAgainstGzip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Seconds per file of the utility at each count, for the flatness check.
std::map<int, double> g_perFile;

void BM_PackageAgainstTar(benchmark::State& state) {
    Fixture& f = Setup();
    const int n = static_cast<int>(state.range(0));
    char what[128];
    std::snprintf(what, sizeof what, "one package of %d members into one directory vs tar -xzf", n);
    if (!f.ok) return brv::bench::Failure(what, "set-up failed");
    const std::string out = f.m.Host("E:\\OUT"), tarOut = f.scratch + "/tarout";
    const std::string archive = f.scratch + "/n" + std::to_string(n) + ".tgz";
    const std::string args = PackageOf(n) + " E:\\OUT";
    // Enough runs for a steady median: tar's own time moves by a third from run to run.
    const int runs = n >= 50000 ? 3 : n >= 10000 ? 5 : 9;
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            runs, [&] { Clear(out); }, [&] { return RunUnpack(args); }, [&] { Clear(tarOut); },
            [&] { return RunTar(archive, tarOut); });
        state.SetIterationTime(t.Ours());
    }
    bool right = HoldsMembers(out, n) && HoldsMembers(tarOut, n);
    Clear(out);
    Clear(tarOut);
    state.counters["unpack_ms"] = t.Ours() * 1e3;
    state.counters["tar_ms"] = t.Theirs() * 1e3;
    state.counters["unpack_us_per_file"] = t.Ours() / n * 1e6;
    state.counters["ratio"] = t.Ratio();
    g_perFile[n] = t.Ours() / n;
    brv::bench::Verdict(what, t.Ratio(), AtMost, 2.0, !t.ok || !right);
    if (n == 100000 && g_perFile.count(1000)) {
        double growth = g_perFile[100000] / g_perFile[1000];
        state.counters["per_file_growth"] = growth;
        brv::bench::Verdict("cost per file at 100,000 members vs at 1,000", growth, AtMost, 1.3, !t.ok || !right);
    }
}
BENCHMARK(BM_PackageAgainstTar)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// System calls a file, counted by strace over a whole run of the utility started as a user
// starts it (vyr run) into a capped drive, and of tar over the same files: the package of
// 10,000 members, and the same files each packed on its own (the kit's form, one run).
void CallsPerFile(benchmark::State& state, const char* what, const std::string& source) {
    Fixture& f = Setup();
    if (!f.ok) return brv::bench::Failure(what, "set-up failed");
    const std::string out = f.m.Host("K:\\CALLS"), tarOut = f.scratch + "/tarcalls";
    brv::bench::CallCount ours, theirs;
    for (auto _ : state) {
        Clear(out);
        Clear(tarOut);
        fs::create_directories(tarOut);
        ours = brv::bench::CountCalls({brv::test::BuildProgram("vyr"), "run", f.m.Root(), "C:\\VYR\\UNPACK.EXE", source,
                                       "K:\\CALLS"});
        theirs = brv::bench::CountCalls({"tar", "-xzf", f.scratch + "/n" + std::to_string(kTracedCount) + ".tgz", "-C", tarOut});
        state.SetIterationTime(1);
    }
    bool right = ours.ok && theirs.ok && HoldsMembers(out, kTracedCount) && HoldsMembers(tarOut, kTracedCount);
    Clear(out);
    Clear(tarOut);
    const double perFile = static_cast<double>(ours.calls) / kTracedCount;
    state.counters["unpack_calls"] = static_cast<double>(ours.calls);
    state.counters["tar_calls"] = static_cast<double>(theirs.calls);
    state.counters["unpack_per_file"] = perFile;
    state.counters["tar_per_file"] = static_cast<double>(theirs.calls) / kTracedCount;
    brv::bench::Verdict(what, perFile, AtMost, 12.0, !right);
}

void BM_CallsPerFileOfAPackage(benchmark::State& state) {
    CallsPerFile(state, "system calls an unpacked file, a package of 10,000 members (strace -f -c)",
                 PackageOf(kTracedCount));
}
BENCHMARK(BM_CallsPerFileOfAPackage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CallsPerFileEachPackedAlone(benchmark::State& state) {
    CallsPerFile(state, "system calls an unpacked file, 10,000 files each packed on its own (strace -f -c)",
                 kSingles + "\\*");
}
BENCHMARK(BM_CallsPerFileEachPackedAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The kit builder's developer kit in one directory, copied onto D:.
struct Kit {
    std::vector<std::string> dirs;   // VYR directories below D:\KIT that hold files ("" the root)
    std::string archive;             // tar of every file the runs write
    bool ok = false;
};

Kit& TheKit(Fixture& f) {
    static Kit k = [&] {
        Kit kit;
        std::string media = f.scratch + "/media";
        if (brv::bench::Run({brv::test::BuildProgram("mkkit"), media}) != 0) return kit;
        std::string root = f.m.Host("D:\\KIT");
        fs::copy(media + "/kit", root, fs::copy_options::recursive);
        std::vector<std::string> dirs = {""};
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.is_directory()) dirs.push_back(fs::relative(e.path(), root).string());
        for (auto& d : dirs) {
            bool holdsFiles = false;
            for (auto& e : fs::directory_iterator(root + (d.empty() ? "" : "/" + d))) holdsFiles |= e.is_regular_file();
            if (!holdsFiles) continue;
            std::string vyr = d;
            for (auto& c : vyr)
                if (c == '/') c = '\\';
            kit.dirs.push_back(vyr);
        }
        kit.ok = true;
        return kit;
    }();
    return k;
}

bool UnpackKit(const Kit& kit, const std::string& target) {
    for (const auto& d : kit.dirs) {
        std::string src = "D:\\KIT" + (d.empty() ? "" : "\\" + d) + "\\*";
        std::string dst = target + (d.empty() ? "" : "\\" + d);
        if (!RunUnpack(src + " " + dst)) return false;
    }
    return true;
}

void BM_WholeKitAgainstTar(benchmark::State& state) {
    Fixture& f = Setup();
    const char* what = "whole kit vs tar -xzf of the same files";
    if (!f.ok) return brv::bench::Failure(what, "set-up failed");
    Kit& kit = TheKit(f);
    if (!kit.ok) return brv::bench::Failure(what, "the kit builder failed");
    // The files the runs write, tarred for the other side.
    const std::string ref = f.m.Host("E:\\KITREF"), out = f.m.Host("E:\\KIT"), tarOut = f.scratch + "/kittar";
    const std::string archive = f.scratch + "/kit.tgz";
    if (!UnpackKit(kit, "E:\\KITREF") || brv::bench::Run({"tar", "-czf", archive, "-C", ref, "."}) != 0)
        return brv::bench::Failure(what, "the first unpack of the kit failed");
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            9, [&] { Clear(out); }, [&] { return UnpackKit(kit, "E:\\KIT"); }, [&] { Clear(tarOut); },
            [&] { return RunTar(archive, tarOut); });
        state.SetIterationTime(t.Ours());
    }
    auto ours = Tree(out);
    bool right = !ours.empty() && ours == Tree(tarOut) && ours == Tree(ref);
    state.counters["unpack_runs"] = static_cast<double>(kit.dirs.size());
    state.counters["files"] = static_cast<double>(ours.size());
    state.counters["unpack_ms"] = t.Ours() * 1e3;
    state.counters["tar_ms"] = t.Theirs() * 1e3;
    state.counters["ratio"] = t.Ratio();
    brv::bench::Verdict(what, t.Ratio(), AtMost, 1.5, !t.ok || !right);
}
BENCHMARK(BM_WholeKitAgainstTar)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
