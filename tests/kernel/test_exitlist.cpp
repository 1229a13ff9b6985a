// The exit list, seen from outside: the helper program is run as a child process and ended in
// each of the ways a process can end; its routines log what ran, in which order, with which
// reason, and the exit code tells how the process ended.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the exit helper with its standard output on a pipe.
struct Helper {
    pid_t pid = 0;
    int out = -1;
    std::string log;

    explicit Helper(const std::string& mode) {
        log = (fs::temp_directory_path() / ("exitlist-" + std::to_string(::getpid()) + "-" + mode)).string();
        fs::remove(log);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        std::string program = brv::test::BuildProgram("kernel_exit_helper");
        std::string m = mode;
        char* argv[] = {program.data(), m.data(), log.data(), nullptr};
        if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        out = fds[0];
    }
    ~Helper() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
        fs::remove(log);
    }

    // Reads standard output up to the end of the next line (what came of it by the wait limit).
    std::string Line() {
        std::string line;
        char c;
        while (brv::test::WaitReadable(out) && ::read(out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Waits for the end; answers the exit code, -signal when a signal ended it, or -1000 when
    // it still runs at the wait limit.
    int Wait() {
        int status = 0;
        if (!brv::test::WaitChildEnd(pid, status)) return -1000;
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    std::string Log() const { return brv::test::TestMachine::Slurp(log); }
};

TEST(ExitList, ReturnFromMainRunsRoutinesOnceLastAddedFirst) {
    Helper h("return");
    ASSERT_GT(h.pid, 0);
    EXPECT_EQ(h.Wait(), 3);
    EXPECT_EQ(h.Log(), "B 0\nA 0\n");
}

TEST(ExitList, ExitProcessFromSecondThreadEndsWithItsCode) {
    Helper h("thread");
    ASSERT_GT(h.pid, 0);
    EXPECT_EQ(h.Wait(), 7);
    EXPECT_EQ(h.Log(), "B 0\nA 0\n");
}

TEST(ExitList, RemovedRoutineDoesNotRunAndDuplicateAddRunsOnce) {
    Helper h("remove");
    ASSERT_GT(h.pid, 0);
    EXPECT_EQ(h.Wait(), 0);
    EXPECT_EQ(h.Log(), "C 0\nA 0\n");
}

TEST(ExitList, EachTerminationSignalRunsTheListAndEndsWith128PlusSignal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        Helper h("signal");
        ASSERT_GT(h.pid, 0);
        ASSERT_EQ(h.Line(), "ready");
        ASSERT_EQ(::kill(h.pid, sig), 0);
        EXPECT_EQ(h.Wait(), 128 + sig);
        EXPECT_EQ(h.Log(), "B 2\nA 2\n");
    }
}

TEST(ExitList, SignalDuringExitProcessDoesNotRunTheListAgain) {
    Helper h("race");
    ASSERT_GT(h.pid, 0);
    ASSERT_EQ(h.Line(), "running");   // the list is running on behalf of ExitProcess(5)
    ASSERT_EQ(::kill(h.pid, SIGTERM), 0);
    EXPECT_EQ(h.Wait(), 5);
    EXPECT_EQ(h.Log(), "C 0\nB 0\nA 0\n");
}

// A routine that waits (for a person who is gone, say) does not keep the process alive against
// a hang-up or a repeated request to end.
TEST(ExitList, AHangUpOrASecondSignalWhileTheListRunsEndsTheProcessAtOnce) {
    struct Case {
        const char* what;
        std::vector<int> signals;
        int code;
    };
    for (const Case& c : {Case{"hang-up", {SIGHUP}, 128 + SIGHUP}, Case{"two SIGTERM", {SIGTERM, SIGTERM}, 128 + SIGTERM},
                          Case{"SIGINT then SIGTERM", {SIGINT, SIGTERM}, 128 + SIGTERM}}) {
        SCOPED_TRACE(c.what);
        Helper h("race");
        ASSERT_GT(h.pid, 0);
        ASSERT_EQ(h.Line(), "running");
        for (int sig : c.signals) {
            ASSERT_EQ(::kill(h.pid, sig), 0);
            // Taken before the next is sent: a second SIGTERM sent while the first is still
            // pending would be the same one.
            ASSERT_TRUE(brv::test::WaitSignalTaken(h.pid, sig)) << strsignal(sig) << " never taken";
        }
        EXPECT_EQ(h.Wait(), c.code);
        EXPECT_EQ(h.Log(), "C 0\n");   // the lingering routine was cut short
    }
}

// The same when a signal started the list: the thread that takes the signals is not the one
// held by the waiting routine, so the hang-up or the second request still arrives.
TEST(ExitList, AHangUpOrASecondSignalEndsTheProcessWhileASignalsRoutineWaits) {
    struct Case {
        const char* what;
        int first, second;
    };
    for (const Case& c : {Case{"SIGTERM then hang-up", SIGTERM, SIGHUP}, Case{"two SIGTERM", SIGTERM, SIGTERM}, Case{"SIGINT then SIGTERM", SIGINT, SIGTERM},
                          Case{"hang-up then SIGINT", SIGHUP, SIGINT},
                          Case{"hang-up then SIGTERM", SIGHUP, SIGTERM}}) {
        SCOPED_TRACE(c.what);
        Helper h("stuck");
        ASSERT_GT(h.pid, 0);
        ASSERT_EQ(h.Line(), "ready");
        ASSERT_EQ(::kill(h.pid, c.first), 0);
        ASSERT_EQ(h.Line(), "running");   // the first signal was taken: the list runs, and waits
        ASSERT_EQ(::kill(h.pid, c.second), 0);
        brv::test::Deadline guard(std::string(c.what) + ": the helper to end");
        EXPECT_EQ(h.Wait(), 128 + c.second);
        EXPECT_EQ(h.Log(), "C 2\n");   // the waiting routine was cut short
    }
}

}  // namespace
