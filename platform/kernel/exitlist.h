// The exit list: routines that run exactly once however the process ends — return from main,
// ExitProcess from any thread, or SIGTERM / SIGHUP / SIGINT.
#pragma once
#include <cstdint>

#include "platform/kernel/errors.h"

namespace krn {

using ExitRoutine = void (*)(std::uint32_t reason);

namespace exitreason {
inline constexpr std::uint32_t Normal = 0;   // return from main or ExitProcess
inline constexpr std::uint32_t Signal = 2;   // ended by a signal
}  // namespace exitreason

// Prepares signal handling. Call at the start of main, before any thread is started, so that
// every later thread inherits the blocked signal mask. Also called by AddExitRoutine.
void InitExitList();

Rc AddExitRoutine(ExitRoutine routine);
Rc RemoveExitRoutine(ExitRoutine routine);

// Runs the exit list (once) and ends the process with `code`.
[[noreturn]] void ExitProcess(std::uint32_t code);

}  // namespace krn
