// Temporary files for programs that write several files and put them in place together (the
// unpack utility): files with no name until they are put in place, or, where the kernel makes
// none, files under the kernel's own temporary names, hidden from searches and removed once
// their writer has ended. The rule it keeps: each file is made and placed relative to the
// directory handle the resolver answered.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/attributes.h"
#include "platform/kernel/dirlistings.h"
#include "platform/kernel/usage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/targets.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/resolver.h"

namespace krn {

using namespace internal;


namespace {

// Whether this process makes its first temporary in the directory open as `dirFd` (as it is
// now: a directory made anew at the same path counts as another).
bool FirstTemporaryIn(int dirFd) {
    struct stat st;
    if (::fstat(dirFd, &st) != 0) return true;
    static std::mutex mutex;
    static std::set<std::pair<dev_t, ino_t>> cleaned;
    std::lock_guard lock(mutex);
    return cleaned.emplace(st.st_dev, st.st_ino).second;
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

}  // namespace

Rc CreateUnnamed(std::string_view target, std::uint32_t attributes, HFile& h) {
    h = kNoFile;
    // Placing links the file by its descriptor, through /proc where the host does not let its
    // opener do that directly: without /proc the file could not be placed at all.
    static const bool linkable = ::access("/proc/self/fd", F_OK) == 0;
    if (!linkable) return err::InvalidFunction;
    // Only the directory is resolved: the file gets its name when it is placed.
    Resolved r;
    if (Rc rc = Resolve(target, r, Want::Directory, Links::Refuse)) return rc;
    if (r.leaf.empty() || r.isRoot) return err::AccessDenied;
    const int fd = ::openat(r.dir.fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A host file system without unnamed files answers one of these.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return err::InvalidFunction;
        return FromErrno(errno);
    }
    // No share marks: nobody can open a file without a name. Default attributes need no write.
    const std::uint32_t a = (attributes & ~attr::Directory) | attr::Archive;
    if (a != attr::Archive) WriteAttributesFd(fd, a, false);
    HandleInfo info;
    info.kernelFile = true;
    info.drive = r.drive;
    info.access = mode::WriteOnly;
    info.archiveSet = true;
    info.unnamed = true;
    RegisterHandle(fd, info);
    h = fd;
    return err::Ok;
}

Rc PlaceUnnamed(HFile h, std::string_view target, std::uint32_t flags) {
    HandleInfo info;
    if (!LookupHandle(h, info) || !info.unnamed) return err::InvalidHandle;
    Resolved rt;
    if (Rc rc = Resolve(target, rt, Want::Object, Links::Refuse)) return rc;
    if (rt.isRoot) return err::AccessDenied;
    if (rt.drive != info.drive) return err::NotSameDevice;
    if (HasWildcards(PathName(rt.vyrPath))) return err::InvalidName;
    if (Rc rc = RefuseTemporaryName(rt.leaf)) return rc;
    std::uint64_t replacedSize = 0;
    if (Rc rc = CheckReplaceableTarget(rt, flags, replacedSize)) return rc;
    DriveUsage::BeforeChange(rt.drive);
    // Placed first, the answer handled: a name taken (found, or made meanwhile) is replaced
    // only with Replace.
    int e = rt.exists ? EEXIST : LinkUnnamed(h, rt.dir.fd, rt.leaf);
    if (e == EEXIST && (flags & move::Replace)) {
        // Named beside the target first, then renamed over it: the target is the old file or
        // the new one at every moment. (A name that appeared since the lookup is replaced too,
        // as a rename over it would have.) The file replaced is counted out as it is then.
        Rc rc = DriveUsage::PlacedOver(info.drive, h, rt.dir.fd, rt.leaf, [&] {
            std::string temp;
            int le = 0;
            for (int attempt = 0; attempt < 100; ++attempt) {
                temp = host::NewTempLeaf();
                if ((le = LinkUnnamed(h, rt.dir.fd, temp)) != EEXIST) break;
            }
            if (le == 0 && ::renameat(rt.dir.fd, temp.c_str(), rt.dir.fd, rt.leaf.c_str()) != 0) {
                le = errno;
                ::unlinkat(rt.dir.fd, temp.c_str(), 0);
            }
            return le;
        });
        if (rc) return rc;
    } else if (e != 0) {
        return FromErrno(e);
    } else {
        DriveUsage::PlacedNew(info.drive, h);
    }
    NoteNameAdded(rt.dir.fd, rt.leaf, DT_REG);
    info.unnamed = false;
    RegisterHandle(h, info);
    return err::Ok;
}

Rc CreateTemporary(std::string_view target, std::uint32_t attributes, HFile& h, std::string& path) {
    h = kNoFile;
    path.clear();
    Resolved r;
    if (Rc rc = Resolve(target, r, Want::Directory, Links::Refuse)) return rc;
    if (r.leaf.empty() || r.isRoot) return err::AccessDenied;
    // A fresh temporary name beside the target, once the leftovers of ended writers are gone.
    // A program that stages many files in one directory cleans it once: reading the whole
    // directory for every file would make a large directory cost the square of its size.
    // The process's mark goes into a capped drive's record first: a writer killed with its
    // temporary open makes the next user count the drive, which removes the temporary. (The
    // next user's own look into the record counts the drive where a writer that left these
    // leftovers has ended, so their removal here is never missed by the count.)
    DriveUsage::BeforeChange(r.drive);
    if (FirstTemporaryIn(r.dir.fd)) host::RemoveStaleTempsAt(r.dir.fd);
    std::string leaf;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        leaf = host::NewTempLeaf();
        fd = ::openat(r.dir.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return FromErrno(errno);
    // No share marks to test or take: the file is new under a name nobody knows yet, and a
    // write-only descriptor takes none.
    const std::uint32_t a = (attributes & ~attr::Directory) | attr::Archive;
    if (a != attr::Archive) WriteAttributesFd(fd, a, false);
    HandleInfo info;
    info.kernelFile = true;
    info.drive = r.drive;
    info.access = mode::WriteOnly;
    info.archiveSet = true;
    RegisterHandle(fd, info);
    h = fd;
    std::string dir(PathDirectory(r.vyrPath));
    path = dir + (dir.back() == '\\' ? "" : "\\") + leaf;
    return err::Ok;
}

}  // namespace krn
