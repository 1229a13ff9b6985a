// Comparisons of two ways of doing the same work, measured side by side in one run.
//
//   auto t = brv::bench::Interleave(9, [&] { Prepare(); }, [&] { return RunOurs(); },
//                                   [&] { Prepare(); }, [&] { return RunTheirs(); });
//   brv::bench::Verdict("unpack of 1,000 files vs tar -xzf", t.Ratio(), brv::bench::AtMost, 3.0);
//
// The two sides run in turn, run by run, so that both meet the same machine load; each side's
// figure is the median of its runs. A side answers false when its work failed. Verdicts are
// printed by the benchmark program's main after every benchmark has run, one line each, and
// a last line that gathers every ratio with its goal.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brv::bench {

struct Timings {
    std::vector<double> ours, theirs;   // seconds per run
    bool ok = true;                     // every run of both sides succeeded
    double Ours() const;                // medians
    double Theirs() const;
    double Ratio() const;               // ours / theirs
};

using Step = std::function<void()>;
using Work = std::function<bool()>;

// Runs `prepareOurs` (untimed) and `ours` (timed), then the same for theirs, Runs(runs) times.
Timings Interleave(int runs, const Step& prepareOurs, const Work& ours, const Step& prepareTheirs, const Work& theirs);

double Median(std::vector<double> v);

enum GoalKind { AtMost, AtLeast };

// Records the outcome of one comparison: `ratio` against `goal`. `failed` marks a comparison
// whose runs or output check failed; it counts as a missed goal whatever its ratio.
void Verdict(std::string_view what, double ratio, GoalKind kind, double goal, bool failed = false);
// A failed comparison without a ratio (its set-up or output check went wrong).
void Failure(std::string_view what, std::string_view why);

// The number of runs of a comparison: `normal`, or the count given with --runs=N on the
// benchmark program's command line (for a quicker or a steadier run).
int Runs(int normal);
void SetRuns(int runs);   // 0: each comparison's own number

// The lines the program's main prints at the end; the last one gathers all ratios and goals.
std::vector<std::string> VerdictLines();

}  // namespace brv::bench
