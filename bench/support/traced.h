// What a program asks of the host, read off `strace` (a development package; see dev.sh):
// how many system calls a run makes, and which files and directories it flushes to disk, so
// that the other side of a comparison can flush the same ones.
#pragma once
#include <string>
#include <vector>

#include "bench/support/spawn.h"

namespace brv::bench {

struct CallCount {
    bool ok = false;           // the program ran under strace and ended with status 0
    long long calls = 0;       // system calls of the program and every process it started
};

// Runs `argv` under `strace -f -c` and answers the total of its system calls.
CallCount CountCalls(const std::vector<std::string>& argv, const RunOptions& options = {});

struct Flushes {
    bool ok = false;                  // the program ran under strace and ended with status 0
    int calls = 0;                    // flushes made (fsync, fdatasync, sync_file_range)
    std::vector<std::string> paths;   // the host paths flushed below `under`, distinct, sorted:
                                      // a file by the name it had in the end (a temporary
                                      // renamed or linked into place counts as its target)
    int unplaced = 0;                 // flushed files below `under` that ended under no name
};

// Runs `argv` under strace and answers what it flushed below the host directory `under`.
Flushes FlushedPaths(const std::vector<std::string>& argv, const std::string& under, const RunOptions& options = {});

}  // namespace brv::bench
