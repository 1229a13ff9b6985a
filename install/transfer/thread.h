// The transfer thread: the file work of an install runs here, one pass per transfer-status
// dialog, so that the window thread stays free to paint and to show dialogs.
#pragma once
#include <cstdint>

// Counts the passes of an install; 0 when the thread starts.
extern std::uint16_t PassNumber;

// Body of the transfer thread, started once at start-up with a stack of 32,768 bytes and no
// argument. Creates the thread's message queue, then waits on TransferEvent for each pass and
// posts the pass-done message to TransferDialog when the pass is over. Never returns.
void TransferThread();

// The kernel's thread entry for TransferThread.
void TransferThreadEntry(void* argument);
