// A whole install of all three groups from the kit's fixed-disk copy E:\KIT on a demo machine
// (the installer started, the scenario's clicks, the transfer with one unpack run per
// directory, CONFIG.SYS and the desktop steps, the exit) against `tar -xzf` of a tarball of
// the same files, in the same run. Goals: the install takes at most twice tar's time, and
// its largest process stays within 8 MB.
//
// The first install, untimed and traced, tells what an install writes on C: (every file it
// makes or changes: the installed tree, CONFIG.SYS and its backup) and what it flushes to
// disk. The tarball holds exactly those files; tar's side extracts it into an empty
// directory and then flushes the same files and directories (`sync` of each), so that both
// sides leave the same data on disk. Before each install the drive is put back as it was
// through the kernel (bench_install_reset), so that every install meets a drive whose usage
// record is right, as a first install does. Both sides are spawned processes, run in turn;
// the host's caches are warm for both. After the timed runs the drive must hold what the
// first install left and tar's directory exactly the files it wrote (the installer's run log
// by its name only: its times differ). The peak memory is the
// largest resident size of the install's processes (the launcher, the installer, each
// unpack run), from wait4.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/support/sidebyside.h"
#include "bench/support/spawn.h"
#include "bench/support/traced.h"
#include "tests/support/testmachine.h"

namespace fs = std::filesystem;

namespace {

using brv::bench::AtMost;
using Files = std::map<std::string, std::string>;   // relative path -> contents

std::string Read(const fs::path& p) { return brv::test::TestMachine::Slurp(p.string()); }

void Write(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

Files Tree(const fs::path& root) {
    Files out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out[fs::relative(it->path(), root).generic_string()] = Read(it->path());
    return out;
}

// The installer's run log differs by its times from install to install: it must be there,
// whatever it holds.
constexpr const char* kRunLog = "BRENVK21/INSTALL.LOG";

bool SameFiles(const Files& a, const Files& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || (i->second != j->second && i->first != kRunLog)) return false;
    return true;
}

std::set<std::string> Dirs(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_directory()) out.insert(fs::relative(it->path(), root).generic_string());
    return out;
}

