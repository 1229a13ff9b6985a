// Kernel internals shared by its source files; not for programs.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"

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
bool WriteAttributesFd(int fd, std::uint32_t attributes);

// What the kernel knows of an open handle.
struct HandleInfo {
    bool kernelFile = false;   // opened by Open (sharing locks, cap accounting)
    char drive = 0;
    std::uint32_t access = 0;  // mode:: access bits
    bool isVolume = false;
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

// Size caps: bytes used on a drive's host directory (cached, refreshed when stale).
std::uint64_t DriveBytesUsed(char drive, const std::string& hostRoot);
void DriveUsageChanged(char drive, std::int64_t delta);
// Free bytes a drive offers now: cap − used (or the medium size − used), at most the host's.
Rc DriveFreeBytes(char drive, std::uint64_t& freeBytes);
// Answers DiskFull when growing a file on `drive` by `growth` bytes would pass its cap.
Rc CheckRoom(char drive, std::uint64_t growth);

void InvalidatePathCache();

// InvalidName when the last component of `r` has the name of one of the kernel's temporary
// files (see atomicfile.h): programs cannot create one, so that the clean-up never takes a file
// of theirs.
Rc RefuseTemporaryName(const ResolvedPath& r);

}  // namespace krn::internal
