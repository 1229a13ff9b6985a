// Splitting a command line into its command word, arguments and output redirection.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"

namespace vyrsh {

enum class Redirect { None, Discard, Replace, Append };

struct CommandLine {
    std::string verb;                // the command word, quotes removed ("" for an empty line)
    std::vector<std::string> args;   // the arguments, quotes removed
    std::string argText;             // the arguments as typed, joined by single blanks, for programs
    Redirect redirect = Redirect::None;
    std::string target;              // the redirection's file (Replace, Append)
};

// Parses `line` (which ends at its first NUL). A ">" or ">>" outside quotes starts a
// redirection; its file name follows, with or without blanks between; the last redirection
// wins. "nul" (any case, with or without a colon) discards. Answers InvalidParameter for a
// redirection without a file name and for the pipe and input redirection, which the shell
// does not offer ("|" and "<" outside quotes).
krn::Rc ParseCommandLine(std::string_view line, CommandLine& out);

// Whether `word` names a built-in command (any case).
bool IsBuiltin(std::string_view word);

}  // namespace vyrsh
