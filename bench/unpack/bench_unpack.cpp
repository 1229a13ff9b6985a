// Unpacking a 20 MB directory with the unpack utility against `gzip -dc` of the same data, in
// the same run. Goal: the utility at least 0.8 times gzip's speed.
//
// The directory holds 80 text-like files of 256 KB, each packed on its own as the kit packs
// its directories; gzip gets the same 80 files, each compressed on its own, and expands them
// in one process into one output file on the same host file system. Both sides include their
// process start. BM_UnpackVsGzip runs the two in turn within each iteration and reports
// `speed_vs_gzip` (gzip's time over the utility's; 1.0 is equal speed, the goal is >= 0.8).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tests/support/testmachine.h"
#include "tools/pack/pack.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 80;
constexpr std::size_t kFileSize = 256 * 1024;
constexpr std::int64_t kTotal = static_cast<std::int64_t>(kFiles) * kFileSize;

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

struct Fixture {
    brv::test::TestMachine m;
    std::vector<std::string> gzFiles;   // host paths
    std::string gzipOut;                 // host path of gzip's output
    std::string unpackOut;               // host directory of the utility's output
    bool ok = false;
};

Fixture& Setup() {
    static std::unique_ptr<Fixture> f = [] {
        auto x = std::make_unique<Fixture>();
        x->m.File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile());
        std::string gzDir = x->m.Root() + "/gz";
        fs::create_directories(gzDir);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "FILE" + std::to_string(i) + ".TXT";
            std::string data = Words(kFileSize, static_cast<unsigned>(i));
            std::string packed;
            if (pack::Pack(std::vector<pack::Member>{{name, 0, 0, data}}, packed, 6) != 0) return x;
            x->m.File("D:\\SRC\\" + name, packed);
            std::string plain = gzDir + "/" + name;
            std::ofstream(plain, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
            x->gzFiles.push_back(plain + ".gz");
        }
        if (std::system(("gzip -6 -q " + gzDir + "/*.TXT").c_str()) != 0) return x;
        x->m.Open();
        std::string host = x->m.Host("C:\\VYR\\UNPACK.EXE");
        fs::copy_file(brv::test::BuildProgram("unpack"), host, fs::copy_options::overwrite_existing);
        x->gzipOut = x->m.Host("E:\\GZIP.OUT");
        x->unpackOut = x->m.Host("E:\\OUT");
        x->ok = true;
        return x;
    }();
    return *f;
}

// Runs the utility over the directory; answers its exit code, or -1 when it cannot start.
int RunUnpack() {
    krn::HFile rd, wr;
    if (krn::CreatePipe(rd, wr, 0)) return -1;
    krn::StartOptions o;
    o.stdOut = o.stdErr = wr;
    krn::Pid pid;
    krn::Rc rc = krn::StartProgram("C:\\VYR\\UNPACK.EXE", "D:\\SRC\\* E:\\OUT", o, pid);
    krn::Close(wr);
    if (rc) {
        krn::Close(rd);
        return -1;
    }
    char buf[4096];
    std::uint32_t n = 0;
    while (krn::Read(rd, buf, sizeof buf, n) == 0 && n) {
    }
    krn::Close(rd);
    krn::ChildResult r;
    krn::WaitChild(pid, r);
    return static_cast<int>(r.exitCode);
}

// Runs `gzip -dc FILES... > OUT`; answers its exit status.
int RunGzip(const Fixture& f) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, f.gzipOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {"gzip", "-dc"};
    args.insert(args.end(), f.gzFiles.begin(), f.gzFiles.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int e = posix_spawnp(&pid, "gzip", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Clear(const Fixture& f) {
    std::error_code ec;
    fs::remove_all(f.unpackOut, ec);
    fs::remove(f.gzipOut, ec);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Unpack(benchmark::State& state) {
    Fixture& f = Setup();
    if (!f.ok) return state.SkipWithError("set-up failed");
    for (auto _ : state) {
        state.PauseTiming();
        Clear(f);
        state.ResumeTiming();
        if (RunUnpack() != 0) return state.SkipWithError("unpack failed");
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GzipDc(benchmark::State& state) {
    Fixture& f = Setup();
    if (!f.ok) return state.SkipWithError("set-up failed");
    for (auto _ : state) {
        state.PauseTiming();
        Clear(f);
        state.ResumeTiming();
        if (RunGzip(f) != 0) return state.SkipWithError("gzip -dc failed");
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_GzipDc)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in turn per iteration, so that they meet the same machine load.
void BM_UnpackVsGzip(benchmark::State& state) {
    Fixture& f = Setup();
    if (!f.ok) return state.SkipWithError("set-up failed");
    double unpackTotal = 0, gzipTotal = 0;
    for (auto _ : state) {
        Clear(f);
        auto t0 = std::chrono::steady_clock::now();
        if (RunUnpack() != 0) return state.SkipWithError("unpack failed");
        auto t1 = std::chrono::steady_clock::now();
        if (RunGzip(f) != 0) return state.SkipWithError("gzip -dc failed");
        auto t2 = std::chrono::steady_clock::now();
        unpackTotal += Seconds(t1 - t0);
        gzipTotal += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
    state.counters["unpack_MBps"] = static_cast<double>(state.iterations()) * kTotal / unpackTotal / 1e6;
    state.counters["gzip_MBps"] = static_cast<double>(state.iterations()) * kTotal / gzipTotal / 1e6;
    state.counters["speed_vs_gzip"] = gzipTotal / unpackTotal;
}
BENCHMARK(BM_UnpackVsGzip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The format alone: the reader inflating and checking the same data in memory.
void BM_ReaderInMemory(benchmark::State& state) {
    std::string all;
    std::vector<std::string> packs;
    for (int i = 0; i < kFiles; ++i) {
        std::string p;
        pack::Pack(std::vector<pack::Member>{{"F.TXT", 0, 0, Words(kFileSize, static_cast<unsigned>(i))}}, p, 6);
        packs.push_back(std::move(p));
    }
    for (auto _ : state) {
        for (const auto& p : packs) {
            std::vector<pack::Member> out;
            if (pack::Unpack(p, out) != 0) return state.SkipWithError("unpack failed");
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_ReaderInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
