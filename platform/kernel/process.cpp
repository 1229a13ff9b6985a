// Processes and pipes.
//
// A program is started by its VYR path: the path is resolved on the machine (case-insensitive,
// ".EXE" added to a name without extension), the program file is opened once through the
// directory handle the resolver answered, checked, and that very handle is started (execveat
// of the handle, in a child that shares the caller's memory until it starts the program).
// Everything the child gets is set in the child itself — its standard handles, its current
// directory (a handle too), its signal state — so the caller's own handles and state are never
// changed, which matters because a display thread may own handles 1 and 2.
//
// ThreadSanitizer cannot follow a child that runs in the caller's memory, so its builds start
// the child as a forked copy instead; the child's failure to start comes back through a pipe.
//
// The child inherits exactly its three standard handles: every descriptor above 2 is made
// close-on-exec in the child, so that a pipe's write end held by the parent never leaks into a
// child and hides the end of the data. (A program that is an interpreter script alone keeps
// its own file open, as handle 3, for the interpreter to read it from.)
#include "platform/kernel/process.h"
#include "platform/kernel/libpath.h"

#include <fcntl.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/childenv.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/resolver.h"
#include "platform/kernel/usage.h"

extern char** environ;

#if defined(__SANITIZE_THREAD__)
#define BRV_START_FROM_A_FORKED_COPY 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRV_START_FROM_A_FORKED_COPY 1
#endif
#endif

