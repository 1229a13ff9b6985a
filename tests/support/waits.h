// Waits in tests with their own short time limits, so that a lost wake-up fails its test within
// seconds instead of hanging until the test runner gives up.
//
//   WaitFor(cond)           polls `cond` until it holds or the limit passes; answers `cond()`
//   Deadline guard(5s, ..)  a span that must end within its limit (a cross-thread send, a
//                           join): when it does not, the test program says which wait hung and
//                           ends at once with a failure, since a thread blocked in the wait
//                           cannot be called back
//   TestDeadline()          the same for a whole test, from its fixture's SetUp to TearDown
//   RunShell(cmd)           runs a host shell command line (a program driven by a scenario)
//                           and waits for it; one still running at the limit is killed
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

template <typename Cond>
bool WaitFor(Cond cond, std::chrono::milliseconds limit = kWaitLimit) {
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
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() >= until) {
            r.timedOut = true;
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return r;
}

}  // namespace brv::test
