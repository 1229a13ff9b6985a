// Named locks of a machine: one holder at a time, in this process or another, until it
// releases the lock or ends (also when killed); bad names and files put in the lock's place
// are refused without being followed or opened as locks.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/namedlock.h"
#include "tests/support/testmachine.h"

namespace {

namespace fs = std::filesystem;
using namespace krn;

class NamedLock : public ::testing::Test {
protected:
    void SetUp() override { m.Open(); }
    std::string LockDir() const { return m.Root() + "/locks"; }
    brv::test::TestMachine m;
};

// A child process that takes `name`, tells the parent through `ready` what it got, and then
// waits until the parent closes `go` (or kills it).
pid_t HolderProcess(const char* name, int ready[2], int go[2]) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(ready[0]);
    ::close(go[1]);
    HLock lock = kNoLock;
    const char got = TakeNamedLock(name, lock) == err::Ok ? 'y' : 'n';
    (void)!::write(ready[1], &got, 1);
    char byte = 0;
    (void)!::read(go[0], &byte, 1);   // ends when the parent closes its end
    ::_exit(0);                        // without a release: the end of the process gives it back
}

TEST_F(NamedLock, OneHolderAtATimeInThisProcess) {
    HLock first = kNoLock, second = kNoLock;
    ASSERT_EQ(TakeNamedLock("install", first), err::Ok);
    EXPECT_NE(first, kNoLock);
    EXPECT_EQ(TakeNamedLock("install", second), err::LockViolation);
    EXPECT_EQ(second, kNoLock);
    // Another name is another lock.
    HLock other = kNoLock;
    EXPECT_EQ(TakeNamedLock("kelmora", other), err::Ok);
    EXPECT_EQ(ReleaseNamedLock(first), err::Ok);
    EXPECT_EQ(ReleaseNamedLock(first), err::InvalidHandle);
    EXPECT_EQ(TakeNamedLock("install", second), err::Ok);
    EXPECT_EQ(ReleaseNamedLock(second), err::Ok);
    EXPECT_EQ(ReleaseNamedLock(other), err::Ok);
    // Only a lock is closed by a release, never another handle of the process.
    EXPECT_EQ(ReleaseNamedLock(0), err::InvalidHandle);
    EXPECT_EQ(ReleaseNamedLock(kNoLock), err::InvalidHandle);
    EXPECT_NE(::fcntl(0, F_GETFD), -1);
}

TEST_F(NamedLock, AnotherProcessIsRefusedUntilTheHolderEnds) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder ends");
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t holder = HolderProcess("install", ready, go);
        ASSERT_GT(holder, 0);
        ::close(ready[1]);
        ::close(go[0]);
        char got = 0;
        ASSERT_EQ(::read(ready[0], &got, 1), 1);
        ASSERT_EQ(got, 'y');
        HLock lock = kNoLock;
        EXPECT_EQ(TakeNamedLock("install", lock), err::LockViolation);
        if (killed) ::kill(holder, SIGKILL);
        ::close(go[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        ::close(ready[0]);
        ASSERT_EQ(TakeNamedLock("install", lock), err::Ok);
        EXPECT_EQ(ReleaseNamedLock(lock), err::Ok);
    }
}

TEST_F(NamedLock, AHeldLockRefusesAChildAndIsNotHandedToStartedPrograms) {
    HLock lock = kNoLock;
    ASSERT_EQ(TakeNamedLock("install", lock), err::Ok);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = HolderProcess("install", ready, go);
    ::close(ready[1]);
    ::close(go[0]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'n');
    ::close(go[1]);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    EXPECT_NE(::fcntl(lock, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(ReleaseNamedLock(lock), err::Ok);
}

TEST_F(NamedLock, BadNamesAreRefused) {
    const std::string longest(kLockNameMax, 'a');
    const struct {
        std::string name;
        bool good;
    } cases[] = {
        {"install", true}, {"Install-2_b", true}, {longest, true},      {"", false},
        {longest + "a", false}, {"..", false},     {"a/b", false},      {"a b", false},
        {"a.lock", false},  {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsLockName(c.name), c.good);
        HLock lock = kNoLock;
        const Rc rc = TakeNamedLock(c.name, lock);
        EXPECT_EQ(rc, c.good ? err::Ok : err::InvalidName);
        if (rc == err::Ok) EXPECT_EQ(ReleaseNamedLock(lock), err::Ok);
        else EXPECT_EQ(lock, kNoLock);
    }
    // Nothing but the good names' files was made.
    for (const auto& e : fs::directory_iterator(LockDir()))
        EXPECT_TRUE(e.path().extension() == ".lock" && IsLockName(e.path().stem().string())) << e.path();
}

TEST_F(NamedLock, WhatIsNoRegularFileInTheLocksPlaceIsRefused) {
    fs::create_directories(LockDir());
    const std::string outside = m.Root() + "/outside.txt";
    { FILE* f = std::fopen(outside.c_str(), "w"); std::fputs("keep", f); std::fclose(f); }
    fs::create_symlink(outside, LockDir() + "/link.lock");
    ASSERT_EQ(::mkfifo((LockDir() + "/fifo.lock").c_str(), 0600), 0);
    fs::create_directory(LockDir() + "/dir.lock");
    for (const char* name : {"link", "fifo", "dir"}) {
        SCOPED_TRACE(name);
        HLock lock = kNoLock;
        EXPECT_EQ(TakeNamedLock(name, lock), err::AccessDenied);
        EXPECT_EQ(lock, kNoLock);
    }
    EXPECT_EQ(brv::test::TestMachine::Slurp(outside), "keep");
    EXPECT_TRUE(fs::is_symlink(LockDir() + "/link.lock"));
}

TEST_F(NamedLock, ALocksDirectoryThatIsALinkIsRefused) {
    const std::string elsewhere = m.Root() + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, LockDir());
    HLock lock = kNoLock;
    EXPECT_EQ(TakeNamedLock("install", lock), err::AccessDenied);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
