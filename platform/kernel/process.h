// Processes and pipes. Programs are started by their VYR path; the host executable at that
// path runs with argv[0] set to the VYR program name and VYR_MACHINE inherited.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace krn {

using Pid = std::int32_t;

// Creates an anonymous pipe. `size` is a hint (0 for the default).
Rc CreatePipe(HFile& readEnd, HFile& writeEnd, std::uint32_t size);

struct StartOptions {
    HFile stdIn = kNoFile;    // kNoFile: the caller's own handle is inherited
    HFile stdOut = kNoFile;
    HFile stdErr = kNoFile;
    std::string currentDir;   // VYR path; "" keeps the caller's
};

// Starts `program` (a VYR path such as "C:\BKXFER.EXE"; ".EXE" is added when the name has no
// extension) asynchronously with `argText`, split into arguments at blanks (double quotes
// group). The child's standard handles are wired through the spawn itself; the caller's own
// handles are never changed. Answers FileNotFound, PathNotFound, BadExeFormat, ...
Rc StartProgram(std::string_view program, std::string_view argText, const StartOptions& options, Pid& pid);

// Starts a program from an argument block: program name, NUL, argument text, NUL, NUL.
Rc StartProgramBlock(std::string_view program, const char* argBlock, std::size_t blockSize,
                     const StartOptions& options, Pid& pid);

struct ChildResult {
    std::uint32_t exitCode = 0;   // exit code, or 128 + signal when ended by a signal
    bool signalled = false;
};
// Waits for a child to end (`wait` false: answers ChildNotComplete when it still runs).
Rc WaitChild(Pid pid, ChildResult& result, bool wait = true);
// Ends one process (not its descendants).
Rc KillProcess(Pid pid);

// Splits an argument text the way StartProgram does.
std::vector<std::string> SplitArguments(std::string_view argText);

// Finds the program a command word names, as the command shell does: a path (one with "\\",
// "/" or ":") is taken as given; a bare name is looked for in the current directory, then in
// each directory of the machine's PATH, in order. ".EXE" is added to a name without extension.
// `full` gets the program's full VYR path as stored on disk. Answers FileNotFound.
Rc FindProgram(std::string_view name, std::string& full);

// The host executable path of a VYR program path (resolved on the machine), for tools.
Rc ProgramHostPath(std::string_view program, std::string& hostPath);

}  // namespace krn
