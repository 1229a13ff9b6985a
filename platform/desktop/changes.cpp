// Notice of changes to the desktop: file-change notices of the machine's database.
#include "platform/desktop/changes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/window/userdb.h"

namespace qz {

namespace {

// The database and its write-ahead log; the shared-memory index changes on reads too.
bool IsDatabaseFile(std::string_view name, std::string_view base) {
    return name == base || (name.size() == base.size() + 4 && name.substr(0, base.size()) == base &&
                            name.substr(base.size()) == "-wal");
}

}  // namespace

DesktopWatch::~DesktopWatch() {
    for (int fd : {notify_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

bool DesktopWatch::Start(std::string& error) {
    const std::string path = gx::UserDatabasePath();
    if (path.empty()) {
        error = "no machine (VYR_MACHINE)";
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    base_ = slash == std::string::npos ? path : path.substr(slash + 1);
    notify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot watch the desktop: ") + std::strerror(errno);
        return false;
    }
    // Written in place (the log, a checkpoint) or put in place by a rename.
    if (::inotify_add_watch(notify_, dir.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
        error = "cannot watch " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool DesktopWatch::WaitForWrite() {
    if (notify_ < 0) return false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        if (stopped_) return false;
        pollfd p[2] = {{notify_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (stopped_ || (p[1].revents & POLLIN)) return false;
        bool written = false;
        // Take every notice queued now, so that a burst of writes gives one answer.
        for (;;) {
            const ssize_t n = ::read(notify_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len && IsDatabaseFile(std::string_view(e->name, ::strnlen(e->name, e->len)), base_)) written = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        if (written) return true;
    }
}

void DesktopWatch::Stop() {
    if (stopped_.exchange(true)) return;
    if (wake_[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(wake_[1], "q", 1);
    }
}

}  // namespace qz
