// Error reporting with retry: the transfer thread sends the report-error message to the
// transfer dialog and waits; the window thread builds the text, shows the error dialog
// (dialog 103) with Yes and No, and the answer decides whether the failed step is tried again.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/window/gx.h"

inline constexpr int ErrorTextSize = 1024;

// The user answered Yes in the error dialog; the unpack step tests and clears it.
extern std::atomic<std::uint32_t> RetryRequested;
// The message shown in the error dialog.
extern char ErrorText[ErrorTextSize];

// The error text of a report: `text`, the group's name (its label without the blanks and the
// size), then ":", CR LF and system message `code` from QMS001.MSG, or ".", CR LF when `code`
// is 0. Written into `out` of `size` bytes.
void BuildErrorText(char* out, int size, const char* text, int group, std::uint16_t code);

// Window thread: builds ErrorText, sounds the error alarm, runs dialog 103 owned by
// TransferDialog and stores its result in ErrorAnswer (1 Yes, 0 No).
void ReportGroupError(const char* text, int group, std::uint16_t code);

// Transfer thread: reports an error through the transfer dialog and waits for the answer.
// When the send returns, ErrorAnswer holds it (RetryRequested is 1 on Yes, AbortInstall on No).
void SendGroupError(const char* text, int group, std::uint16_t code);

// Dialog procedure of dialog 103.
gx::Reply REPORTERRORWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2);
