#include "tools/vyr/demo.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/process.h"
#include "tools/mkkit/programdir.h"

extern char** environ;

namespace vyr {

namespace {

namespace fs = std::filesystem;

// The programs of the build and the names they carry on a machine.
struct ProgramCopy {
    const char* buildName;
    const char* machineName;
};
constexpr ProgramCopy kPrograms[] = {
    {"install", "INSTALL.EXE"},
    {"unpack", "BKXFER.EXE"},
    {"kelmora", "KELMORA.EXE"},
};

constexpr const char* kAttributeName = "user.DOSATTRIB";

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string ReadFile(const fs::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = !in.bad();
    return data;
}

// Runs the vyr binary itself with `args` (without the program name) and answers its exit code,
// or -1 when it cannot be started.
int RunSelf(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"vyr"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The entry of `dir` whose name matches `name` without regard to case; empty when none.
fs::path FindEntry(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (SameNameIgnoringCase(it->path().filename().string(), name)) return it->path();
    return {};
}

// Replaces `target` by `data`, keeping its VYR attributes and making it runnable. The new
// contents are written beside it and renamed into place, so a program running from the old
// file is not disturbed and a failure leaves the old file whole.
bool ReplaceProgram(const fs::path& target, const std::string& data, std::string& error) {
    char attributes[64];
    ssize_t n = ::getxattr(target.c_str(), kAttributeName, attributes, sizeof attributes);
    struct stat st {};
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    int e = krn::host::ReplaceFile(target.string(), [&](int fd) {
        if (int w = krn::host::WriteAll(fd, data)) return w;
        if (n > 0) ::fsetxattr(fd, kAttributeName, attributes, static_cast<std::size_t>(n), 0);
        ::fchmod(fd, mode | S_IXUSR | S_IXGRP | S_IXOTH);
        return 0;
    });
    if (e != 0) {
        error = "cannot replace " + target.string() + ": " + std::strerror(e);
        return false;
    }
    return true;
}

// The roots searched for program copies: every medium of the machine and E:\KIT.
std::vector<fs::path> ProgramRoots(const krn::MachineConfig& m) {
    std::vector<fs::path> roots;
    for (const krn::MediumConfig& medium : m.media) roots.emplace_back(medium.hostDir);
    if (const krn::DriveConfig* e = m.Drive('E'); e != nullptr && !e->removable) {
        fs::path kit = FindEntry(e->hostDir, "KIT");
        if (!kit.empty()) roots.push_back(kit);
    }
    return roots;
}

// Whether the medium's root holds INSTALL.EXE.
bool HoldsInstaller(const krn::MediumConfig* medium) {
    return medium != nullptr && !FindEntry(medium->hostDir, "INSTALL.EXE").empty();
}

// Diskette 1 into A: unless the diskette there already holds the installer.
bool InsertFirstDiskette(std::string& error) {
    const krn::MachineConfig& m = krn::Machine();
    const krn::DriveConfig* a = m.Drive('A');
    if (a == nullptr || !a->removable) {
        error = "the machine has no diskette drive A:";
        return false;
    }
    if (HoldsInstaller(m.Medium(krn::InsertedMedium('A')))) return true;
    std::vector<std::string> candidates = a->media;
    for (const krn::MediumConfig& medium : m.media) candidates.push_back(medium.name);
    for (const std::string& name : candidates) {
        if (!HoldsInstaller(m.Medium(name))) continue;
        if (krn::InsertMedium('A', name) != krn::err::Ok) break;
        return true;
    }
    error = "no diskette of the machine holds INSTALL.EXE";
    return false;
}

// The installer's argument text, which the kernel splits into `args` again: arguments joined
// by blanks, empty ones and those with blanks in double quotes. An argument holding a double
// quote cannot be passed and is refused.
bool ArgumentText(const std::vector<std::string>& args, std::string& text, std::string& error) {
    text.clear();
    for (const std::string& a : args) {
        if (a.find('"') != std::string::npos) {
            error = "an argument of a VYR program cannot hold a double quote: " + a;
            return false;
        }
        if (!text.empty()) text += ' ';
        if (a.empty() || a.find_first_of(" \t") != std::string::npos)
            text += '"' + a + '"';
        else
            text += a;
    }
    return true;
}

volatile sig_atomic_t g_installer = 0;

// Termination requests for vyr go on to the installer, which ends through its exit routine.
void PassOn(int sig) {
    if (g_installer > 0) ::kill(static_cast<pid_t>(g_installer), sig);
}

}  // namespace

std::string DefaultDemoDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return (fs::path(data) / "brenvik" / "demo").string();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return (fs::path(home) / ".local" / "share" / "brenvik" / "demo").string();
    return {};
}

bool UpdateDemoPrograms(const std::string& machineDir, const std::string& programDir,
                        std::vector<std::string>& updated, std::string& error) {
    if (!krn::OpenMachineAt(machineDir, error)) return false;
    for (const fs::path& root : ProgramRoots(krn::Machine())) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string name = it->path().filename().string();
            for (const ProgramCopy& p : kPrograms) {
                if (!SameNameIgnoringCase(name, p.machineName)) continue;
                bool ok = false;
                const std::string fresh = ReadFile(fs::path(programDir) / p.buildName, ok);
                if (!ok) break;   // the build has not made this program: the copy stays
                const std::string old = ReadFile(it->path(), ok);
                if (ok && old == fresh) break;
                if (!ReplaceProgram(it->path(), fresh, error)) return false;
                updated.push_back(it->path().string());
                break;
            }
        }
    }
    return true;
}