namespace krn {

namespace {

// How long KillProcess lets a process end by itself after the termination request.
constexpr auto kKillGrace = std::chrono::milliseconds(1000);
constexpr auto kKillPoll = std::chrono::milliseconds(5);

// Closes the descriptors it holds when it goes.
struct FdList {
    std::vector<int> fds;
    ~FdList() {
        for (int fd : fds) ::close(fd);
    }
};

bool HasExtension(std::string_view program) {
    return PathName(program).find('.') != std::string_view::npos;
}

// A program file resolved and opened once: the handle that is checked, made runnable and
// started.
struct ProgramFile {
    std::string vyrName;     // the full VYR name, as given
    std::string hostPath;    // for tools that must name the file to the host
    internal::Fd fd;         // the file, open to read
    bool script = false;     // an interpreter line, not an executable image
};

// Resolves a VYR program path to its file, opened through the resolver's directory handle.
Rc OpenProgram(std::string_view program, ProgramFile& out) {
    if (program.empty() || PathName(program).empty()) return err::FileNotFound;
    if (program.find('\0') != std::string_view::npos) return err::InvalidName;
    std::string name(program);
    if (!HasExtension(program)) name += ".EXE";
    std::string full;
    if (Rc rc = FullPath(name, full)) return rc;
    internal::Resolved r;
    if (Rc rc = internal::Resolve(full, r)) return rc;
    if (!r.exists) return err::FileNotFound;
    if (S_ISDIR(r.status.st_mode)) return err::AccessDenied;
    if (!S_ISREG(r.status.st_mode)) return err::BadExeFormat;
    out.fd = internal::Fd(internal::OpenResolved(r, O_RDONLY));
    if (out.fd.fd < 0) return errno == EACCES ? err::AccessDenied : internal::FromErrno(errno);
    out.vyrName = std::move(full);
    out.hostPath = r.HostPath();
    return err::Ok;
}

// A program file must start like a host executable: an ELF image or an interpreter line.
Rc CheckExecutableHeader(ProgramFile& p) {
    unsigned char head[4] = {};
    ssize_t n;
    do n = ::pread(p.fd.fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return err::Ok;
    if (n >= 2 && head[0] == '#' && head[1] == '!') {
        p.script = true;
        return err::Ok;
    }
    return err::BadExeFormat;
}

// On VYR a file is a program by its contents alone, while the host runs only files with
// execute permission. A program file that a copy, an unpack or a write left without it gets
// the execute bits of those who may read it, once its header has shown it to be a program.
Rc MakeRunnable(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return internal::FromErrno(errno);
    const mode_t exec = (st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2;
    if ((st.st_mode & exec) == exec) return err::Ok;
    if (::fchmod(fd, (st.st_mode & 07777) | exec) != 0) return internal::FromErrno(errno);
    return err::Ok;
}

Rc SpawnError(int e) {
    switch (e) {
    case ENOENT: return err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES:
    case EPERM: return err::AccessDenied;
    case ENOEXEC:
    case ELIBBAD: return err::BadExeFormat;
    case ETXTBSY: return err::SharingViolation;   // the program file is open for writing
    case E2BIG: return err::InvalidParameter;
    case ENOMEM:
    case EAGAIN: return err::NotEnoughMemory;
    case EMFILE:
    case ENFILE: return err::TooManyOpenFiles;
    default: return internal::FromErrno(e);
    }
}

// The environment of a child: the caller's with the changes set for started programs, and
// VYR_MACHINE naming this machine, VYR_CWD the child's current VYR directory and the host
// loader's library path the machine's LIBPATH (a program finds its modules there alone, never
// through the caller's host setting).
std::vector<std::string> ChildEnvironment(const std::string& machineDir, const std::string& vyrCwd,
                                          const ChildVariables& changes) {
    std::vector<std::string> own;
    for (char** e = environ; e && *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("VYR_MACHINE=") || v.starts_with("VYR_CWD=") || v.starts_with("LD_LIBRARY_PATH=")) continue;
        own.emplace_back(v);
    }
    std::vector<std::string> env = ApplyChildVariables(own, changes);
    env.push_back("VYR_MACHINE=" + machineDir);
    env.push_back("VYR_CWD=" + vyrCwd);
    if (std::string modules = ModuleSearchPath(vyrCwd); !modules.empty()) env.push_back("LD_LIBRARY_PATH=" + modules);
    return env;
}

// The next program's values, given back unless the program started.
struct NextValuesGuard {
    std::vector<std::pair<std::string, std::string>> next;
    bool started = false;
    ~NextValuesGuard() {
        if (!started) internal::GiveBackNextChildVariables(std::move(next));
    }
};

Rc CurrentVyrDirectory(std::string& out) {
    std::uint32_t drive = 0, map = 0;
    if (Rc rc = QueryCurrentDisk(drive, map)) return rc;
    std::string dir;
    if (Rc rc = QueryCurrentDir(0, dir)) return rc;
    out.clear();
    out += static_cast<char>('A' + drive - 1);
    out += ":\\";
    out += dir;
    return err::Ok;
}

// The signals this process catches, as the host tells it (one read): the only ones besides
// the usual dispositions that a child must set back before it starts its program, since a
// handler of the caller must never run in the child that shares its memory.
sigset_t CaughtSignals() {
    sigset_t set;
    sigemptyset(&set);
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("SigCgt:")) continue;
        unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
        for (int s = 1; s <= 64; ++s)
            if (mask & (1ULL << (s - 1))) sigaddset(&set, s);
        break;
    }
    return set;
}

// What the child does between its start and its program's, all prepared by the caller: no
// allocation, no lock, only calls to the host.
struct ChildPlan {
    int stdCopies[3] = {-1, -1, -1};   // copies of the standard handles to wire, -1: inherited
    int cwd = -1;                      // the current directory's handle, -1: the caller's
    int program = -1;                  // the program file's handle
    bool script = false;
    sigset_t reset;                    // signals set back to their default action
    sigset_t mask;                     // the mask the program starts with
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int error = 0;                     // set by the child when its program does not start
    int report = -1;                   // a forked child's pipe for `error`, -1: shared memory
};

int ChildMain(void* arg) {
    auto* plan = static_cast<ChildPlan*>(arg);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < 65; ++s)
        if (sigismember(&plan->reset, s) == 1) ::syscall(SYS_rt_sigaction, s, &dfl, nullptr, 8);
    for (int target = 0; target < 3; ++target)
        if (plan->stdCopies[target] >= 0 && ::dup2(plan->stdCopies[target], target) < 0) goto failed;
    if (plan->cwd >= 0 && ::fchdir(plan->cwd) != 0) goto failed;
    if (::syscall(SYS_close_range, 3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (plan->script) {
        // The interpreter reads the script from its handle: it stays open, as handle 3.
        if (plan->program != 3 && ::dup2(plan->program, 3) < 0) goto failed;
        if (::fcntl(3, F_SETFD, 0) != 0) goto failed;
        plan->program = 3;
    }
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &plan->mask, nullptr, 8);
    ::syscall(SYS_execveat, plan->program, "", plan->argv, plan->envp, AT_EMPTY_PATH);
failed:
    plan->error = errno ? errno : ENOEXEC;
    if (plan->report >= 0) (void)!::write(plan->report, &plan->error, sizeof plan->error);
    ::syscall(SYS_exit, 127);
    return 127;
}

Rc Spawn(std::string_view program, const std::string& argv0, std::string_view argText,
         const StartOptions& options, Pid& pid) {
    ProgramFile file;
    if (Rc rc = OpenProgram(program, file)) return rc;
    if (Rc rc = CheckExecutableHeader(file)) return rc;
    if (Rc rc = MakeRunnable(file.fd.fd)) return rc;
    // The program may look at the drives' usage records at once: what this process left for
    // later goes into them first.
    internal::DriveUsage::Settle(false);

    // Current directory: the given one (which must exist), opened as the program was; or the
    // caller's.
    std::string vyrCwd;
    internal::Fd cwd;
    if (!options.currentDir.empty()) {
        internal::Resolved r;
        if (Rc rc = internal::Resolve(options.currentDir, r)) return rc;
        if (Rc rc = internal::OpenResolvedDirectory(r, cwd)) return rc;
        vyrCwd = r.vyrPath;
    } else if (Rc rc = CurrentVyrDirectory(vyrCwd)) {
        return rc;
    }

    // Standard handles: copies above 2 first, so that any arrangement (even handles 1 and 2
    // exchanged) is wired correctly by the dup2 calls in the child.
    FdList copies;
    ChildPlan plan;
    const HFile wanted[3] = {options.stdIn, options.stdOut, options.stdErr};
    for (int target = 0; target < 3; ++target) {
        HFile h = wanted[target];
        if (h == kNoFile) continue;
        if (h < 0 || ::fcntl(h, F_GETFD) < 0) return err::InvalidHandle;
        int copy = ::fcntl(h, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) return SpawnError(errno);
        copies.fds.push_back(copy);
        plan.stdCopies[target] = copy;
    }
    plan.cwd = cwd.fd;
    plan.program = file.fd.fd;
    plan.script = file.script;

    // Signals: the child starts with nothing blocked (the exit list blocks the termination
    // signals in every thread of the caller) and the usual dispositions; the caller's handlers
    // are set back too (the exec would, but the child runs in the caller's memory until then).
    plan.reset = CaughtSignals();
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&plan.reset, s);
    sigemptyset(&plan.mask);

