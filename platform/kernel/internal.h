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
#include "platform/kernel/hostfd.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/contained.h"
#include "platform/kernel/identity.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/usage.h"

namespace krn::internal {


// Forgets per-process state (handles are kept): current drive and directories, caches.
// The current directory starts from VYR_CWD ("C:\DIR") when set, else the boot drive's root.
void ResetProcessState();

// Attributes kept in user.DOSATTRIB; `st` tells a directory from a file.
std::uint32_t ReadAttributesFd(int fd, const struct stat& st);
// The same for the entry `name` of the directory open as `dirFd` (any kind of handle; ""
// for the directory itself), not following a link there: for an object no open reaches (a
// file its owner may not read), reached through the handle all the same.
std::uint32_t ReadAttributesAt(int dirFd, const char* name, const struct stat& st);
bool WriteAttributesAt(int dirFd, const char* name, std::uint32_t attributes, const struct stat& st);
// `mayBeDirectory` false: the caller knows `fd` is a file, which spares asking the host.
bool WriteAttributesFd(int fd, std::uint32_t attributes, bool mayBeDirectory = true);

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


// Forgets the process's path caches (listings, the drives' root handles).
void InvalidatePathCache();

// InvalidName when the name `leaf` has the name of one of the kernel's temporary
// files (see atomicfile.h): programs cannot create one, so that the clean-up never takes a file
// of theirs.
Rc RefuseTemporaryName(std::string_view leaf);

struct Resolved;
// An existing target `rt` that a move or placement with `flags` (move::Replace) would replace:
// AccessDenied without Replace, or for a directory or a read-only file; SharingViolation when
// it is open anywhere. `replacedSize` receives its size (0 when `rt` does not exist).
Rc CheckReplaceableTarget(const Resolved& rt, std::uint32_t flags, std::uint64_t& replacedSize);

// Opens the directory that holds `r`'s object (O_PATH), walking from the drive's root down
// without following any symbolic link and without leaving the drive, so that an operation
// made relative to it cannot be turned out of the drive by a host directory replaced with a
// link after `r` was resolved. Answers AccessDenied when the tree no longer matches `r` in a
// way that would lead out (a link where a directory was), PathNotFound when a directory is
// gone. The caller closes `dirFd`. For a change in that directory: a drive with a size cap
// is checked for host changes first.
Rc OpenParentBeneath(const ResolvedPath& r, int& dirFd);
// The same for reading only, which a drive's usage does not concern.
Rc OpenParentToRead(const ResolvedPath& r, int& dirFd);
}  // namespace krn::internal
