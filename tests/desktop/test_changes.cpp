// Notice of desktop changes: a change by another process wakes a waiting thread, a read does
// not, and Stop ends a wait that nothing else ends.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/desktop/changes.h"
#include "platform/desktop/qz.h"
#include "platform/desktop/store.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

extern char** environ;

namespace {

class DesktopWatch : public ::testing::Test {
protected:
    void SetUp() override {
        m.Open();
        ASSERT_TRUE(qz::CreateObject("QZFolder", "Shared", "OBJECTID=<SHARED>", "<QZ_DESKTOP>", 0));
        std::string error;
        ASSERT_TRUE(watch.Start(error)) << error;
    }
    brv::test::TestMachine m;
    qz::DesktopWatch watch;
};

TEST_F(DesktopWatch, AChangeByAnotherProcessWakesTheWaitingThread) {
    std::atomic<int> wakes{0};
    std::thread waiter([&] {
        while (watch.WaitForWrite()) ++wakes;
    });
    const std::string helper = brv::test::BuildProgram("desktop_writer_helper");
    const char* args[] = {helper.c_str(), m.Root().c_str(), "W", "1", nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, const_cast<char**>(args), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(brv::test::WaitFor([&] { return wakes.load() > 0; })) << "no notice of the change";
    {
        brv::test::Deadline guard("the waiter to see Stop");
        watch.Stop();
        waiter.join();
    }
    EXPECT_TRUE(qz::FindObject("<W0>"));
}

TEST_F(DesktopWatch, StopEndsAWaitWithoutAChangeAndReadingIsNoChange) {
    std::atomic<bool> answered{false}, woke{false};
    std::thread waiter([&] {
        woke = watch.WaitForWrite();
        answered = true;
    });
    qz::DesktopImage image;
    std::string error;
    ASSERT_TRUE(qz::ReadDesktop(image, error)) << error;
    qz::ObjectInfo info;
    ASSERT_TRUE(qz::GetObjectInfo(qz::FindObject("<SHARED>"), &info));
    EXPECT_FALSE(answered.load());
    {
        brv::test::Deadline guard("the waiter to see Stop");
        watch.Stop();
        waiter.join();
    }
    EXPECT_FALSE(woke.load());
    watch.Stop();   // twice is no fault
    EXPECT_FALSE(watch.WaitForWrite());
}

}  // namespace
