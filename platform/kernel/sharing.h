// Share modes across processes. Not for programs.
#pragma once
#include <cstdint>

#include "platform/kernel/errors.h"

namespace krn::internal {

// Takes the locks of an open with `access` and `share` on `fd`, or answers SharingViolation
// when another open conflicts.
Rc AcquireShare(int fd, std::uint32_t access, std::uint32_t share);
// Answers SharingViolation when any open of the file exists anywhere (fd: any descriptor of it).
Rc CheckNotOpen(int fd);
// Answers SharingViolation when someone denies writing the file.
Rc CheckWritable(int fd);

}  // namespace krn::internal
