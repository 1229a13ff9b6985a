// A terminal of a whole-program test's own: a tmux server on a socket in the test's folder,
// one session "t" that runs a host command line, its screen read back and keys sent to it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/installrun.h"
#include "tests/support/waits.h"

namespace brv::test {

class TmuxTerminal {
public:
    // The server's socket; "" until a test has one, and then nothing is left to end.
    void Use(std::string socket) { socket_ = std::move(socket); }
    const std::string& Socket() const { return socket_; }

    // The tmux command line for this server, without a configuration file of the user's.
    std::string Tmux() const { return "tmux -S '" + socket_ + "' -f /dev/null"; }

    // Starts the session of `cols` x `rows` running the host shell line `command`; answers
    // the shell's code.
    int Start(const std::string& command, int cols, int rows) const {
        std::string escaped;
        for (char c : command) {
            if (c == '"' || c == '\\' || c == '$') escaped += '\\';
            escaped += c;
        }
        return RunShell(Tmux() + " new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                        " \"" + escaped + "\"")
            .code;
    }

    std::string Screen() const {
        std::string out;
        RunCapture({"tmux", "-S", socket_, "capture-pane", "-p", "-t", "t"}, out);
        return out;
    }

    // Whether the screen shows `text` within `limit`; the screen of that moment when not.
    ::testing::AssertionResult Shows(const std::string& text, std::chrono::milliseconds limit) const {
        if (WaitFor([&] { return Screen().find(text) != std::string::npos; }, limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited for \"" << text << "\"; the screen:\n" << Screen();
    }

    int Keys(const std::string& keys) const { return RunShell(Tmux() + " send-keys -t t " + keys).code; }

    // Ends the server and what runs in it.
    void End() const {
        if (!socket_.empty()) RunShell(Tmux() + " kill-server 2>/dev/null");
    }

private:
    std::string socket_;
};

}  // namespace brv::test
