// Temporary files for programs that write several files and put them in place together (the
// unpack utility): files with no name until they are put in place, or, where the kernel makes
// none, files under the kernel's own temporary names, hidden from searches and removed once
// their writer has ended.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/internal.h"
#include "platform/kernel/listings.h"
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

// Gives the unnamed file `fd` the name `name` in the directory open as `dirFd`; answers 0 or
// an errno value (EEXIST when the name is taken).
int LinkUnnamed(int fd, int dirFd, const std::string& name) {
    // Hosts that let the file's own opener link it by its descriptor need no /proc.
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return errno;
    char proc[48];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// The unnamed file of `h` (described by `info`) has its name now.
void NotePlaced(HFile h, HandleInfo info) {
    info.unnamed = false;
    RegisterHandle(h, info);
}

// Places the unnamed file of `h` under a name that is new in a directory spelt as stored: the
// directory opened as spelt, the name looked for exactly and in the directory's listing, and
// the file linked there. Answers false, having changed nothing, where any of that does not
// hold (a name taken in whatever case, a directory spelt otherwise): the caller then looks
// the target up.
bool PlaceAsSpelt(HFile h, HandleInfo info, const std::string& full, Rc& rc) {
    const std::string name(PathName(full));
    if (name.empty() || full[0] != info.drive || HasWildcards(name) || host::IsTempName(name)) return false;
    std::string hostDir, relDir;
    Fd dir(OpenParentAsSpelt(full, hostDir, relDir));
    struct stat st;
    if (dir.fd < 0 || ::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    ListedName other;
    if (FindListed(hostDir, name, other)) return false;
    DriveUsage::BeforeChange(info.drive);
    const int e = LinkUnnamed(h, dir.fd, name);
    if (e == EEXIST) return false;   // made meanwhile: replaced, or refused, as any target
    rc = FromErrno(e);
    if (e == 0) {
        DriveUsage::PlacedNew(info.drive, h);
        NotePlaced(h, info);
    }
    return true;
}

}  // namespace

Rc CreateUnnamed(std::string_view target, std::uint32_t attributes, HFile& h) {
    h = kNoFile;
    // Only the directory is looked up: the file gets its name when it is placed. (Whether the
    // name is taken, in whatever case, costs a read of a directory being filled.)
    // Placing links the file by its descriptor, through /proc where the host does not let its
    // opener do that directly: without /proc the file could not be placed at all.
    static const bool linkable = ::access("/proc/self/fd", F_OK) == 0;
    if (!linkable) return err::InvalidFunction;
    std::string full;
    if (Rc rc = FullPath(target, full)) return rc;
    if (PathName(full).empty()) return err::AccessDenied;
    // The directory as spelt first, with one call; looked up only where that fails.
    std::string hostDir, relDir;
    Fd dir(OpenParentAsSpelt(full, hostDir, relDir));
    if (dir.fd < 0) {
        ResolvedPath d;
        Rc rc = ResolvePath(PathDirectory(full), d);
        if (rc == err::FileNotFound) rc = err::PathNotFound;
        if (rc) return rc;
        struct stat st;
        if (!StatResolved(d, st) || !S_ISDIR(st.st_mode)) return err::PathNotFound;
        // The directory itself, opened from the drive's root like the parent of a file in it.
        ResolvedPath inside = d;
        inside.relDir = d.isRoot ? "" : d.relDir.empty() ? d.leaf : d.relDir + "/" + d.leaf;
        if (Rc rc = OpenParentBeneath(inside, dir.fd)) return rc;
    }
    const int fd = ::openat(dir.fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A host file system without unnamed files answers one of these.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return err::InvalidFunction;
        return FromErrno(errno);
    }
    // No share marks: nobody can open a file without a name.
    WriteAttributesFd(fd, (attributes & ~attr::Directory) | attr::Archive, false);
    HandleInfo info;
    info.kernelFile = true;
    info.drive = full[0];
    info.access = mode::WriteOnly;
    info.archiveSet = true;
    info.unnamed = true;
    RegisterHandle(fd, info);
    h = fd;
    return err::Ok;
}

Rc PlaceUnnamed(HFile h, std::string_view target, std::uint32_t flags) {
    CatchUpOnce caughtUp;
    HandleInfo info;
    if (!LookupHandle(h, info) || !info.unnamed) return err::InvalidHandle;
    std::string full;
    if (Rc rc = FullPath(target, full)) return rc;
    if (Rc rc = err::Ok; PlaceAsSpelt(h, info, full, rc)) return rc;
    ResolvedPath rt;
    if (Rc rc = ResolvePath(full, rt)) return rc;
    if (rt.isRoot) return err::AccessDenied;
    if (rt.drive != info.drive) return err::NotSameDevice;
    if (HasWildcards(PathName(rt.vyrPath))) return err::InvalidName;
    if (Rc rc = RefuseTemporaryName(rt)) return rc;
    std::uint64_t replacedSize = 0;
    if (Rc rc = CheckReplaceableTarget(rt, flags, replacedSize)) return rc;
    Fd dir;
    if (Rc rc = OpenParentBeneath(rt, dir.fd)) return rc;
    int e = rt.exists ? EEXIST : LinkUnnamed(h, dir.fd, rt.leaf);
    if (e == EEXIST && (flags & move::Replace)) {
        // Named beside the target first, then renamed over it: the target is the old file or
        // the new one at every moment. (A name that appeared since the lookup is replaced too,
        // as a rename over it would have.) The file replaced is counted out as it is then.
        Rc rc = DriveUsage::PlacedOver(info.drive, h, dir.fd, rt.leaf, [&] {
            std::string temp;
            int le = 0;
            for (int attempt = 0; attempt < 100; ++attempt) {
                temp = host::NewTempLeaf();
                if ((le = LinkUnnamed(h, dir.fd, temp)) != EEXIST) break;
            }
            if (le == 0 && ::renameat(dir.fd, temp.c_str(), dir.fd, rt.leaf.c_str()) != 0) {
                le = errno;
                ::unlinkat(dir.fd, temp.c_str(), 0);
            }
            return le;
        });
        if (rc) return rc;
        NotePlaced(h, info);
        return err::Ok;
    }
    if (e != 0) return FromErrno(e);
    DriveUsage::PlacedNew(info.drive, h);
    NotePlaced(h, info);
    return err::Ok;
}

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
    // The process's mark goes into a capped drive's record first: a writer killed with its
    // temporary open makes the next user count the drive, which removes the temporary. (The
    // next user's own look into the record counts the drive where a writer that left these
    // leftovers has ended, so their removal here is never missed by the count.)
    DriveUsage::BeforeChange(r.drive);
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
