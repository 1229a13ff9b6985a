// Starting a host program for a benchmark, the same way for every side of a comparison.
#pragma once
#include <string>
#include <vector>

namespace brv::bench {

// Runs `argv` (searched on PATH) with standard output sent to `stdoutFile` ("" : /dev/null)
// and standard error to /dev/null; answers its exit status, or -1 when it could not start
// or ended by a signal.
int Run(const std::vector<std::string>& argv, const std::string& stdoutFile = "");

}  // namespace brv::bench
