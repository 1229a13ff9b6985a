// Waits in tests with their own short time limits, so that a lost wake-up fails its test within
// seconds instead of hanging until the test runner gives up. Each waits on the thing itself
// (a descriptor, a process, a directory's changes); WaitFor is for a state that gives no sign
// of its change.
//
//   WaitReadable(fd)        until the descriptor (a pipe, a socket) has data or its end
//   WaitChildEnd(pid, st)   until the child ends, on its process descriptor; its wait status
//   WaitProcessEnd(pid)     until the process (a child or not) has ended; a child is left to be
//                           collected (a zombie)
//   WaitForPath(path)       until the file is there (made, or renamed into place), watching its
//                           directory's changes
//   WaitForChange(dir, c)   until `c` holds, looked at again on each change in the directory
//                           (a file made, written, closed, renamed, removed; a file with no
//                           name written there too), and when a given process ends
//   WaitSignalTaken(pid, s) until process `pid` has taken the signal sent to it (none pending)
//   WaitFor(cond)           polls `cond` until it holds or the limit passes; answers `cond()`
//   Deadline guard(5s, ..)  a span that must end within its limit (a cross-thread send, a
//                           join): when it does not, the test program says which wait hung and
//                           ends at once with a failure, since a thread blocked in the wait
//                           cannot be called back
//   TestDeadline()          the same for a whole test, from its fixture's SetUp to TearDown
//   RunShell(cmd)           runs a host shell command line (a program driven by a scenario)
//                           and waits for it; one still running at the limit is killed
#pragma once
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace brv::test {

// The time limit of a wait that a healthy program meets at once; long enough for a sanitizer
// build on a loaded machine, short enough that a hang fails well before the runner's time-out.
inline constexpr std::chrono::milliseconds kWaitLimit{10000};
// The time limit of a whole test whose threads wait for each other (see TestDeadline).
inline constexpr std::chrono::milliseconds kTestLimit{30000};

// The time left until `until`, for poll (at least 0).
inline int MillisecondsUntil(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Polls `fd` for `events` until one comes or the limit passes (a signal's interruption does not
// count); answers whether one came.
inline bool WaitEvents(int fd, short events, std::chrono::nanoseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pollfd p{fd, events, 0};
        const auto left = std::max(std::chrono::nanoseconds(0), until - std::chrono::steady_clock::now());
        const timespec t{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        const int r = ::ppoll(&p, 1, &t, nullptr);
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

inline bool WaitReadable(int fd, std::chrono::milliseconds limit = kWaitLimit) {
    return WaitEvents(fd, POLLIN, limit);
}

template <typename Cond>
bool WaitFor(Cond cond, std::chrono::milliseconds limit = kWaitLimit);

// Answers whether process `pid` has ended within the limit (`limit` may be as short as a
// microsecond: the kill tests pick their moments with it). A child that ended stays to be
// collected; a process that is not there at all has ended.
inline bool WaitProcessEnd(pid_t pid, std::chrono::nanoseconds limit = kWaitLimit) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        const bool ended = WaitEvents(pidfd, POLLIN, limit);
        ::close(pidfd);
        return ended;
    }
    if (errno == ESRCH) return true;
    // A host without process descriptors: its state in /proc, gone or a zombie.
    return WaitFor(
        [pid] {
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            std::string stat;
            return !std::getline(in, stat) || stat.find(") Z") != std::string::npos;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(limit));
}

// Answers true with the child's wait status once it has ended (it is collected), false while
// it still runs at the limit.
inline bool WaitChildEnd(pid_t pid, int& status, std::chrono::milliseconds limit = kWaitLimit) {
    return WaitProcessEnd(pid, limit) && ::waitpid(pid, &status, 0) == pid;
}

inline bool WaitForChange(const std::string& dir, const std::function<bool()>& cond,
                          std::chrono::milliseconds limit = kWaitLimit, pid_t ending = 0);

// Answers whether `path` names a file within the limit: there already, or made or renamed into
// place in its directory meanwhile.
inline bool WaitForPath(const std::string& path, std::chrono::milliseconds limit = kWaitLimit) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    return WaitForChange(p.parent_path().string(), [&] { return fs::exists(p); }, limit);
}

// Answers whether `cond` holds within the limit. It is looked at again after each change in
// the directory `dir` and, when `ending` names a process, once that process has ended. A
// directory not there yet is waited for first, in its own parent.
inline bool WaitForChange(const std::string& dir, const std::function<bool()>& cond, std::chrono::milliseconds limit,
                          pid_t ending) {
    namespace fs = std::filesystem;
    const auto until = std::chrono::steady_clock::now() + limit;
    auto left = [&] { return std::chrono::milliseconds(MillisecondsUntil(until)); };
    const fs::path d = dir.empty() ? fs::path(".") : fs::path(dir).lexically_normal();
    if (!fs::is_directory(d) && d.has_parent_path() && d.parent_path() != d &&
        !WaitForChange(d.parent_path().string(), [&] { return fs::is_directory(d); }, limit))
        return cond();
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Changes only: `cond` reading the directory or its files must not wake the wait again.
    constexpr std::uint32_t kChanges = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                       IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    if (watch < 0 || ::inotify_add_watch(watch, d.c_str(), kChanges) < 0) {
        if (watch >= 0) ::close(watch);
        return WaitFor(cond, left());   // a host without the watch
    }
    int pidfd = ending > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, ending, 0)) : -1;
    bool held;
    // Looked at only once the watch is in place, so that no change comes between the two.
    while (!(held = cond())) {
        pollfd p[2] = {{watch, POLLIN, 0}, {pidfd, POLLIN, 0}};
        const int r = ::poll(p, 2, MillisecondsUntil(until));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        alignas(inotify_event) char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
        if (pidfd >= 0 && (p[1].revents & POLLIN)) {
            ::close(pidfd);   // ended: looked at once more, then only changes count
            pidfd = -1;
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    ::close(watch);
    return held;
}

// Answers whether process `pid` has no `sig` pending within the limit: a signal sent to it has
// been taken (standard signals do not queue, so a second one sent before that would be lost).
// The host tells pending signals only through /proc, so this one looks again and again.
inline bool WaitSignalTaken(pid_t pid, int sig, std::chrono::milliseconds limit = kWaitLimit) {
    auto pending = [pid, sig] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        bool any = false;
        while (std::getline(in, line))
            if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:")) {
                const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                any = any || (mask >> (sig - 1)) & 1;
            }
        return any;
    };
    return WaitFor([&] { return !pending(); }, limit);
}

template <typename Cond>
bool WaitFor(Cond cond, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= until) return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Deadline {
public:
    Deadline(std::chrono::milliseconds limit, std::string what) : what_(std::move(what)) {
        watcher_ = std::thread([this, limit] {
            std::unique_lock lk(mu_);
            if (cv_.wait_for(lk, limit, [this] { return over_; })) return;
            std::fprintf(stderr, "FAILED: still waiting after %lld ms: %s\n", static_cast<long long>(limit.count()),
                         what_.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        });
    }
    explicit Deadline(std::string what) : Deadline(kWaitLimit, std::move(what)) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() {
        {
            std::lock_guard lk(mu_);
            over_ = true;
        }
        cv_.notify_all();
        watcher_.join();
    }

private:
    std::string what_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool over_ = false;
    std::thread watcher_;
};

// A deadline for the running GoogleTest test as a whole: a fixture makes one in SetUp and drops
// it in TearDown, so that a wait in any of its tests that never ends fails within kTestLimit.
inline std::unique_ptr<Deadline> TestDeadline(std::chrono::milliseconds limit = kTestLimit) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "a test";
    return std::make_unique<Deadline>(limit, name + " to end");
}

struct ShellResult {
    int code = -1;           // the exit code, 128 + signal when a signal ended it
    bool timedOut = false;   // still running at the limit, and killed
};

inline ShellResult RunShell(const std::string& command, std::chrono::milliseconds limit = kWaitLimit) {
    ShellResult r;
    const pid_t pid = ::fork();
    if (pid < 0) return r;
    if (pid == 0) {
        ::setpgid(0, 0);   // its own group, so that a kill takes the program with the shell
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    int status = 0;
    if (!WaitChildEnd(pid, status, limit)) {
        r.timedOut = true;
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return r;
}

}  // namespace brv::test