    std::vector<std::string> args;
    args.push_back(argv0.empty() ? file.vyrName : argv0);
    for (auto& a : SplitArguments(argText)) args.push_back(std::move(a));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    ChildVariables changes = internal::TakeChildVariables();
    NextValuesGuard nextValues{changes.next};
    std::vector<std::string> envStrings = ChildEnvironment(Machine().dir, vyrCwd, changes);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    plan.argv = argv.data();
    plan.envp = envp.data();

    sigset_t all, old;
    sigfillset(&all);
#ifdef BRV_START_FROM_A_FORKED_COPY
    // The child is a copy; it tells a failure to start on a pipe that its program's start
    // closes. The pipe's end stays clear of the handles the child rewires (0 to 3).
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return SpawnError(errno);
    internal::Fd reading(report[0]);
    internal::Fd writing(::fcntl(report[1], F_DUPFD_CLOEXEC, 10));
    ::close(report[1]);
    if (writing.fd < 0) return SpawnError(errno);
    plan.report = writing.fd;
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(ChildMain(&plan));
    const int cloneErrno = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (child < 0) return SpawnError(cloneErrno);
    ::close(writing.fd);
    writing.fd = -1;
    int told = 0;
    ssize_t n = 0;
    while ((n = ::read(reading.fd, &told, sizeof told)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof told)) plan.error = told;
#else
    // The child shares the caller's memory and runs until its program starts (the caller
    // waits that long); every signal stays blocked in it until then.
    constexpr std::size_t kStack = 64 * 1024;
    void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return err::NotEnoughMemory;
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t child = ::clone(ChildMain, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    const int cloneErrno = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::munmap(stack, kStack);
    if (child < 0) return SpawnError(cloneErrno);
#endif
    if (plan.error != 0) {
        int status;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return SpawnError(plan.error);
    }
    nextValues.started = true;
    pid = child;
    return err::Ok;
}

// Whether `pid` is a child of this process that has not been collected yet; `ended` tells
// whether it has ended already.
bool ChildState(Pid pid, bool& ended) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int r;
    do r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    ended = info.si_pid == pid;
    return true;
}

}  // namespace

Rc CreatePipe(HFile& readEnd, HFile& writeEnd, std::uint32_t size) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno == EMFILE || errno == ENFILE ? err::TooManyOpenFiles
                                                                                : internal::FromErrno(errno);
    // The size is a hint: the host rounds it up to whole pages and may refuse large ones.
    if (size != 0) (void)::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(std::min<std::uint32_t>(size, 1u << 30)));
    internal::HandleInfo rd;
    rd.access = mode::ReadOnly;
    internal::HandleInfo wr;
    wr.access = mode::WriteOnly;
    internal::RegisterHandle(fds[0], rd);
    internal::RegisterHandle(fds[1], wr);
    readEnd = fds[0];
    writeEnd = fds[1];
    return err::Ok;
}

std::vector<std::string> SplitArguments(std::string_view argText) {
    // Blanks (space, tab) separate arguments; a double quote starts or ends a quoted run, in
    // which blanks are kept; the quotes themselves are dropped, so "" is an empty argument.
    // Backslashes are ordinary characters (they separate VYR path components). The text ends
    // at its first NUL, as an argument string does.
    std::size_t nul = argText.find('\0');
    if (nul != std::string_view::npos) argText = argText.substr(0, nul);
    std::vector<std::string> out;
    std::string cur;
    bool inArg = false, quoted = false;
    for (char c : argText) {
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) out.push_back(std::move(cur));
            cur.clear();
            inArg = false;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg) out.push_back(std::move(cur));
    return out;
}

