// Work done by another process: a forked child runs it and ends; the test waits for that end.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace brv::test {

// Runs `work` in a forked child, which ends with 0 when `work` returns (or with the code it
// gives _exit); fails the test when the child ends otherwise.
inline void InAnotherProcess(const std::function<void()>& work) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace brv::test
