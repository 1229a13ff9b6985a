// Whole installs with the real installer on a demo machine, for tests.
#include "tests/support/installrun.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/testmachine.h"
#include "tests/support/waits.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace brv::test {

namespace {

// The groups' source directories and which of them go into one fixed directory.
const std::vector<std::vector<std::string>> kGroupDirs = {
    {"C/SAMPLES", "SC", "REXX/SAMPLES", "ASM/SAMPLES", "CPLUS/SAMPLES", "ICON", "DLL", "CARHELP"},
    {"QA", "QADLL", "QAHELP", "BOOK", "ICON"},
    {"VYRBIN", "SC", "VYRHELP", "VYRLIB", "HVXC", "C/VYRH", "CPLUS/VYRH", "ASM/VYRINC", "ICON", "DLL"},
};
// Directories whose files land under another name. In ExpectedFiles such an entry also moves to
// the third group's drive when that group is ticked: with drives C, D, E the files of CARHELP are
// expected in E:BRENVK21/VYRHELP, and with the third group not ticked in C:BRENVK21/VYRHELP.
const std::map<std::string, std::string> kRedirected = {
    {"CARHELP", "VYRHELP"}, {"QA", "VYRBIN"}, {"QADLL", "DLL"}, {"QAHELP", "VYRHELP"}};

}  // namespace

// A file that cannot be opened reads as an empty string, just like an empty file; a caller that
// must notice a missing one has to check for that, as ExpectGolden does.
std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// above 127 can be.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Walks the directories of each ticked group and builds the key of each file from drive, target
// directory and name in upper case. A directory listed in several groups, such as ICON, is
// expected once per drive: on the same drive the second visit writes the same key again.
std::map<std::string, std::string> ExpectedFiles(const fs::path& kit, const char drives[3]) {
    std::map<std::string, std::string> out;
    for (int g = 0; g < 3; ++g) {
        if (!drives[g]) continue;
        for (const std::string& entry : kGroupDirs[static_cast<std::size_t>(g)]) {
            fs::path dir = kit / entry;
            if (!fs::exists(dir)) continue;
            auto redirected = kRedirected.find(entry);
            // Only redirected entries look at the third group's drive; the others stay on the
            // drive of their own group.
            char letter = redirected != kRedirected.end() && drives[2] ? drives[2] : drives[g];
            for (const auto& e : fs::recursive_directory_iterator(dir)) {
                if (!e.is_regular_file()) continue;
                // Subdirectories are kept, so a file in C/SAMPLES/X is expected in C/SAMPLES/X. A
                // redirected entry drops them, as its target is the one fixed directory.
                std::string rel = fs::relative(e.path().parent_path(), kit).generic_string();
                std::string target = redirected != kRedirected.end() ? redirected->second : rel;
                std::string data = ReadHost(e.path());
                std::vector<pack::Member> members;
                // A packed file counts as its members under their own names, not as itself. One
                // that fails to unpack falls to the other branch and is expected as it is, with
                // its packed bytes.
                if (pack::IsPacked(std::string_view(data)) && pack::Unpack(data, members) == 0) {
                    for (const pack::Member& m : members)
                        out[std::string(1, letter) + ":BRENVK21/" + Upper(target) + "/" + Upper(m.name)] = m.data;
                } else {
                    out[std::string(1, letter) + ":BRENVK21/" + Upper(target) + "/" + Upper(e.path().filename().string())] = data;
                }
            }
        }
    }
    // The last pass's module placement moves the book catalogue from VYRBIN up to the root.
    for (const char* letter : {"C", "D", "E"}) {
        auto it = out.find(std::string(letter) + ":BRENVK21/VYRBIN/BOOKCAT.ASC");
        if (it == out.end()) continue;
        // Inserting into a std::map leaves its iterators valid, so `it` can still be read here and
        // erased afterwards.
        out[std::string(letter) + ":BRENVK21/BOOKCAT.ASC"] = it->second;
        out.erase(it);
    }
    return out;
}

// Compares the exe link of each process in /proc with the program's resolved path. Without a
// readable /proc the answer is an empty list.
std::vector<pid_t> ProcessesOf(const std::string& program) {
    std::vector<pid_t> out;
    std::error_code ec;
    // The weak form also resolves a path whose file no longer exists, which the search for a
    // removed program needs; links are resolved because /proc shows the real path.
    const fs::path wanted = fs::weakly_canonical(program, ec);
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* e = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        // A program whose file was removed while it runs shows as "PATH (deleted)".
        const std::string exe = fs::read_symlink(fs::path("/proc") / e->d_name / "exe", ec).string();
        // A process that ended since the directory was read, or whose link may not be read, sets
        // `ec` and is passed over.
        if (!ec && (exe == wanted.string() || exe == wanted.string() + " (deleted)"))
            out.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
    }
    ::closedir(proc);
    return out;
}

