// The unpack utility's runs: for each source directory the walk hands over, BKXFER.EXE (copied
// to the boot drive at start-up) expands the directory's files into the target directory. Its
// output comes through a pipe; each progress line shows in the transfer dialog; an error line,
// a failed start or an end of the output without the end line is reported to the user, who
// may have the run tried again. A retry after files were written goes through a temporary
// directory beside the target, from which every file is then put into place — with the
// kernel's module replacement for a file in use.
#pragma once
#include <cstdint>
#include <functional>

#include "install/transfer/unpackline.h"
#include "platform/kernel/process.h"

// The last progress line read, its file name upper-cased; kept across runs.
extern char LastProgressLine[UnpackLineSize];

// The error code counted when the utility's output ends without its end line or an error
// line: the pipe was ended.
inline constexpr std::uint16_t OutputEndedCode = 109;

// The temporary directory of a retry: `target` with its last character replaced by "_".
// `out` holds 260 bytes.
void TemporaryDirectoryOf(const char* target, char* out);

// Unpacks the files matching `pattern` into `target` for group `group`, with error reports
// and retries. The outcome is in the group's `failed`: 0 when the directory was unpacked, else
// the last error code (the user answered No, and AbortInstall is set).
void RunUnpack(const char* pattern, const char* target, int group);

// Reads the running utility's output from `pipe` until its end line, an error line or the end
// of the data; shows progress for `target`. Answers whether a progress line was read. On an
// error (or an early end) the utility is ended, `failed` gets the code and it is reported.
bool ReadUnpackOutput(std::int32_t pipe, const char* target, int group);

// Starting the utility and leaving exclude each other, so that a utility started as the user
// leaves never outlives the program: either the leaving path finds the utility's id in
// ChildProcessId and ends it, or the transfer thread sees Leaving before it starts one.
//
// Unless Leaving is set, runs `start` (which starts the utility, sets `pid` and answers the
// kernel's code) and records the id in ChildProcessId. Answers false, starting nothing, when
// the user is leaving; else true, with the start's code in `rc`.
bool StartUnlessLeaving(const std::function<krn::Rc(krn::Pid& pid)>& start, krn::Rc& rc, krn::Pid& pid);
// Sets Leaving, waits for a start under way, and ends the utility it recorded (if any).
void LeaveAndEndUtility();
