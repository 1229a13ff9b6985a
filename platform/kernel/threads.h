// Threads and event semaphores.
#pragma once
#include <cstdint>

#include "platform/kernel/errors.h"

namespace krn {

using Tid = std::uint64_t;
using ThreadFunction = void (*)(void* argument);

// Starts a thread with the given stack size (0 for the default).
Rc CreateThread(ThreadFunction fn, void* argument, std::uint32_t stackSize, Tid& tid);
Rc WaitThread(Tid tid);   // joins a thread made by CreateThread
Tid CurrentThread();

using HEv = std::int32_t;
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

Rc CreateEventSem(HEv& sem, bool posted = false);
Rc CloseEventSem(HEv sem);
// Posts: releases every waiter; AlreadyPosted when it was posted already (the count still grows).
Rc PostEventSem(HEv sem);
// Waits until posted, or `timeoutMs` passes (Timeout, 640). kWaitForever waits without a limit.
Rc WaitEventSem(HEv sem, std::uint32_t timeoutMs);
// Resets and answers the number of posts since the last reset; AlreadyReset when it was reset.
Rc ResetEventSem(HEv sem, std::uint32_t& postCount);
// Answers the number of posts since the last reset and the number of threads waiting on the
// semaphore now.
Rc QueryEventSem(HEv sem, std::uint32_t& postCount, std::uint32_t& waiting);

void SleepMs(std::uint32_t ms);

}  // namespace krn
