// The kernel's temporary files: named for their writer, hidden from searches, removed once
// their writer has ended.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/internal.h"
#include "platform/kernel/paths.h"

namespace krn {

using namespace internal;

namespace {

constexpr std::string_view kTempPrefix = ".~vyr";

// Reads a decimal number without sign, blanks or leading zeros ("0" alone is one) from the
// front of `s`; answers the digits read, 0 when there is no such number.
std::size_t Number(std::string_view s, unsigned long long& value) {
    std::size_t n = 0;
    value = 0;
    while (n < s.size() && n < 10 && s[n] >= '0' && s[n] <= '9') value = value * 10 + static_cast<unsigned>(s[n++] - '0');
    if (n == 0 || (n > 1 && s[0] == '0') || (n < s.size() && s[n] >= '0' && s[n] <= '9')) return 0;
    return n;
}

// The writer's process id of a temporary name, 0 for any other name.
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

}  // namespace

namespace internal {

bool IsTemporaryName(std::string_view name) { return WriterOf(name) != 0; }

std::string NewTemporaryName() {
    static std::atomic<unsigned> counter{0};
    return std::string(kTempPrefix) + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

void RemoveStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        pid_t pid = WriterOf(e->d_name);
        if (pid == 0 || pid == ::getpid()) continue;
        // A regular file only, never a link or a directory of that name.
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

Rc RefuseTemporaryName(const ResolvedPath& r) {
    return IsTemporaryName(PathName(r.vyrPath)) ? err::InvalidName : err::Ok;
}

}  // namespace internal

Rc CreateTemporary(std::string_view target, std::uint32_t attributes, HFile& h, std::string& path) {
    h = kNoFile;
    path.clear();
    ResolvedPath r;
    if (Rc rc = ResolvePath(target, r)) return rc;
    if (r.isRoot) return err::AccessDenied;
    const std::string hostDir = r.hostPath.substr(0, r.hostPath.rfind('/'));
    RemoveStaleTemporaries(hostDir);
    const std::string name = NewTemporaryName();
    const int fd = ::open((hostDir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return FromErrno(errno);
    if (Rc rc = AcquireShare(fd, mode::WriteOnly, mode::DenyReadWrite)) {
        ::close(fd);
        ::unlinkat(AT_FDCWD, (hostDir + "/" + name).c_str(), 0);
        return rc;
    }
    WriteAttributesFd(fd, (attributes & ~attr::Directory) | attr::Archive);
    HandleInfo info;
    info.kernelFile = true;
    info.drive = r.drive;
    info.access = mode::WriteOnly;
    RegisterHandle(fd, info);
    h = fd;
    std::string dir(PathDirectory(r.vyrPath));
    path = dir + (dir.back() == '\\' ? "" : "\\") + name;
    return err::Ok;
}

}  // namespace krn