namespace {

constexpr const char* kDemoUsage =
    "usage: vyr demo [--window] [DIR] [-- INSTALLER-ARGUMENTS...]\n"
    "\n"
    "Makes the demo machine in DIR when it has none (default: $XDG_DATA_HOME/brenvik/demo or\n"
    "~/.local/share/brenvik/demo), puts the build's programs over their copies on it, puts\n"
    "diskette 1 into A: and starts A:\\INSTALL.EXE in the terminal with the arguments after\n"
    "\"--\" (/T: install without copying the components' files). --window shows it in a\n"
    "window of the desktop instead of the terminal.\n";

}  // namespace

int DemoCommand(int argc, char** argv) {
    std::string dir;
    std::vector<std::string> installArgs;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--window") == 0) {
        ::setenv("VYR_DISPLAY", "window", 1);
        ++i;
    }
    if (i < argc && std::strcmp(argv[i], "--") != 0) dir = argv[i++];
    if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
    for (; i < argc; ++i) installArgs.emplace_back(argv[i]);
    if (dir == "--help" || dir == "-h") {
        std::fputs(kDemoUsage, stdout);
        return 0;
    }
    if (!dir.empty() && dir[0] == '-') {
        std::fputs(kDemoUsage, stderr);
        return 1;
    }
    if (dir.empty()) dir = DefaultDemoDirectory();
    if (dir.empty()) {
        std::fprintf(stderr, "vyr demo: neither XDG_DATA_HOME nor HOME names a data directory\n");
        return 1;
    }

    std::error_code ec;
    const fs::path machine(dir);
    if (!fs::exists(machine / "machine.ini", ec)) {
        if (fs::exists(machine, ec) && !fs::is_empty(machine, ec)) {
            std::fprintf(stderr, "vyr demo: %s exists but holds no machine; remove it or name another directory\n",
                         dir.c_str());
            return 1;
        }
        fs::create_directories(machine.parent_path(), ec);
        std::fprintf(stderr, "vyr demo: making the demo machine in %s\n", dir.c_str());
        if (RunSelf({"new", dir, "--demo"}) != 0) {
            std::fprintf(stderr, "vyr demo: the demo machine could not be made\n");
            return 1;
        }
    }

    const std::string programDir = mkkit::BuildProgramDirectory();
    std::vector<std::string> updated;
    std::string error;
    if (!UpdateDemoPrograms(dir, programDir, updated, error)) {
        std::fprintf(stderr, "vyr demo: %s\n", error.c_str());
        return 1;
    }
    if (!InsertFirstDiskette(error)) {
        std::fprintf(stderr, "vyr demo: %s\n", error.c_str());
        return 1;
    }

    std::string text;
    if (!ArgumentText(installArgs, text, error)) {
        std::fprintf(stderr, "vyr demo: %s\n", error.c_str());
        return 1;
    }
    // The installer owns the terminal until it ends; a Ctrl+C reaches it, not this waiting
    // process, and termination requests are handed on to it.
    struct sigaction ignore {}, pass {};
    ignore.sa_handler = SIG_IGN;
    pass.sa_handler = PassOn;
    ::sigaction(SIGINT, &ignore, nullptr);
    ::sigaction(SIGQUIT, &ignore, nullptr);
    ::sigaction(SIGTERM, &pass, nullptr);
    ::sigaction(SIGHUP, &pass, nullptr);
    ::setenv("VYR_MACHINE", krn::Machine().dir.c_str(), 1);
    krn::StartOptions options;
    options.currentDir = "A:\\";
    krn::Pid pid = 0;
    if (krn::Rc rc = krn::StartProgram("A:\\INSTALL.EXE", text, options, pid)) {
        std::fprintf(stderr, "vyr demo: A:\\INSTALL.EXE cannot be started: %s\n", krn::ErrorName(rc));
        return 1;
    }
    g_installer = pid;
    krn::ChildResult result;
    krn::Rc rc = krn::WaitChild(pid, result);
    g_installer = 0;
    if (rc != krn::err::Ok) return 1;
    if (result.exitCode > 255) return 255;
    return static_cast<int>(result.exitCode);
}

}  // namespace vyr
