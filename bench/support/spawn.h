// Starting a host program for a benchmark, the same way for every side of a comparison.
#pragma once
#include <string>
#include <vector>

namespace brv::bench {

struct RunOptions {
    std::string stdoutFile;              // "" : /dev/null
    std::vector<std::string> env;        // NAME=VALUE added to (or replacing in) this environment
    long* maxRssKb = nullptr;            // receives the largest resident size of the program and
                                         // of the children it waited for, in KB (0: not told);
                                         // the run goes through bench_peak_rss
};

// Runs `argv` (searched on PATH), standard input and error on /dev/null; answers its exit
// status, or -1 when it could not start or ended by a signal.
int Run(const std::vector<std::string>& argv, const RunOptions& options);
int Run(const std::vector<std::string>& argv, const std::string& stdoutFile = "");

}  // namespace brv::bench
