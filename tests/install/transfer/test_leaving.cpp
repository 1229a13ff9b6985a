// Leaving while the transfer thread starts the unpack utility: the start and the leaving path
// run on two threads, the start held inside its step (after the check of Leaving, before the
// utility runs) until the leaving path has set Leaving. Whatever the order, a utility that was
// started is ended: the stand-in utility is a host process that would otherwise run for
// minutes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "install/state.h"
#include "install/transfer/unpack.h"
#include "tests/support/waits.h"

extern char** environ;

namespace {

using namespace brv::test;

// Starts the stand-in utility; answers its id, 0 when it could not be started.
krn::Pid StartStandIn() {
    char program[] = "sleep";
    char seconds[] = "300";
    char* argv[] = {program, seconds, nullptr};
    pid_t pid = 0;
    return ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : 0;
}

class LeavingDuringAStart : public ::testing::Test {
protected:
    void SetUp() override {
        Leaving = 0;
        ChildProcessId = 0;
    }
    void TearDown() override {
        // A stand-in that outlived the test (the fault the test looks for) is ended here.
        if (started_ > 0 && !reaped_) {
            ::kill(started_, SIGKILL);
            ::waitpid(started_, nullptr, 0);
        }
        Leaving = 0;
        ChildProcessId = 0;
    }
    // Whether the stand-in ended by the leaving path's kill.
    bool StandInEnded() {
        int status = 0;
        if (started_ <= 0 || !WaitChildEnd(started_, status)) return false;
        reaped_ = true;
        return WIFSIGNALED(status);
    }
    krn::Pid started_ = 0;
    bool reaped_ = false;
};

TEST_F(LeavingDuringAStart, LeavingWhileTheStartIsUnderWayEndsTheUtility) {
    std::atomic<bool> inStart{false};
    bool leavingSeen = false;
    bool tried = false;
    krn::Rc rc = krn::err::Ok;
    krn::Pid pid = 0;
    std::thread transfer([&] {
        tried = StartUnlessLeaving(
            [&](krn::Pid& out) {
                inStart = true;
                inStart.notify_all();
                // The leaving path has begun (Leaving gives no sign of its change): it must
                // still find this utility.
                leavingSeen = WaitFor([] { return Leaving != 0; });
                out = started_ = StartStandIn();
                return out > 0 ? krn::err::Ok : krn::err::FileNotFound;
            },
            rc, pid);
    });
    inStart.wait(false);
    std::thread leaving(LeaveAndEndUtility);
    {
        Deadline guard(kWaitLimit, "the start and the leaving path to end");
        transfer.join();
        leaving.join();
    }
    ASSERT_TRUE(tried);
    ASSERT_EQ(rc, krn::err::Ok);
    ASSERT_GT(started_, 0);
    EXPECT_TRUE(leavingSeen);
    EXPECT_EQ(pid, started_);
    EXPECT_TRUE(StandInEnded()) << "the utility started as the user left outlived the leaving";
}

TEST_F(LeavingDuringAStart, AStartAfterLeavingStartsNothing) {
    LeaveAndEndUtility();
    bool called = false;
    krn::Rc rc = krn::err::Ok;
    krn::Pid pid = 0;
    EXPECT_FALSE(StartUnlessLeaving(
        [&](krn::Pid&) {
            called = true;
            return krn::err::Ok;
        },
        rc, pid));
    EXPECT_FALSE(called);
    EXPECT_EQ(ChildProcessId, 0);
}

TEST_F(LeavingDuringAStart, LeavingAfterTheStartEndsTheUtilityAndAFailedStartRecordsNone) {
    bool tried = false;
    krn::Rc rc = krn::err::Ok;
    krn::Pid pid = 0;
    tried = StartUnlessLeaving([](krn::Pid&) { return krn::err::FileNotFound; }, rc, pid);
    EXPECT_TRUE(tried);
    EXPECT_EQ(rc, krn::err::FileNotFound);
    EXPECT_EQ(ChildProcessId, 0);

    std::thread transfer([&] {
        tried = StartUnlessLeaving(
            [&](krn::Pid& out) {
                out = started_ = StartStandIn();
                return out > 0 ? krn::err::Ok : krn::err::FileNotFound;
            },
            rc, pid);
    });
    transfer.join();
    ASSERT_TRUE(tried);
    ASSERT_GT(started_, 0);
    EXPECT_EQ(ChildProcessId, started_);
    std::thread leaving(LeaveAndEndUtility);
    leaving.join();
    EXPECT_TRUE(StandInEnded());
}

}  // namespace
