// A merge update of a 60 KB CONFIG.SYS through the editing engine, against `sed -i` making the
// same change to the same file, in the same run. Goal: the engine is faster than sed.
//
// Both start every round from the same file on disk: a PATH statement among 60 KB of other
// lines gains one directory. The engine writes its new file beside the old one and renames it
// into place, as sed -i does.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "install/config/configsys.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"

extern char** environ;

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

const std::string& Original() {
    static const std::string s = Config60K();
    return s;
}

const char* const kSedScript = "s|^\\(SET PATH=.*\\)\\r$|\\1D:\\\\BRENVK21\\\\VYRBIN;\\r|";

void WriteHost(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
}

int RunSed(const std::string& file);

// The machine, made once; before the measurements it checks that both make the same change.
TestMachine& Machine() {
    static std::unique_ptr<TestMachine> m = [] {
        auto t = std::make_unique<TestMachine>();
        t->File("C:\\CONFIG.SYS", Original());
        t->File("C:\\SED.SYS", Original());
        t->Open();
        std::strcpy(BootDrive, "C:");
        UpdateStatement("PATH", "D:\\BRENVK21\\VYRBIN;", SetStatement, 1);
        RunSed(t->Host("C:\\SED.SYS"));
        std::string a = TestMachine::Slurp(t->Host("C:\\CONFIG.SYS"));
        std::string b = TestMachine::Slurp(t->Host("C:\\SED.SYS"));
        if (a != b || a == Original()) {
            std::fprintf(stderr, "bench_config: the engine and sed do not make the same change\n");
            std::exit(1);
        }
        return t;
    }();
    return *m;
}

int RunSed(const std::string& file) {
    const char* argv[] = {"sed", "-i", "-e", kSedScript, file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sed", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_MergeUpdateEngine(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string host = m.Host("C:\\CONFIG.SYS");
    for (auto _ : state) {
        state.PauseTiming();
        WriteHost(host, Original());
        state.ResumeTiming();
        if (UpdateStatement("PATH", "D:\\BRENVK21\\VYRBIN;", SetStatement, 1) != 0) state.SkipWithError("update failed");
    }
}
BENCHMARK(BM_MergeUpdateEngine)->Unit(benchmark::kMicrosecond);

void BM_MergeUpdateSed(benchmark::State& state) {
    TestMachine& m = Machine();
    const std::string host = m.Host("C:\\SED.SYS");
    for (auto _ : state) {
        state.PauseTiming();
        WriteHost(host, Original());
        state.ResumeTiming();
        if (RunSed(host) != 0) state.SkipWithError("sed failed");
    }
}
BENCHMARK(BM_MergeUpdateSed)->Unit(benchmark::kMicrosecond);

}  // namespace
