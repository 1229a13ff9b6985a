// Replacing host files and directories in one step: temporary beside, flushed, renamed.
#include "platform/kernel/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace krn::host {

namespace {

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The writer's process id in a temporary's name, or 0 when the name is none of ours.
pid_t WriterOf(std::string_view name) {
    if (!IsTempName(name)) return 0;
    std::string rest(name.substr(kTempPrefix.size()));
    char* end = nullptr;
    long pid = std::strtol(rest.c_str(), &end, 10);
    if (pid <= 0 || end == rest.c_str() || *end != '.') return 0;
    return static_cast<pid_t>(pid);
}

std::string NextTempName(const std::string& dir) {
    static std::atomic<unsigned> counter{0};
    return dir + "/" + std::string(kTempPrefix) + std::to_string(::getpid()) + "." + std::to_string(counter++);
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

}  // namespace

bool IsTempName(std::string_view name) { return name.starts_with(kTempPrefix); }

void RemoveStaleTemps(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const pid_t self = ::getpid();
    while (dirent* e = ::readdir(d)) {
        pid_t pid = WriterOf(e->d_name);
        if (pid == 0 || pid == self) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;   // its writer still runs
        if (::unlinkat(::dirfd(d), e->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::path(dir) / e->d_name, ec);
        }
    }
    ::closedir(d);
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

int ReplaceFile(const std::string& path, const FillFn& fill, Flush flush) {
    const std::string dir = DirectoryOf(path);
    std::string tmp = TempBeside(path);
    int fd = -1;
    // A name can be taken only by a temporary left under this process id by an ended process.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
        tmp = NextTempName(dir);
    }
    if (fd < 0) return Errno();
    int e = fill(fd);
    if (e == 0 && flush == Flush::Now && ::fsync(fd) != 0) e = Errno();
    if (::close(fd) != 0 && e == 0) e = Errno();
    if (e == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) e = Errno();
    if (e != 0) {
        ::unlink(tmp.c_str());
        return e;
    }
    if (flush == Flush::Now) FlushDirectory(dir);
    return 0;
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
