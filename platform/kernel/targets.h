// The checks of a name about to be made or replaced. Not for programs.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/kernel/errors.h"

namespace krn::internal {

struct Resolved;

// InvalidName when the name `leaf` has the name of one of the kernel's temporary files (see
// atomicfile.h): programs cannot create one, so that the clean-up never takes a file of theirs.
Rc RefuseTemporaryName(std::string_view leaf);

// An existing target `rt` that a move or placement with `flags` (move::Replace) would replace:
// AccessDenied without Replace, or for a directory or a read-only file; SharingViolation when
// it is open anywhere. `replacedSize` receives its size (0 when `rt` does not exist).
Rc CheckReplaceableTarget(const Resolved& rt, std::uint32_t flags, std::uint64_t& replacedSize);

}  // namespace krn::internal
