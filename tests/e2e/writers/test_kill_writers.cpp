// Every writer that replaces a file, ended with SIGKILL at random moments: afterwards the target
// is the old file (or tree) or the new one, never a part of one, and the next write of the same
// kind leaves no temporary behind. Each writer is the real program (the kernel's writers run in
// a small helper program).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "tests/e2e/writers/pattern.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using brv::test::BuildProgram;
using brv::test::Pattern;
using brv::test::TestMachine;

constexpr std::size_t kBig = 2 << 20;   // large enough that kills fall inside the writes

void Put(const std::string& path, std::string_view data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// What is at `path`: "(none)", a file's bytes, or for a directory every entry below it with
// the hash of its contents.
std::string State(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (!fs::exists(st)) return "(none)";
    if (!fs::is_directory(st)) return TestMachine::Slurp(path);
    std::vector<std::string> lines;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::string line = fs::relative(it->path(), path).string();
        // The listings a machine caches for its processes come and go with their timing.
        if (line == "cache" || line.starts_with("cache/")) continue;
        // A machine's drive usage records hold the identity and change times of the drive's
        // directories, which differ between two runs that write the same files.
        const bool usageRecord = line.starts_with("usage/");
        if (it->is_regular_file() && !usageRecord)
            line += " " + std::to_string(std::hash<std::string>{}(TestMachine::Slurp(it->path())));
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string r = "tree\n";
    for (const auto& l : lines) r += l + "\n";
    return r;
}

std::string Describe(const std::string& state) {
    if (state == "(none)") return state;
    return std::to_string(state.size()) + " bytes";
}

// Waits for the child `pid` to end; answers its status.
int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

// The entries of `dir`, for a failure's message.
std::string Listing(const std::string& dir) {
    std::string r;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        r += " " + it->path().filename().string();
    return r;
}

// Names of the writer's temporaries in `dir`.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (krn::host::IsTempName(it->path().filename().string())) names.push_back(it->path().filename().string());
    return names;
}

// Waits until a temporary of the writer `pid` shows in `dir`, the writer has ended, or `limitUs`
// microseconds have passed.
void WaitForTemporaryOf(pid_t pid, const std::string& dir, long limitUs) {
    const std::string own = std::string(krn::host::kTempPrefix) + std::to_string(pid) + ".";
    brv::test::WaitForChange(
        dir,
        [&] {
            for (const auto& t : Temporaries(dir))
                if (t.starts_with(own)) return true;
            siginfo_t info{};   // ended; collected by the caller
            return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(limitUs)), pid);
}

// The work of one kind of writer: its inputs and target, on a throw-away machine.
struct Work {
    TestMachine m;
    std::string dir;                // host directory of the inputs and of most targets
    std::string target;             // host path the writer replaces
    std::function<void()> restore;  // puts the old file (or its absence) back
    std::vector<std::string> argv;  // the writer's command line
    std::vector<std::string> env;   // what it gets in its environment besides the test's
};

