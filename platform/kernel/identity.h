// The process's identity as the kernel's per-process state knows it. Not for programs.
#pragma once
#include <sys/types.h>

namespace krn::internal {

// The process's id, asked of the host once (a forked child asks again): per-process state
// (handles, listings, root handles) compares it with its owner's, so that a forked child never
// uses its parent's.
pid_t ThisProcess();

}  // namespace krn::internal
