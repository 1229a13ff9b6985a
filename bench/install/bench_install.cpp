// A whole install of all three groups from the kit's fixed-disk copy E:\KIT on a demo machine
// (the installer started, the scenario's clicks, the transfer with one unpack run per
// directory, CONFIG.SYS and the desktop steps, the exit) against `tar -xzf` of a tarball of
// the same unpacked files, in the same run. Both sides are spawned processes, run in turn,
// and their outputs are compared with the first install's files. Goal: the install takes at
// most 1.5 times tar's time. The last line prints the ratio of the medians and the goal.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testmachine.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.push_back(*e);
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : envs) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
    pid_t pid;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) return -1;
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).generic_string();
        // The installer's run log differs by its times from install to install.
        if (e.is_regular_file() && name != "INSTALL.LOG") out[name] = Read(e.path());
    }
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string vyr = brv::test::BuildProgram("vyr");
    const std::string install = brv::test::BuildProgram("install");
    const std::string unpack = brv::test::BuildProgram("unpack");
    char tmpl[] = "/tmp/bench-install-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path base = tmpl, dir = base / "m";
    if (Spawn({vyr, "new", dir.string(), "--demo"}) != 0) {
        std::fprintf(stderr, "bench_install: vyr new --demo failed\n");
        return 1;
    }
    const fs::path kit = dir / "drives/e/KIT";
    fs::copy_file(install, kit / "INSTALL.EXE", fs::copy_options::overwrite_existing);
    fs::copy_file(unpack, kit / "BKXFER.EXE", fs::copy_options::overwrite_existing);
    fs::remove(kit / "BKINSTAL.HLP");
    const std::string config = Read(dir / "drives/c/CONFIG.SYS");
    const fs::path scenario = base / "install.scn";
    std::ofstream(scenario) << "timeout 60\n"
                               "wait msgbox\nkey Enter\nwait window 101\nkey Enter\n"
                               "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                               "click \"Sample Programs  (8.1MB)\"\nclick \"Online Information  (7.4MB)\"\n"
                               "click \"Development Tools  (9.9MB)\"\nmenu \"Options\" \"Install\"\n"
                               "wait text #12 \"- Install successful on drive C\"\n"
                               "menu \"Options\" \"Exit\"\nwait msgbox\nclick \"Yes\"\nwait msgbox\nkey Enter\n";
    const fs::path target = dir / "drives/c/BRENVK21";
    auto runInstall = [&]() -> double {
        fs::remove_all(target);
        std::ofstream(dir / "drives/c/CONFIG.SYS", std::ios::binary) << config;
        auto t0 = std::chrono::steady_clock::now();
        int rc = Spawn({vyr, "run", dir.string(), "E:\\KIT\\INSTALL.EXE"},
                       {"VYR_DISPLAY=headless", "VYR_SCENARIO=" + scenario.string()});
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            std::fprintf(stderr, "bench_install: the install failed (%d)\n", rc);
            std::exit(1);
        }
        return std::chrono::duration<double>(t1 - t0).count();
    };
    // The first install gives the files both sides must produce, and the tarball.
    runInstall();
    const auto reference = Tree(target);
    const fs::path tarball = base / "kit.tar.gz";
    if (reference.empty() || Spawn({"/usr/bin/tar", "-czf", tarball.string(), "-C", target.string(), "."}) != 0) {
        std::fprintf(stderr, "bench_install: no reference tree or tarball\n");
        return 1;
    }
    const fs::path out = base / "tar-out";
    std::vector<double> installs, tars;
    for (int r = 0; r < rounds; ++r) {
        installs.push_back(runInstall());
        if (Tree(target) != reference) {
            std::fprintf(stderr, "bench_install: an install's files differ from the first\n");
            return 1;
        }
        fs::remove_all(out);
        fs::create_directories(out);
        auto t0 = std::chrono::steady_clock::now();
        int rc = Spawn({"/usr/bin/tar", "-xzf", tarball.string(), "-C", out.string()});
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0 || Tree(out) != reference) {
            std::fprintf(stderr, "bench_install: tar's files differ\n");
            return 1;
        }
        tars.push_back(std::chrono::duration<double>(t1 - t0).count());
        std::printf("round %d: install %.3f s, tar -xzf %.3f s\n", r + 1, installs.back(), tars.back());
    }
    fs::remove_all(base);
    const double ratio = Median(installs) / Median(tars);
    std::printf("%zu files; install / tar -xzf = %.2f (goal <= 1.50)\n", reference.size(), ratio);
    return 0;
}
