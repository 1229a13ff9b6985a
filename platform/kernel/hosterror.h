// Host errors as kernel codes. Not for programs.
#pragma once
#include "platform/kernel/errors.h"

namespace krn::internal {

// Host errno to a kernel code.
Rc FromErrno(int e);

}  // namespace krn::internal