struct WriterCase {
    const char* name;
    int rounds;   // at least; more (up to five times as many) until every outcome was seen
    std::function<void(Work&)> prepare;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

// A help library source of about a megabyte.
std::string LargeHelpSource() {
    std::mt19937 random(7);
    std::string s;
    for (int panel = 0; panel < 700; ++panel) {
        s += ".panel " + std::to_string(3000 + panel) + " Panel " + std::to_string(panel) + "\n";
        for (int para = 0; para < 4; ++para) {
            for (int w = 0; w < 60; ++w) s += std::string(1 + random() % 8, static_cast<char>('a' + random() % 26)) + " ";
            s += "\n\n";
        }
    }
    return s;
}

// A message source of about a megabyte.
std::string LargeMessageSource() {
    std::mt19937 random(8);
    std::string s = "component TST\n";
    char number[8];
    for (int n = 0; n < 4000; ++n) {
        std::snprintf(number, sizeof number, "%04d", n);
        s += std::string(number) + " I";
        for (int w = 0; w < 40; ++w) s += " " + std::string(1 + random() % 8, static_cast<char>('a' + random() % 26));
        s += "\n";
    }
    return s;
}

const WriterCase kWriters[] = {
    {"KernelWholeFileWrite", 40,
     [](Work& w) {
         w.target = w.m.Host("C:\\BIG.DAT");
         w.restore = [&w] { Put(w.target, Pattern(kBig, 1)); };
         w.argv = {BuildProgram("kernel_writer_helper"), "whole", "C:\\BIG.DAT", std::to_string(kBig), "2"};
     }},
    {"KernelCopyOverAFile", 40,
     [](Work& w) {
         w.m.File("C:\\SOURCE.DAT", Pattern(kBig, 2));
         w.target = w.m.Host("C:\\BIG.DAT");
         w.restore = [&w] { Put(w.target, Pattern(kBig, 1)); };
         w.argv = {BuildProgram("kernel_writer_helper"), "copy", "C:\\SOURCE.DAT", "C:\\BIG.DAT"};
     }},
    {"MachineInsertedMedium", 40,
     [](Work& w) {
         w.target = w.m.Root() + "/inserted/A";
         w.restore = [&w] { Put(w.target, "DISK1\n"); };
         w.argv = {BuildProgram("vyr"), "insert", w.m.Root(), "A:", "DISK2"};
     }},
    {"MachineNew", 30,
     [](Work& w) {
         w.target = w.dir + "/machine";
         w.restore = [&w] { fs::remove_all(w.target); };
         w.argv = {BuildProgram("vyr"), "new", w.target};
     }},
    {"HelpCompiler", 40,
     [](Work& w) {
         Put(w.dir + "/big.txt", LargeHelpSource());
         w.target = w.dir + "/BIG.HLP";
         w.restore = [&w] { Put(w.target, "the old help library"); };
         w.argv = {BuildProgram("helpc"), w.dir + "/big.txt", w.target};
     }},
    {"MessageCompiler", 40,
     [](Work& w) {
         Put(w.dir + "/big.txt", LargeMessageSource());
         w.target = w.dir + "/BIG.MSG";
         w.restore = [&w] { Put(w.target, "the old message file"); };
         w.argv = {BuildProgram("msgc"), w.dir + "/big.txt", w.target};
     }},
    {"KitBuilder", 12,
     [](Work& w) {
         w.target = w.dir + "/kit";
         w.restore = [&w] { fs::remove_all(w.target); };
         w.argv = {BuildProgram("mkkit"), w.target};
     }},
    {"Packer", 40,
     [](Work& w) {
         fs::create_directories(w.dir + "/in");
         Put(w.dir + "/in/BIG.BIN", Pattern(kBig, 3));
         w.target = w.dir + "/BIG.PAK";
         w.restore = [&w] { Put(w.target, "the old packed file"); };
         w.argv = {BuildProgram("pack"), "-0", w.target, "-C", w.dir + "/in", w.dir + "/in/BIG.BIN"};
     }},
    {"HeadlessSnapshot", 25,
     [](Work& w) {
         // The dialog opened and closed first, so that kills fall before the snapshots too.
         std::string scenario = "wait window \"Gx Demo\"\n";
         for (int i = 0; i < 3; ++i) scenario += "menu \"File\" \"Settings...\"\nwait window 50\nkey Escape\nwait gone 50\n";
         for (int i = 0; i < 5; ++i) scenario += "snapshot SNAP.TXT\n";
         scenario += "key F3\nwait msgbox\nkey Enter\n";
         Put(w.dir + "/kill.scn", scenario);
         w.target = w.dir + "/SNAP.TXT";
         w.restore = [&w] { Put(w.target, "the old snapshot"); };
         w.argv = {BuildProgram("gxdemo")};
         w.env = {"VYR_DISPLAY=headless", "VYR_SCENARIO=" + w.dir + "/kill.scn", "VYR_SNAPSHOT_DIR=" + w.dir};
     }},
};

class KilledWriter : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override {
        w.m.Medium("DISK1", "VYR BRVK 1").Medium("DISK2", "VYR BRVK 2").Insert('A', "DISK1").Open();
        w.dir = w.m.Root() + "/work";
        fs::create_directories(w.dir);
        GetParam().prepare(w);
    }

