// Directories opened beneath a drive's root without following links. The rule it keeps: a
// directory handle the kernel acts in was reached from the drive's root handle with no link
// on the way, in the same call that opened it, so that no change of the host tree meanwhile
// can turn it out of the drive.
#include "platform/kernel/contained.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/kernel/identity.h"

namespace krn::internal {

namespace {

struct Roots {
    std::mutex mutex;
    std::unordered_map<std::string, int> fds;   // drive host directory -> O_PATH handle
    pid_t owner = 0;
};
Roots& TheRoots() {
    static Roots r;
    return r;
}

// Whether the host kernel offers openat2 (checked once, at the first use).
std::atomic<int> g_openat2{-1};   // -1 not known yet, 0 no, 1 yes

int OpenRoot(const std::string& root) { return ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

int RootHandle(const std::string& root, bool fresh) {
    Roots& r = TheRoots();
    std::lock_guard lock(r.mutex);
    if (r.owner != ThisProcess()) {
        r.fds.clear();   // handles of the parent stay with the parent
        r.owner = ThisProcess();
    }
    auto it = r.fds.find(root);
    if (it != r.fds.end() && !fresh) return it->second;
    int fd = OpenRoot(root);
    if (fd < 0) return -1;
    if (it != r.fds.end()) {
        ::close(it->second);
        it->second = fd;
    } else {
        r.fds.emplace(root, fd);
    }
    return fd;
}

namespace {

// openat2 beneath `root` with no links at all; -1 with errno set. ENOSYS when the host lacks it.
int OpenBeneath2(int root, const std::string& rel) {
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        long fd = ::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN) return static_cast<int>(fd);
    }
}

// The same, one component at a time, each opened without following a link.
int OpenBeneathWalk(int root, const std::string& rel) {
    int cur = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    std::size_t pos = 0;
    while (cur >= 0 && pos < rel.size()) {
        std::size_t slash = rel.find('/', pos);
        std::string comp = rel.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? rel.size() : slash + 1;
        if (comp.empty() || comp == "." || comp == "..") {
            ::close(cur);
            errno = EXDEV;
            return -1;
        }
        int next = ::openat(cur, comp.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int e = errno;
        struct stat st;
        if (next < 0 && e == ENOTDIR && ::fstatat(cur, comp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            e = ELOOP;
        ::close(cur);
        errno = e;
        cur = next;
    }
    return cur;
}

}  // namespace

int OpenBeneath(int root, const std::string& rel) {
    if (rel.empty()) return ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    if (g_openat2.load() != 0) {
        int fd = OpenBeneath2(root, rel);
        if (fd >= 0) {
            g_openat2 = 1;
            return fd;
        }
        // A host without it, or a filter that forbids it: the walk from now on.
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG) return -1;
        g_openat2 = 0;
    }
    return OpenBeneathWalk(root, rel);
}

void UseComponentWalk(bool walk) { g_openat2 = walk ? 0 : -1; }

void ForgetRootHandles() {
    Roots& r = TheRoots();
    std::lock_guard lock(r.mutex);
    if (r.owner == ThisProcess())
        for (auto& [root, fd] : r.fds) ::close(fd);
    r.fds.clear();
    r.owner = ThisProcess();
}

}  // namespace krn::internal
