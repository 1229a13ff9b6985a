// The command shell: one command line at a time, in the calling process.
//
// A command line is a command word and its arguments, separated by blanks; double quotes group
// blanks into one argument. Standard output may be redirected anywhere on the line with
// ">FILE" (replace), ">>FILE" (append) or ">nul" (discard). Built-in commands: cls, attrib,
// copy, del, md (mkdir), dir, type, cd (chdir), vol, exit, and a drive change ("C:"). Any
// other command word names a program, looked for as given, then in the current directory and
// along the machine's PATH (".EXE" is added to a name without extension); it runs as a child
// of this process with the current directory passed on, and the call waits for it.
//
// Errors are printed where the command's output goes, one line each: "SYS" and the
// four-digit message number, a colon, and the text of that message from the system message
// file.
#pragma once
#include <string>
#include <string_view>

namespace vyrsh {

// Runs one command line in this process's context (cls clears this console, cd and drive
// changes set this process's current directory, programs run as children and are waited for).
// Answers 0 on success, else the kernel error code or the program's exit code.
int RunCommandLine(std::string_view line);

// The interactive prompt: the current drive and directory and ">" ("C:\VYR>").
std::string Prompt();

// Whether the last command line was `exit`, and the code it gave (0 by default).
bool ExitRequested();
int ExitCode();

// Reads command lines from standard input, each after the prompt, until `exit` or the end of
// input; answers the exit code (the code `exit` gave, else the last command's result).
int RunInteractive();

}  // namespace vyrsh
