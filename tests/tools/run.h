// Running a whole program of the build for a test: its arguments, the keys on its standard
// input, its output (both streams together), and how it ended, within a time limit.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace brv::test {

struct ProgramRun {
    std::vector<std::string> argv;                      // argv[0] is the program's host path
    std::string input;                                  // written to standard input, which then ends
    std::vector<std::pair<std::string, std::string>> env;   // set (or, with an empty value, unset)
    std::optional<uid_t> user;                          // run as this user and its group
    std::string directory;                              // the working directory ("" keeps the test's)
    int seconds = 60;                                   // then it is killed, and counts as hung
};

struct ProgramEnd {
    int code = -1;        // the exit code, when it exited
    int signal = 0;       // the signal that ended it, when one did
    bool hung = false;    // still running at the limit
    std::string output;   // standard output and standard error, in the order written
};

ProgramEnd RunProgram(const ProgramRun& run);

// How a run ended, for a test's message: "exit 2", "signal 6", "hung".
std::string Describe(const ProgramEnd& end);

}  // namespace brv::test