std::string VyrPath(const std::string& rel) {
    std::string p = "C:\\" + rel;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

struct Fixture {
    fs::path base, machine, drive;      // drive: C:'s host directory
    std::string vyr, resetHelper;
    std::string machineEnv;             // VYR_MACHINE=...
    std::vector<std::string> env;       // that, and the installer's display and scenario
    Files after;                        // drive C: after an install
    Files written;                      // what an install makes or changes on C:
    fs::path tarball, manifest;
    std::vector<std::string> flushedRel;   // what an install flushes, relative to C: ("" its root)
    int flushCalls = 0;
    std::string failure;                // set-up that went wrong
    ~Fixture() {
        std::error_code ec;
        if (!base.empty()) fs::remove_all(base, ec);
    }
};

std::string Here() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

std::vector<std::string> InstallCommand(const Fixture& f) { return {f.vyr, "run", f.machine.string(), "E:\\KIT\\INSTALL.EXE"}; }

// Makes the machine, runs the first install, and answers what went wrong ("" : nothing).
std::string Prepare(Fixture& f) {
    char tmpl[] = "/tmp/bench-install-XXXXXX";
    if (!mkdtemp(tmpl)) return "no temporary directory";
    f.base = fs::canonical(tmpl);
    f.machine = f.base / "m";
    f.vyr = brv::test::BuildProgram("vyr");
    f.resetHelper = Here() + "/bench_install_reset";
    if (brv::bench::Run({f.vyr, "new", f.machine.string(), "--demo"}) != 0) return "vyr new --demo failed";
    const fs::path kit = f.machine / "drives/e/KIT";
    fs::copy_file(brv::test::BuildProgram("install"), kit / "INSTALL.EXE", fs::copy_options::overwrite_existing);
    fs::copy_file(brv::test::BuildProgram("unpack"), kit / "BKXFER.EXE", fs::copy_options::overwrite_existing);
    fs::remove(kit / "BKINSTAL.HLP");
    f.drive = f.machine / "drives/c";
    const fs::path scenario = f.base / "install.scn";
    std::ofstream(scenario) << "timeout 60\n"
                               "wait msgbox\nkey Enter\nwait window 101\nkey Enter\n"
                               "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                               "click \"Sample Programs  (8.1MB)\"\nclick \"Online Information  (7.4MB)\"\n"
                               "click \"Development Tools  (9.9MB)\"\nmenu \"Options\" \"Install\"\n"
                               "wait text #12 \"- Install successful on drive C\"\n"
                               "menu \"Options\" \"Exit\"\nwait msgbox\nclick \"Yes\"\nwait msgbox\nkey Enter\n";
    f.machineEnv = "VYR_MACHINE=" + f.machine.string();
    f.env = {"VYR_DISPLAY=headless", "VYR_SCENARIO=" + scenario.string(), f.machineEnv};
    const Files before = Tree(f.drive);
    const std::set<std::string> dirsBefore = Dirs(f.drive);
    // The first install, traced for what it flushes.
    brv::bench::RunOptions o;
    o.env = f.env;
    brv::bench::Flushes flushes = brv::bench::FlushedPaths(InstallCommand(f), f.drive.string(), o);
    if (!flushes.ok) return "the first install failed";
    f.flushCalls = flushes.calls;
    for (const auto& p : flushes.paths)
        f.flushedRel.push_back(p.size() > f.drive.string().size() ? p.substr(f.drive.string().size() + 1) : "");
    std::printf("the first install made %d flushes, of:", f.flushCalls);
    for (const auto& rel : f.flushedRel) std::printf(" C:\\%s", rel.c_str());
    std::printf("%s\n", flushes.unplaced ? " (and files that ended under no name)" : "");
    f.after = Tree(f.drive);
    for (const auto& [rel, data] : before)
        if (!f.after.count(rel)) return "the install removed " + rel + ", which tar cannot do";
    std::ofstream manifest(f.manifest = f.base / "reset.txt");
    for (const auto& [rel, data] : f.after) {
        auto was = before.find(rel);
        if (was != before.end() && was->second == data) continue;
        f.written[rel] = data;
        Write(f.base / "ref" / rel, data);
        if (was == before.end()) {
            manifest << "del " << VyrPath(rel) << "\n";
        } else {
            Write(f.base / "orig" / rel, was->second);
            manifest << "put " << VyrPath(rel) << " " << (f.base / "orig" / rel).string() << "\n";
        }
    }
    std::vector<std::string> newDirs;
    for (const auto& d : Dirs(f.drive))
        if (!dirsBefore.count(d)) newDirs.push_back(d);
    std::sort(newDirs.rbegin(), newDirs.rend());   // a directory after everything below it
    for (const auto& d : newDirs) manifest << "rd " << VyrPath(d) << "\n";
    manifest.close();
    f.tarball = f.base / "install.tgz";
    if (f.written.empty() || brv::bench::Run({"tar", "-czf", f.tarball.string(), "-C", (f.base / "ref").string(), "."}) != 0)
        return "no files written, or no tarball";
    return "";
}

Fixture& Setup() {
    static std::unique_ptr<Fixture> fixture = [] {
        auto f = std::make_unique<Fixture>();
        f->failure = Prepare(*f);
        return f;
    }();
    return *fixture;
}

void BM_WholeInstallAgainstTar(benchmark::State& state) {
    Fixture& f = Setup();
    const char* what = "whole install from E:\\KIT vs tar -xzf of the same files and CONFIG.SYS";
    const char* memory = "largest process of the install, MB";
    if (!f.failure.empty()) {
        brv::bench::Failure(what, f.failure);
        return brv::bench::Failure(memory, f.failure);
    }
    const fs::path out = f.base / "tar-out";
    std::vector<std::string> flush = {"sync"};
    for (const auto& rel : f.flushedRel) flush.push_back((rel.empty() ? out : out / rel).string());
    brv::bench::RunOptions install;
    install.env = f.env;
    long peakKb = 0, runKb = 0;
    install.maxRssKb = &runKb;
    bool resetOk = true;
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            5,
            [&] {
                brv::bench::RunOptions reset;
                reset.env = {f.machineEnv};
                resetOk = brv::bench::Run({f.resetHelper, f.manifest.string()}, reset) == 0 && resetOk;
            },
            [&] {
                bool ok = brv::bench::Run(InstallCommand(f), install) == 0;
                peakKb = std::max(peakKb, runKb);
                return ok;
            },
            [&] {
                fs::remove_all(out);
                fs::create_directories(out);
            },
            [&] {
                return brv::bench::Run({"tar", "-xzf", f.tarball.string(), "-C", out.string()}) == 0 &&
                       (flush.size() == 1 || brv::bench::Run(flush) == 0);
            });
        state.SetIterationTime(t.Ours());
    }
    bool right = resetOk && SameFiles(Tree(f.drive), f.after) && SameFiles(Tree(out), f.written);
    state.counters["install_ms"] = t.Ours() * 1e3;
    state.counters["tar_ms"] = t.Theirs() * 1e3;
    state.counters["files"] = static_cast<double>(f.written.size());
    state.counters["flushes"] = f.flushCalls;
    state.counters["flushed_paths"] = static_cast<double>(f.flushedRel.size());
    state.counters["peak_MB"] = peakKb / 1024.0;
    brv::bench::Verdict(what, t.Ratio(), AtMost, 2.0, !t.ok || !right);
    brv::bench::Verdict(memory, peakKb / 1024.0, AtMost, 8.0, !t.ok || peakKb == 0);
}
BENCHMARK(BM_WholeInstallAgainstTar)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
