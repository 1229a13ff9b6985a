// Key reading from a pipe and from a terminal, and clearing the screen.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/console/console.h"
#include "tests/support/waits.h"

namespace {

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void Write(const std::string& s) { ASSERT_EQ(::write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void CloseWrite() {
        ::close(fds[1]);
        fds[1] = -1;
    }
};

TEST(ConsoleKeys, PipeGivesEveryByteThenNoKey) {
    Pipe p;
    p.Write(std::string("1e\n\xCD\x1b[A", 7));
    p.CloseWrite();
    const int expected[] = {'1', 'e', '\n', 0xCD, 0x1B, '[', 'A'};
    for (int key : expected) EXPECT_EQ(krn::ReadKeyFrom(p.fds[0]), key);
    EXPECT_EQ(krn::ReadKeyFrom(p.fds[0]), krn::kNoKey);
    EXPECT_EQ(krn::ReadKeyFrom(p.fds[0]), krn::kNoKey);
}

TEST(ConsoleKeys, ClosedDescriptorIsNoKey) { EXPECT_EQ(krn::ReadKeyFrom(-1), krn::kNoKey); }

// A pseudo-terminal: the key is read without echo, an arrow key gives one key, and the
// terminal's settings are back afterwards.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // What the terminal has sent back so far: all that comes before a mark the program side
    // writes now, since the terminal's output keeps its order.
    std::string Drain() {
        const std::string mark = "\x01drained\x01";
        EXPECT_EQ(::write(slave, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
        std::string out;
        char buf[256];
        while (out.find(mark) == std::string::npos) {
            if (!brv::test::WaitReadable(master)) {
                ADD_FAILURE() << "the terminal never sent the mark back; so far: " << out;
                return out;
            }
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out.substr(0, out.find(mark));
    }
};

// Reads one key on another thread and writes `input` once the terminal is in key mode, so
// the bytes arrive the way typed keys do.
int TypeKey(Pty& t, const std::string& input) {
    int key = -2;
    std::thread reader([&] { key = krn::ReadKeyFrom(t.slave); });
    // The terminal tells no one of its settings' change: looked at until they are in place.
    EXPECT_TRUE(brv::test::WaitFor([&] {
        termios now{};
        return ::tcgetattr(t.slave, &now) == 0 && !(now.c_lflag & ECHO);
    })) << "the reader never put the terminal in key mode";
    EXPECT_EQ(::write(t.master, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    reader.join();
    return key;
}

TEST(ConsoleKeys, TerminalReadsWithoutEchoAndRestoresSettings) {
    Pty t;
    if (t.slave < 0) GTEST_SKIP() << "no pseudo-terminal available";
    termios before{};
    ASSERT_EQ(::tcgetattr(t.slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);

    EXPECT_EQ(TypeKey(t, "c"), 'c');
    EXPECT_EQ(TypeKey(t, "\x1b[B"), 0x1B);   // an arrow key: one key, its sequence swallowed
    EXPECT_EQ(TypeKey(t, "5"), '5');
    EXPECT_EQ(t.Drain(), "");   // nothing echoed

    termios after{};
    ASSERT_EQ(::tcgetattr(t.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(ConsoleScreen, ClearWritesNothingWhenOutputIsNoTerminal) {
    if (::isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal";
    Pipe p;
    int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ::dup2(p.fds[1], STDOUT_FILENO);
    EXPECT_FALSE(krn::ConsoleIsTerminal());
    krn::ClearScreen();
    std::fputs("x", stdout);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    p.CloseWrite();
    char buf[16];
    ssize_t n = ::read(p.fds[0], buf, sizeof buf);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0)), "x");
}

}  // namespace
