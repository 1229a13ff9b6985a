// Directories opened beneath a drive's root without following any link: the walk that keeps
// every kernel operation on its drive. Not for programs.
#pragma once
#include <string>

namespace krn::internal {

// The O_PATH handle of the drive directory `hostRoot`, opened once a process (`fresh` opens
// it again: the directory may have been replaced since). -1 when it does not open. The
// handle stays the kernel's: the caller never closes it.
int RootHandle(const std::string& hostRoot, bool fresh = false);

// Opens (O_PATH) the directory `rel` below the directory open as `root` ("a/b", "" for the
// root itself): one openat2 with RESOLVE_BENEATH and no links where the host has it, one
// component at a time without following a link otherwise. -1 with errno: ELOOP for a link on
// the way, EXDEV for a way out, ENOENT or ENOTDIR for a directory missing.
int OpenBeneath(int root, const std::string& rel);

// Makes OpenBeneath walk one component at a time, as on a host without openat2 (`false`:
// use openat2 again where the host has it). For tests.
void UseComponentWalk(bool walk);

// Forgets the drives' root handles.
void ForgetRootHandles();

}  // namespace krn::internal