Rc StartProgram(std::string_view program, std::string_view argText, const StartOptions& options, Pid& pid) {
    return Spawn(program, "", argText, options, pid);
}

Rc StartProgramBlock(std::string_view program, const char* argBlock, std::size_t blockSize,
                     const StartOptions& options, Pid& pid) {
    // The block: argument 0 (the program name as the caller writes it), NUL, the argument
    // text, NUL (and a closing NUL). Both strings must end inside the block.
    if (!argBlock || blockSize == 0) return Spawn(program, "", "", options, pid);
    std::string_view block(argBlock, blockSize);
    std::size_t end0 = block.find('\0');
    if (end0 == std::string_view::npos) return err::InvalidParameter;
    std::string argv0(block.substr(0, end0));
    std::string_view rest = block.substr(end0 + 1);
    std::size_t end1 = rest.find('\0');
    if (end1 == std::string_view::npos) {
        if (!rest.empty()) return err::InvalidParameter;
        end1 = 0;
    }
    return Spawn(program, argv0, rest.substr(0, end1), options, pid);
}

Rc WaitChild(Pid pid, ChildResult& result, bool wait) {
    if (pid <= 0) return err::InvalidProcessId;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r < 0) return errno == ECHILD ? err::NoChildProcess : internal::FromErrno(errno);
    if (r == 0) return err::ChildNotComplete;
    if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.exitCode = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    } else {
        result.signalled = false;
        result.exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
    }
    return err::Ok;
}

// Ends one process, not its descendants. The process is first asked to end (SIGTERM), so that
// it can run its exit list — a program killed in the middle of writing a file can then remove
// what it left half-written. A process that has not ended after a short grace is ended for
// good (SIGKILL). For a child of the caller the wait is exact (it is not collected, so
// WaitChild still answers its result); for another process the grace is waited out only while
// it still exists.
Rc KillProcess(Pid pid) {
    if (pid <= 0) return err::InvalidProcessId;
    bool ended = false;
    const bool child = ChildState(pid, ended);
    if (child && ended) return err::Ok;
    if (::kill(pid, SIGTERM) != 0) return errno == ESRCH ? err::InvalidProcessId : err::AccessDenied;
    const auto deadline = std::chrono::steady_clock::now() + kKillGrace;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kKillPoll);
        if (child) {
            // Collected meanwhile by another thread's WaitChild: it has ended.
            if (!ChildState(pid, ended) || ended) return err::Ok;
        } else if (::kill(pid, 0) != 0) {
            return err::Ok;
        }
    }
    if (child && (!ChildState(pid, ended) || ended)) return err::Ok;
    if (::kill(pid, SIGKILL) != 0 && errno != ESRCH) return err::AccessDenied;
    return err::Ok;
}

namespace {

// Whether `candidate` (".EXE" added when it has no extension) is a file; its full path.
bool ProgramAt(std::string candidate, std::string& full) {
    if (PathName(candidate).find('.') == std::string_view::npos) candidate += ".EXE";
    std::string f;
    if (FullPath(candidate, f) != err::Ok) return false;
    FileStatus st;
    if (QueryPathInfo(f, st) != err::Ok || (st.attributes & attr::Directory)) return false;
    ResolvedPath r;
    full = ResolvePath(f, r) == err::Ok ? r.vyrPath : f;   // as stored on disk
    return true;
}

}  // namespace

Rc FindProgram(std::string_view name, std::string& full) {
    if (name.find_first_of("\\/:") != std::string_view::npos)
        return ProgramAt(std::string(name), full) ? err::Ok : err::FileNotFound;
    if (ProgramAt(std::string(name), full)) return err::Ok;
    std::string_view path = Machine().path;
    while (!path.empty()) {
        std::size_t semi = path.find(';');
        std::string_view dir = path.substr(0, semi);
        path = semi == std::string_view::npos ? std::string_view() : path.substr(semi + 1);
        while (!dir.empty() && (dir.front() == ' ' || dir.front() == '\t')) dir.remove_prefix(1);
        while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\t')) dir.remove_suffix(1);
        if (dir.empty()) continue;
        std::string candidate(dir);
        if (candidate.back() != '\\' && candidate.back() != ':') candidate += '\\';
        candidate += name;
        if (ProgramAt(candidate, full)) return err::Ok;
    }
    return err::FileNotFound;
}

Rc ProgramHostPath(std::string_view program, std::string& hostPath) {
    ProgramFile file;
    if (Rc rc = OpenProgram(program, file)) return rc;
    hostPath = std::move(file.hostPath);
    return err::Ok;
}

}  // namespace krn
