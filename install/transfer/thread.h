// The transfer thread: the file work of an install runs here, one pass per transfer-status
// dialog (dialog 102), so that the window thread stays free to paint and to show dialogs.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/window/gx.h"

// Counts the passes of an install; 0 when the thread starts. Only the transfer thread writes
// it; it is atomic so that tests and the window thread may read it.
extern std::atomic<std::uint16_t> PassNumber;

// Set by the install command before its first dialog: the next pass is pass 1 of a new
// install, whatever an earlier install that stopped early left in PassNumber.
extern std::atomic<std::uint32_t> NewInstall;

// The steps of a pass, called in the transfer thread; tests may replace them.
struct PassSteps {
    void (*walk)();            // the source walk (when TransferFiles is set)
    void (*copyReadMe)();      // after pass 1's walk
    void (*updateConfiguration)();   // the last pass: CONFIG.SYS
    void (*placeModuleFiles)();      // the last pass: book catalogue and modules
    void (*createDesktopObjects)();  // the last pass: desktop objects
};
extern PassSteps TransferSteps;

// Runs one pass with PassNumber already counted: walk, read-me on pass 1, the last pass's
// steps with their two phases in the dialog; then posts the pass-done message.
void RunPass();

// Body of the transfer thread, started once at start-up with a stack of 32,768 bytes and no
// argument. Creates the thread's message queue, then waits on TransferEvent for each pass and
// runs it. Never returns.
void TransferThread();

// The kernel's thread entry for TransferThread.
void TransferThreadEntry(void* argument);

// Dialog procedure of dialog 102, the transfer-status dialog: it wakes the transfer thread
// when it opens, closes on the pass-done message and runs the error dialog on the report-error
// message; commands (Enter, Esc, a system close) do nothing.
gx::Reply TRANSFILESWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2);
