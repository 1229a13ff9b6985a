// Kernel internals shared by its source files; not for programs.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/usage.h"

namespace krn::internal {

// Host errno to a kernel code.
Rc FromErrno(int e);

// Forgets per-process state (handles are kept): current drive and directories, caches.
// The current directory starts from VYR_CWD ("C:\DIR") when set, else the boot drive's root.
void ResetProcessState();

// Attributes kept in user.DOSATTRIB; `st` tells a directory from a file.
std::uint32_t ReadAttributes(const std::string& hostPath, const struct stat& st);
std::uint32_t ReadAttributesFd(int fd, const struct stat& st);
bool WriteAttributes(const std::string& hostPath, std::uint32_t attributes);
// `mayBeDirectory` false: the caller knows `fd` is a file, which spares asking the host.
bool WriteAttributesFd(int fd, std::uint32_t attributes, bool mayBeDirectory = true);

// A host descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// What the kernel knows of an open handle.
struct HandleInfo {
    bool kernelFile = false;   // opened by Open (sharing locks, cap accounting)
    char drive = 0;
    std::uint32_t access = 0;  // mode:: access bits
    bool isVolume = false;
    bool archiveSet = false;   // made or replaced with the archive bit: a write need not set it
    bool unnamed = false;      // a file with no name yet (CreateUnnamed), until PlaceUnnamed
};
void RegisterHandle(int fd, const HandleInfo& info);
void ForgetHandle(int fd);
bool LookupHandle(int fd, HandleInfo& info);

// Sharing: takes the locks of an open with `access` and `share` on `fd`, or answers
// SharingViolation when another open conflicts.
Rc AcquireShare(int fd, std::uint32_t access, std::uint32_t share);
// Answers SharingViolation when any open of the file exists anywhere (fd: any descriptor of it).
Rc CheckNotOpen(int fd);
// Answers SharingViolation when someone denies writing the file.
Rc CheckWritable(int fd);

// Size caps: see DriveUsage (usage.h).

// The process's id, asked of the host once (a forked child asks again).
pid_t ThisProcess();

// Forgets the process's path caches (listings, the drives' root handles).
void InvalidatePathCache();

// InvalidName when the last component of `r` has the name of one of the kernel's temporary
// files (see atomicfile.h): programs cannot create one, so that the clean-up never takes a file
// of theirs.
Rc RefuseTemporaryName(const ResolvedPath& r);

// An existing target `rt` that a move or placement with `flags` (move::Replace) would replace:
// AccessDenied without Replace, or for a directory or a read-only file; SharingViolation when
// it is open anywhere. `replacedSize` receives its size (0 when `rt` does not exist).
Rc CheckReplaceableTarget(const ResolvedPath& rt, std::uint32_t flags, std::uint64_t& replacedSize);

// Opens the directory that holds `r`'s object (O_PATH), walking from the drive's root down
// without following any symbolic link and without leaving the drive, so that an operation
// made relative to it cannot be turned out of the drive by a host directory replaced with a
// link after `r` was resolved. Answers AccessDenied when the tree no longer matches `r` in a
// way that would lead out (a link where a directory was), PathNotFound when a directory is
// gone. The caller closes `dirFd`. For a change in that directory: a drive with a size cap
// is checked for host changes first.
Rc OpenParentBeneath(const ResolvedPath& r, int& dirFd);
// Opens (O_PATH) the directory that holds the object of the full VYR path `full` exactly as
// spelt, from the drive's root with no link on the way: where it opens, that is the directory
// a lookup of the same path finds, which tries the exact name of every component first.
// `hostDir` receives its host path and `relDir` its path below the drive's root. -1 when it
// does not open (another spelling, a link, nothing there, a drive not ready); the caller then
// looks the path up.
int OpenParentAsSpelt(const std::string& full, std::string& hostDir, std::string& relDir);
// The same for reading only, which a drive's usage does not concern.
Rc OpenParentToRead(const ResolvedPath& r, int& dirFd);
// Forgets the drives' root handles.
void ForgetRootHandles();
// Makes OpenParentBeneath walk one component at a time, as on a host without openat2
// (`false`: use openat2 again where the host has it). For tests.
void UseComponentWalk(bool walk);

}  // namespace krn::internal
