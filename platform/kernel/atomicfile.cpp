// Replacing host files and directories in one step: temporary beside, flushed, renamed. The
// rule it keeps: a target is the old file or the new one at every moment, never a part of one.
#include "platform/kernel/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/kernel/identity.h"

namespace krn::host {

namespace {

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Reads a decimal number without sign, blanks or leading zeros ("0" alone is one) of at most
// ten digits from the front of `s`; answers the digits read, 0 when there is no such number.
std::size_t Number(std::string_view s, unsigned long long& value) {
    std::size_t n = 0;
    value = 0;
    while (n < s.size() && n < 10 && s[n] >= '0' && s[n] <= '9') value = value * 10 + static_cast<unsigned>(s[n++] - '0');
    if (n == 0 || (n > 1 && s[0] == '0') || (n < s.size() && s[n] >= '0' && s[n] <= '9')) return 0;
    return n;
}

// The writer's process id in a temporary's name, or 0 when the name is none of ours: exactly
// ".~vyr<pid>.<n>", so that a user's file that merely looks like one is never taken for one.
pid_t WriterOf(std::string_view name) {
    if (!name.starts_with(kTempPrefix)) return 0;
    name.remove_prefix(kTempPrefix.size());
    unsigned long long pid = 0, counter = 0;
    std::size_t n = Number(name, pid);
    if (n == 0 || pid == 0 || pid > 0x7FFFFFFF || n >= name.size() || name[n] != '.') return 0;
    name.remove_prefix(n + 1);
    if (Number(name, counter) != name.size()) return 0;
    return static_cast<pid_t>(pid);
}

std::string NextTempName(const std::string& dir) {
    static std::atomic<unsigned> counter{0};
    return dir + "/" + std::string(kTempPrefix) + std::to_string(krn::internal::ThisProcess()) + "." +
           std::to_string(counter++);
}

// Flushes a directory's entries. Once the rename is done the new file is the file, so a
// directory that cannot be flushed (some file systems refuse) does not fail the write.
void FlushDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

int Errno() { return errno ? errno : EIO; }

// Whether the writer `pid` has ended: no such process, or one that has ended and waits only to
// be collected by its parent (a zombie writes nothing more).
bool WriterEnded(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::ifstream in(path);
    std::string stat;
    std::getline(in, stat);
    // The state follows the command name in parentheses, which may itself hold ")".
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

}  // namespace

bool IsTempName(std::string_view name) { return WriterOf(name) != 0; }

void RemoveStaleTempsAt(int dirFd) {
    int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    const pid_t self = krn::internal::ThisProcess();
    while (dirent* e = ::readdir(d)) {
        pid_t pid = WriterOf(e->d_name);
        if (pid == 0 || pid == self) continue;
        if (!WriterEnded(pid)) continue;   // its writer still runs
        if (::unlinkat(::dirfd(d), e->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
            std::error_code ec;
            // A whole tree: reached through the handle, so it is the one in this directory.
            std::filesystem::remove_all("/proc/self/fd/" + std::to_string(::dirfd(d)) + "/" + e->d_name, ec);
        }
    }
    ::closedir(d);
}

void RemoveStaleTemps(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    RemoveStaleTempsAt(fd);
    ::close(fd);
}

std::string NewTempName(const std::string& dir) { return NextTempName(dir); }

std::string NewTempLeaf() {
    std::string name = NextTempName("");
    name.erase(0, 1);   // the bare name, without the directory's "/"
    return name;
}

std::string TempBeside(const std::string& path) {
    std::string dir = DirectoryOf(path);
    RemoveStaleTemps(dir);
    return NextTempName(dir);
}

int WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t n = data.size();
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        if (w == 0) return EIO;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

int ReplaceFileAt(int dirFd, const std::string& name, const FillFn& fill, Flush flush) {
    RemoveStaleTempsAt(dirFd);
    std::string tmp;
    int fd = -1;
    // A name can be taken only by a temporary left under this process id by an ended process.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = NewTempLeaf();
        fd = ::openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return Errno();
    int e = fill(fd);
    if (e == 0 && flush == Flush::Now && ::fsync(fd) != 0) e = Errno();
    if (::close(fd) != 0 && e == 0) e = Errno();
    if (e == 0 && ::renameat(dirFd, tmp.c_str(), dirFd, name.c_str()) != 0) e = Errno();
    if (e != 0) {
        ::unlinkat(dirFd, tmp.c_str(), 0);
        return e;
    }
    if (flush == Flush::Now) {
        // Once the rename is done the new file is the file, so a directory that cannot be
        // flushed (some file systems refuse) does not fail the write.
        int d = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d >= 0) {
            (void)::fsync(d);
            ::close(d);
        }
    }
    return 0;
}

int ReplaceFile(const std::string& path, const FillFn& fill, Flush flush) {
    const std::string dir = DirectoryOf(path);
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    int dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return Errno();
    int e = ReplaceFileAt(dirFd, name, fill, flush);
    ::close(dirFd);
    return e;
}

int ReplaceFile(const std::string& path, std::string_view data, const FileLook& look, Flush flush) {
    mode_t mode = look.mode;
    struct stat old;
    if (mode == 0 && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    return ReplaceFile(
        path,
        [&](int fd) {
            if (int e = WriteAll(fd, data)) return e;
            if (mode != 0 && ::fchmod(fd, mode) != 0) return Errno();
            if (look.modified) {
                struct timespec ts[2];
                ts[0].tv_sec = ts[1].tv_sec = look.modified;
                ts[0].tv_nsec = ts[1].tv_nsec = 0;
                if (::futimens(fd, ts) != 0) return Errno();
            }
            return 0;
        },
        flush);
}

int MakeDirectoryBeside(const std::string& target, std::string& tempDir) {
    std::string t = target;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    const std::string dir = DirectoryOf(t);
    tempDir = TempBeside(t);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::mkdir(tempDir.c_str(), 0777) == 0) return 0;
        if (errno != EEXIST) break;
        tempDir = NextTempName(dir);
    }
    int e = Errno();
    tempDir.clear();
    return e;
}

int PutDirectoryInPlace(const std::string& tempDir, const std::string& target) {
    std::string t = target;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    int e = 0;
    int fd = ::open(tempDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Errno();
    // One flush of the file system holds the whole tree, where a flush per file costs a disk
    // commit each.
    if (::syncfs(fd) != 0) e = Errno();
    ::close(fd);
    if (e == 0 && ::rename(tempDir.c_str(), t.c_str()) != 0) e = Errno();
    if (e != 0) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir, ec);
        return e;
    }
    FlushDirectory(DirectoryOf(t));
    return 0;
}

}  // namespace krn::host
