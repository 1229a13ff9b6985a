// Temporary files for programs that write several files and put them in place together (the
// unpack utility): the kernel's own temporary names, hidden from searches and removed once
// their writer has ended.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/internal.h"
#include "platform/kernel/paths.h"

namespace krn {

using namespace internal;

namespace internal {

Rc RefuseTemporaryName(const ResolvedPath& r) {
    return host::IsTempName(PathName(r.vyrPath)) ? err::InvalidName : err::Ok;
}

}  // namespace internal

namespace {

// Whether this process makes its first temporary in the host directory `dir` (as it is now:
// a directory made anew at the same path counts as another).
bool FirstTemporaryIn(const std::string& dir, const ResolvedPath& r) {
    struct stat st;
    if (r.dirStatusKnown) st = r.dirStatus;
    else if (::stat(dir.c_str(), &st) != 0) return true;
    static std::mutex mutex;
    static std::set<std::tuple<std::string, dev_t, ino_t>> cleaned;
    std::lock_guard lock(mutex);
    return cleaned.emplace(dir, st.st_dev, st.st_ino).second;
}

}  // namespace

Rc CreateTemporary(std::string_view target, std::uint32_t attributes, HFile& h, std::string& path) {
    h = kNoFile;
    path.clear();
    ResolvedPath r;
    if (Rc rc = ResolvePath(target, r)) return rc;
    if (r.isRoot) return err::AccessDenied;
    // A fresh temporary name beside the target, once the leftovers of ended writers are gone.
    // A program that stages many files in one directory cleans it once: reading the whole
    // directory for every file would make a large directory cost the square of its size.
    const std::string hostDir = r.hostPath.substr(0, r.hostPath.rfind('/'));
    if (FirstTemporaryIn(hostDir, r)) host::RemoveStaleTemps(hostDir);
    const std::string hostTemp = host::NewTempName(hostDir);
    const int fd = ::open(hostTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return FromErrno(errno);
    // No share marks to test or take: the file is new under a name nobody knows yet, and a
    // write-only descriptor takes none.
    WriteAttributesFd(fd, (attributes & ~attr::Directory) | attr::Archive, false);
    HandleInfo info;
    info.kernelFile = true;
    info.drive = r.drive;
    info.access = mode::WriteOnly;
    info.archiveSet = true;
    RegisterHandle(fd, info);
    h = fd;
    std::string dir(PathDirectory(r.vyrPath));
    path = dir + (dir.back() == '\\' ? "" : "\\") + hostTemp.substr(hostTemp.rfind('/') + 1);
    return err::Ok;
}

}  // namespace krn
