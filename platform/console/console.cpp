// The text-mode console on a Linux terminal or a plain input stream.
#include "platform/console/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/kernel/exitlist.h"

namespace krn {

namespace {

// The terminal settings to put back, while a key read has changed them.
struct SavedTerminal {
    std::mutex mutex;
    bool changed = false;
    int fd = -1;
    termios settings{};
    bool routineAdded = false;
};
SavedTerminal& Saved() {
    static SavedTerminal* saved = new SavedTerminal;   // used from the exit list's thread too
    return *saved;
}

void RestoreTerminal() {
    SavedTerminal& s = Saved();
    std::lock_guard lock(s.mutex);
    if (!s.changed) return;
    ::tcsetattr(s.fd, TCSANOW, &s.settings);
    s.changed = false;
}

void RestoreAtExit(std::uint32_t) { RestoreTerminal(); }

// Switches echo and line buffering off; signals (Ctrl+C) keep working.
bool EnterKeyMode(int fd) {
    termios current{};
    if (::tcgetattr(fd, &current) != 0) return false;
    SavedTerminal& s = Saved();
    bool addRoutine = false;
    {
        std::lock_guard lock(s.mutex);
        s.fd = fd;
        s.settings = current;
        s.changed = true;
        addRoutine = !s.routineAdded;
        s.routineAdded = true;
    }
    if (addRoutine) AddExitRoutine(RestoreAtExit);
    termios raw = current;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
        RestoreTerminal();
        return false;
    }
    return true;
}

// One byte, retried on interruption; kNoKey at the end of input or on an error.
int ReadByte(int fd) {
    unsigned char c = 0;
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return kNoKey;
    }
}

// Discards the bytes that follow an escape character within a short time: the rest of the
// sequence a function or arrow key sends.
void SwallowSequence(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 30);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !(p.revents & POLLIN)) return;
        if (ReadByte(fd) == kNoKey) return;
    }
}

}  // namespace

int ReadKeyFrom(int fd) {
    if (!::isatty(fd)) return ReadByte(fd);
    bool changed = EnterKeyMode(fd);
    int key = ReadByte(fd);
    if (key == 0x1B) SwallowSequence(fd);
    if (changed) RestoreTerminal();
    return key;
}

int ReadKey() {
    std::fflush(stdout);   // a prompt is on the screen before the wait
    return ReadKeyFrom(STDIN_FILENO);
}

bool ConsoleIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

void ClearScreen() {
    if (!ConsoleIsTerminal()) return;
    std::fputs("\x1b[H\x1b[2J\x1b[3J", stdout);
    std::fflush(stdout);
}

}  // namespace krn