    // Starts the writer with its output going nowhere and its errors to a file.
    pid_t Start() {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), w.env.begin(), w.env.end());
        std::vector<char*> argv, envp;
        for (auto& a : w.argv) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string errFile = w.m.Root() + "/writer.err";
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            ::execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return pid;
    }

    // Runs the writer to its end; answers how long it took, in microseconds.
    long RunWhole() {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = Start();
        if (pid <= 0) {
            ADD_FAILURE() << "cannot start " << GetParam().name;
            return 0;
        }
        int status = Reap(pid);
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << GetParam().name << " failed: " << TestMachine::Slurp(w.m.Root() + "/writer.err");
        return static_cast<long>(took.count());
    }

    Work w;
};

TEST_P(KilledWriter, LeavesTheOldOrTheNewFileAndTheNextWriteNoTemporary) {
    const WriterCase& c = GetParam();
    const std::string parent = fs::path(w.target).parent_path().string();
    w.restore();
    const std::string oldState = State(w.target);
    long took = RunWhole();
    const std::string newState = State(w.target);
    ASSERT_NE(oldState, newState) << "the writer changed nothing";
    ASSERT_TRUE(Temporaries(parent).empty());

    std::mt19937 random(20261218);
    int rounds = 0, killed = 0, foundOld = 0, foundNew = 0, midWrite = 0;
    for (; rounds < c.rounds || ((foundOld == 0 || foundNew == 0 || midWrite == 0) && rounds < 5 * c.rounds); ++rounds) {
        w.restore();
        // Most writers compute first and write at the end: every other kill falls in the second
        // half of a run, the others anywhere; some come after the writer has ended.
        // Every third kill waits for the writer's own temporary to appear, so that a kill in the
        // middle of a write happens however the machine's speed shifts the timing.
        std::uniform_int_distribution<long> delay(rounds % 2 ? took / 2 : 0, took + took / 10);
        pid_t pid = Start();
        ASSERT_GT(pid, 0);
        if (rounds % 3 == 2)
            WaitForTemporaryOf(pid, parent, 3 * took + 100000);
        else   // the kill's moment, unless the writer has ended before it
            brv::test::WaitProcessEnd(pid, std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = Reap(pid);
        if (WIFSIGNALED(status)) ++killed;

        const std::string now = State(w.target);
        ASSERT_TRUE(now == oldState || now == newState)
            << c.name << ", round " << rounds << ": found " << Describe(now) << ", neither the old ("
            << Describe(oldState) << ") nor the new (" << Describe(newState) << "); the directory holds"
            << Listing(parent);
        (now == oldState ? foundOld : foundNew)++;
        const std::string own = std::string(krn::host::kTempPrefix) + std::to_string(pid) + ".";
        for (const auto& t : Temporaries(parent))
            if (t.starts_with(own)) {
                ++midWrite;
                break;
            }

        // The next write of the same kind starts from the old state and removes what the
        // killed one left.
        w.restore();
        took = (took + RunWhole()) / 2;
        ASSERT_EQ(State(w.target), newState) << c.name << ", round " << rounds << ": the next write";
        std::vector<std::string> stray = Temporaries(parent);
        ASSERT_TRUE(stray.empty()) << c.name << ", round " << rounds << ": " << stray.front() << " left after the next write";
    }
    std::printf("%s: %d rounds, %d killed in the run; found the old %d times, the new %d times, "
                "a half-written one never; %d kills left a temporary, none left after the next write\n",
                c.name, rounds, killed, foundOld, foundNew, midWrite);
    // The kills fell before the commit, after it, and in the middle of a write.
    EXPECT_GT(foundOld, 0);
    EXPECT_GT(foundNew, 0);
    EXPECT_GT(midWrite, 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledWriter, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
