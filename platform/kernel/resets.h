// Resets of per-process state, run when the process opens a machine. Not for programs.
//
// Each piece of per-process state (current directories, listings, root handles, checked
// usage records) registers its own reset here, so that the machine, which lies below them
// all, can make them start afresh without knowing them.
#pragma once

namespace krn::internal {

// Adds `reset` to those ResetProcessState runs (in the order added). Called at start-up.
void AddProcessReset(void (*reset)());

// Runs every reset added: the process's state as at its start, handles kept.
void ResetProcessState();

}  // namespace krn::internal
