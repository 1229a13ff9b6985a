// Runs a program with its input on a pipe and its output read to the end (the end of the
// output is what the run waits for, with the time limit of poll), then reaps it.
#include "tests/tools/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace brv::test {

// Starts the child in a process group of its own, feeds it, collects both its output streams
// through one pipe and turns its wait status into a ProgramEnd. If a pipe or the fork fails, the
// untouched defaults come back, which Describe renders as "exit -1". Set-up that fails inside the
// child shows up as an exit code instead: 126 for the directory or user, 127 for the exec.
ProgramEnd RunProgram(const ProgramRun& run) {
    ProgramEnd end;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return end;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return end;
    }
    const pid_t pid = ::fork();
    // Parent and child both call setpgid, so the group exists whichever of them runs first.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        for (const auto& [name, value] : run.env) {
            if (value.empty()) ::unsetenv(name.c_str());
            else ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (!run.directory.empty() && ::chdir(run.directory.c_str()) != 0) ::_exit(126);
        // The groups must change before the user: after setuid the process no longer has the
        // privilege to change them.
        if (run.user && (::setgroups(0, nullptr) != 0 || ::setgid(*run.user) != 0 || ::setuid(*run.user) != 0))
            ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return end;
    }
    ::setpgid(pid, pid);
    // Input larger than a pipe holds is not needed by any test; what does not fit is dropped.
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    if (!run.input.empty()) {
        ssize_t n = ::write(in[1], run.input.data(), run.input.size());
        (void)n;
    }
    ::close(in[1]);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(run.seconds);
    char buffer[4096];
    for (;;) {
        // Worked out anew each round, so steady output cannot stretch the limit; a remainder of
        // 0.5 ms truncates to 0 and counts as hung.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            end.hung = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            end.hung = ready == 0;
            break;
        }
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero means every write end is closed, including copies inherited by the program's own
        // children.
        if (n <= 0) break;
        end.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // The negative pid reaches the whole group, and must come before waitpid, which would
    // otherwise block on a running child.
    if (end.hung) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a timeout the status would only report our own SIGKILL, so code and signal keep their
    // defaults.
    if (!end.hung) {
        if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    }
    return end;
}

std::string Describe(const ProgramEnd& end) {
    if (end.hung) return "hung";
    if (end.signal) return "signal " + std::to_string(end.signal);
    return "exit " + std::to_string(end.code);
}

}  // namespace brv::test
