// A program run through `vyr run` with its standard input and output on pipes; every wait is
// on the output pipe or the process itself, each with its own limit.
#include "tests/e2e/kelmora/session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/waits.h"

namespace kelme2e {

Session::Session(const std::vector<std::string>& argv) {
    int in[2], out[2];
    // Close-on-exec keeps the child from holding the write end of its own input, which would hide
    // the end of input from it; the dup2 copies stay open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        // execv searches no PATH, so the first argument must be a path; if it cannot be run, the
        // child exits with 127.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
}

Session::~Session() {
    if (pid_ > 0 && Finish(5) == -1) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

bool Session::ReadSome(int milliseconds) {
    if (ended_ || out_ < 0) return false;
    if (!brv::test::WaitReadable(out_, std::chrono::milliseconds(milliseconds))) return true;
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool Session::WaitFor(const std::string& text, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::size_t at = output_.find(text, seen_);
        if (at != std::string::npos) {
            seen_ = at + text.size();
            return true;
        }
        const int left = brv::test::MillisecondsUntil(until);
        if (left == 0 || !ReadSome(left)) return false;   // the limit, or the output's end
    }
}

void Session::Send(const std::string& keys) {
    if (in_ >= 0 && !keys.empty()) {
        ssize_t n = ::write(in_, keys.data(), keys.size());
        (void)n;
    }
}

void Session::CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

int Session::Finish(int seconds) {
    CloseInput();
    if (pid_ <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ended_ && brv::test::MillisecondsUntil(until) > 0) ReadSome(brv::test::MillisecondsUntil(until));
    int status = 0;
    if (!brv::test::WaitChildEnd(pid_, status, std::chrono::milliseconds(brv::test::MillisecondsUntil(until))))
        return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunWithKeys(const std::vector<std::string>& argv, const std::string& keys, std::string& output) {
    Session s(argv);
    s.Send(keys);
    int rc = s.Finish();
    // Copied only after Finish, which reads the remaining output.
    output = s.Output();
    return rc;
}

int RunCommand(const std::vector<std::string>& argv, std::string& output) { return RunWithKeys(argv, "", output); }

}  // namespace kelme2e
