// Named locks of the machine: a lock by a short name that at most one process of the machine
// holds at a time, from the moment it takes it until it releases it or ends (however it ends:
// the host drops the lock with the process's last handle). A program that must not run twice
// on one machine takes its lock before it touches anything.
//
// Each lock is a lock on the whole of a file "locks/NAME.lock" of the machine directory, owned
// by the open file (not by the process and its threads), so that a second take in the same
// process is refused as one from another process is. The file is never followed through a
// symbolic link, and only a regular file is locked.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/kernel/errors.h"

namespace krn {

using HLock = std::int32_t;
inline constexpr HLock kNoLock = -1;

// The longest name; a name is 1 to this many letters, digits, '-' or '_'.
inline constexpr std::size_t kLockNameMax = 32;

// Whether `name` may name a lock.
bool IsLockName(std::string_view name);

// Takes lock `name` of the current machine without waiting. Answers Ok and the lock in `lock`;
// LockViolation when another holder has it; InvalidName for a name IsLockName refuses;
// AccessDenied when the lock's file is no regular file or cannot be opened; `lock` stays
// kNoLock on every failure. The lock is not handed to programs this process starts.
Rc TakeNamedLock(std::string_view name, HLock& lock);

// Gives a lock back; InvalidHandle for one not held.
Rc ReleaseNamedLock(HLock lock);

}  // namespace krn
