// Named locks: an open-file-description write lock on the whole of locks/NAME.lock in the
// machine directory. Such a lock belongs to the open file, so it ends with its last handle (the
// process's end included) and a second open file, in this process or another, is refused.
#include "platform/kernel/namedlock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#include "platform/kernel/machine.h"

namespace krn {

bool IsLockName(std::string_view name) {
    if (name.empty() || name.size() > kLockNameMax) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok) return false;
    }
    return true;
}

namespace {

// The machine's "locks" directory, made when missing; a symbolic link or a file in its place
// is refused. Answers an open descriptor of it, or -1.
int OpenLockDirectory() {
    const std::string dir = Machine().dir + "/locks";
    ::mkdir(dir.c_str(), 0777);
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The descriptors of the locks this process holds: only these are closed by a release.
std::mutex heldMutex;
std::set<int>& Held() {
    static std::set<int> held;
    return held;
}

}  // namespace

Rc TakeNamedLock(std::string_view name, HLock& lock) {
    lock = kNoLock;
    if (!IsLockName(name)) return err::InvalidName;
    const int dir = OpenLockDirectory();
    if (dir < 0) return err::AccessDenied;
    const std::string file = std::string(name) + ".lock";
    // Non-blocking, so that a FIFO put in the file's place cannot hold the open.
    const int fd = ::openat(dir, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    ::close(dir);
    if (fd < 0) return errno == EMFILE || errno == ENFILE ? err::TooManyOpenFiles : err::AccessDenied;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return err::AccessDenied;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;   // to the end, however the file grows
    whole.l_pid = 0;   // required of an open-file-description lock
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        const int e = errno;
        ::close(fd);
        return e == EAGAIN || e == EACCES ? err::LockViolation : err::AccessDenied;
    }
    {
        std::lock_guard lk(heldMutex);
        Held().insert(fd);
    }
    lock = fd;
    return err::Ok;
}

Rc ReleaseNamedLock(HLock lock) {
    std::lock_guard lk(heldMutex);
    if (Held().erase(lock) == 0) return err::InvalidHandle;
    ::close(lock);
    return err::Ok;
}

}  // namespace krn