// The output is appended to what `output` already holds. Besides the time limit, -1 also stands
// for an empty command line, a failed pipe or fork, and a command ended by a signal; 127 is the
// child's code when the program cannot be started.
int RunCapture(const std::vector<std::string>& argv, std::string& output) {
    int fds[2];
    // Close-on-exec drops the child's two original descriptors when the program starts; the copies
    // on 1 and 2 do not inherit the flag and stay open.
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        std::vector<char*> cargv;
        for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
        cargv.push_back(nullptr);
        ::execvp(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    // The output to its end, then the exit, all within one limit; a command still running then
    // is killed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
    char buf[4096];
    for (;;) {
        // Each wait gets only the time left until the common limit, so a command that keeps
        // writing small pieces cannot extend it.
        if (!WaitReadable(fds[0], std::chrono::milliseconds(MillisecondsUntil(until)))) break;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // The end of the output is not yet the end of the process, which may have closed its streams
    // early. If the output took 50 of 60 seconds, about 10 remain for this wait.
    if (!WaitChildEnd(pid, status, std::chrono::milliseconds(MillisecondsUntil(until)))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // The killed child has been reaped by now, and what it wrote before the limit stays in
        // `output`.
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program is started with execv, without a search along the PATH, so the first element of
// `argv` must be a path. The output file is truncated at each start and holds the last run only.
pid_t StartHeadless(std::vector<std::string> argv, const std::string& scenarioFile, const std::string& snapshotDir,
                    const std::string& outputFile, const std::string& screen, const std::function<void()>& inChild,
                    const std::string& display) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // Runs before the streams and variables are set up: what it prints still goes to the
        // test's own output, and the VYR_ variables set below win over its own. It has to return
        // for the program to start.
        if (inChild) inChild();
        int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // With /dev/null as standard input the program reads the end of input at once instead of
        // waiting on the terminal of the test run.
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::setenv("VYR_DISPLAY", display.c_str(), 1);
        ::setenv("VYR_SCENARIO", scenarioFile.c_str(), 1);
        ::setenv("VYR_SNAPSHOT_DIR", snapshotDir.c_str(), 1);
        ::setenv("VYR_SCREEN", screen.c_str(), 1);
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    return pid;
}

int WaitForExit(pid_t pid, int seconds) {
    int status = 0;
    if (!WaitChildEnd(pid, status, std::chrono::seconds(seconds))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    // The offset keeps signals apart from ordinary small exit codes: a run ended by SIGSEGV (11)
    // answers 139, one by SIGABRT (6) answers 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Builds a fresh machine per test below one temporary directory: the machine in m, the snapshots
// in snap. A failed assertion here keeps the test body from running.
void InstallRun::SetUp() {
    vyr_ = BuildProgram("vyr");
    install_ = BuildProgram("install");
    unpack_ = BuildProgram("unpack");
    // The build makes them before these tests (their CMake dependencies): one missing is a fault.
    for (const std::string& program : {vyr_, install_, unpack_})
        ASSERT_EQ(::access(program.c_str(), X_OK), 0) << "not built: " << program;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/install-run-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    dir_ = base_ + "/m";
    snapshots_ = base_ + "/snap";
    fs::create_directories(snapshots_);
    ASSERT_EQ(std::system(("'" + vyr_ + "' new '" + dir_ + "' --demo >/dev/null 2>&1").c_str()), 0);
    kit_ = dir_ + "/drives/e/KIT";
    // This build's programs on every medium and in the kit's copy; no help library.
    for (const fs::path& root : {fs::path(dir_ + "/media/brvk1"), fs::path(kit_)}) {
        Put(install_, root / "INSTALL.EXE");
        Put(unpack_, root / "BKXFER.EXE");
        std::error_code ec;
        // Without the help library the installer reports the error that kStart waits for first.
        // The error code overload keeps a library that is not there from throwing.
        fs::remove(root / "BKINSTAL.HLP", ec);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // run starts. BRVK1 follows the naming of the diskettes that DiskettePrompts inserts.
    std::ofstream(dir_ + "/inserted/A") << "BRVK1\n";
    // Taken before any install, so that a test can compare it with Config() afterwards.
    originalConfig_ = ReadHost(dir_ + "/drives/c/CONFIG.SYS");
}

void InstallRun::TearDown() {
    // `base_` is still empty when SetUp stopped before making the directory. Setting the variable
    // to any value, even an empty one, keeps the machine for a look at it.
    if (!base_.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base_);
}

void InstallRun::Put(const std::string& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
}

pid_t InstallRun::Start(const std::string& scenario, const std::string& program, const std::vector<std::string>& args,
                        const std::function<void()>& inChild) {
    std::string file = base_ + "/scenario.txt";
    // The time limit comes before the caller's steps. Scenario and output files have fixed names,
    // so a second Start in the same test overwrites those of the first; wait for one run before
    // starting the next.
    std::ofstream(file) << "timeout " << kStepSeconds << "\n" << scenario;
    std::vector<std::string> argv = {vyr_, "run", dir_, program};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartHeadless(std::move(argv), file, snapshots_, base_ + "/output.txt", screen_, inChild, display_);
}

int InstallRun::Wait(pid_t pid, int seconds) { return WaitForExit(pid, seconds); }

int InstallRun::Run(const std::string& scenario, const std::string& program, const std::vector<std::string>& args,
                    int seconds) {
    return Wait(Start(scenario, program, args), seconds);
}

std::string InstallRun::Output() const { return ReadHost(base_ + "/output.txt"); }
std::string InstallRun::Snap(const std::string& name) const { return ReadHost(snapshots_ + "/" + name); }

void InstallRun::ExpectGolden(const std::string& snap, const std::string& golden) const {
    const std::string file = goldenDir_ + "/" + golden;
    const std::string screen = Snap(snap);
    // A snapshot that was not taken reads as empty and would match a missing golden file; this
    // stops that case and shows the installer's output.
    ASSERT_FALSE(screen.empty()) << snap << "\n" << Output();
    // The rewrite comes before the comparison, so a run that updates the golden file then compares
    // the screen with what it has just written.
    if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << screen;
    EXPECT_EQ(screen, ReadHost(file)) << golden;
}

std::map<std::string, std::string> InstallRun::InstalledFiles() const {
    std::map<std::string, std::string> out;
    for (char letter : {'C', 'D', 'E'}) {
        // Drive directories on the host are lower case while the keys use the upper-case letter:
        // drives/c/BRENVK21/DLL/X.DLL gets the key C:BRENVK21/DLL/X.DLL.
        fs::path root = fs::path(dir_) / "drives" / std::string(1, static_cast<char>(std::tolower(letter))) / "BRENVK21";
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                out[std::string(1, letter) + ":BRENVK21/" + Upper(fs::relative(e.path(), root).generic_string())] =
                    ReadHost(e.path());
    }
    return out;
}

void InstallRun::ExpectInstalled(const char drives[3]) const {
    const auto expected = ExpectedFiles(kit_, drives);
    // With an empty expectation, from a wrong kit path or no ticked group, the loop below would
    // check nothing and pass.
    ASSERT_FALSE(expected.empty());
    const auto installed = InstalledFiles();
    for (const auto& [path, data] : expected) {
        auto it = installed.find(path);
        if (it == installed.end()) {
            ADD_FAILURE() << "missing " << path;
            continue;
        }
        // Compared inside EXPECT_TRUE so that a difference prints the path and not the whole
        // binary contents.
        EXPECT_TRUE(it->second == data) << "differs: " << path;
    }
    // Other files that are not expected do not fail the test; only names with .TMP and directories
    // ending in an underscore do.
    for (const auto& [path, data] : installed) {
        EXPECT_EQ(path.find(".TMP"), std::string::npos) << path;
        EXPECT_EQ(path.find("_/"), std::string::npos) << "temporary directory left: " << path;
    }
}

std::string InstallRun::Config() const { return ReadHost(dir_ + "/drives/c/CONFIG.SYS"); }

int InstallRun::DisketteCount() const {
    // The second field counts the diskettes of a 1,457,664-byte medium, the demo's kind.
    std::istringstream in(ReadHost(dir_ + "/media/brvk1/DISK.NUM"));
    int small = 0, full = 0;
    in >> small >> full;
    // A missing or unreadable DISK.NUM leaves zero in `full`, which counts as one diskette. A file
    // starting with "9 5" answers 5.
    return full > 0 ? full : 1;
}

std::string InstallRun::DiskettePrompts(int first) const {
    std::string steps;
    // With `first` 2 and three diskettes this gives the steps for 2 and 3; when `first` is beyond
    // the last diskette the result is empty and adds nothing to a scenario.
    for (int n = first; n <= DisketteCount(); ++n)
        steps += "wait msgbox\n"
                 "expect msgbox contains \"Insert VYR Brenvik diskette " + std::to_string(n) + " into drive A.\"\n"
                 "insert A: BRVK" + std::to_string(n) + "\n"
                 "key Enter\n";
    return steps;
}

}  // namespace brv::test
