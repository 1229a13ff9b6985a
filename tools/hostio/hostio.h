// What every host tool (vyr, pack, mkkit, helpc, msgc) needs at its edges: reading a whole
// input file with a reason a person understands when it cannot be read, and a main body that
// no exception leaves. A tool never aborts: a path that is a directory, missing, unreadable
// or a device gets its message and exit code 1.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace hostio {

// Reads the whole host file `path` into `data`. Answers false with `error` set to
// "PATH: what is wrong" (a directory, not a regular file, missing, no permission, too large, a
// read error); a FIFO or device is refused without being waited on. Reads at most `limit`
// bytes: a larger file is refused rather than read.
bool ReadFile(const std::string& path, std::string& data, std::string& error,
              std::uint64_t limit = std::uint64_t{1} << 32);

// Runs `body` (the tool's work, answering its exit code). An exception that leaves it (out
// of memory, a library's own) is reported on standard error as "TOOL: WHAT" and gives exit
// code 1, never an abort.
int Main(const char* tool, const std::function<int()>& body);

}  // namespace hostio
