/*
 * Times two pieces of work in turn, reduces each side to its median, and keeps the outcomes of
 * comparisons until they are asked for. Interleave fills a Timings; a caller hands a figure drawn
 * from it to Verdict, or calls Failure when there is none. Both append to one list under a mutex,
 * which VerdictLines formats in the order of recording. SetRuns must come before the comparisons
 * it is to affect, since Interleave reads the count as it starts.
 */
#include "bench/support/sidebyside.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace brv::bench {

namespace {
struct Entry {
    std::string what;
    double ratio = 0;
    GoalKind kind = AtMost;
    double goal = 0;
    bool failed = false;
    // Filled in by Failure; a text here makes the entry print as failed, without its ratio.
    std::string why;
};
std::mutex g_mutex;
int g_runs = 0;
std::vector<Entry> g_entries;

// Clears `ok` on a failed run and never sets it, so one bad run marks the whole comparison.
double Elapsed(const Work& w, bool& ok) {
    auto t0 = std::chrono::steady_clock::now();
    bool good = w();
    auto t1 = std::chrono::steady_clock::now();
    if (!good) ok = false;
    return std::chrono::duration<double>(t1 - t0).count();
}

std::string Format(const Entry& e) {
    char buf[512];
    if (!e.why.empty()) {
        std::snprintf(buf, sizeof buf, "%s: FAILED (%s)", e.what.c_str(), e.why.c_str());
        return buf;
    }
    bool met = !e.failed && (e.kind == AtMost ? e.ratio <= e.goal : e.ratio >= e.goal);
    std::snprintf(buf, sizeof buf, "%s: %.2f (goal %s %.2f)%s", e.what.c_str(), e.ratio, e.kind == AtMost ? "<=" : ">=",
                  e.goal, e.failed ? " FAILED: a run or the output check went wrong" : met ? "" : " MISSED");
    return buf;
}
}  // namespace

int Runs(int normal) { return g_runs > 0 ? g_runs : normal; }
void SetRuns(int runs) { g_runs = runs; }

// Sorts its own copy, so the caller's runs stay in order. An even count takes the mean of the
// middle two: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Timings::Ours() const { return Median(ours); }
double Timings::Theirs() const { return Median(theirs); }
double Timings::Ratio() const {
    double t = Theirs();
    // With no runs the median is 0, and the ratio is then 0 instead of a division by zero.
    return t > 0 ? Ours() / t : 0;
}

Timings Interleave(int runs, const Step& prepareOurs, const Work& ours, const Step& prepareTheirs, const Work& theirs) {
    Timings t;
    runs = Runs(runs);
    for (int i = 0; i < runs; ++i) {
        if (prepareOurs) prepareOurs();
        t.ours.push_back(Elapsed(ours, t.ok));
        if (prepareTheirs) prepareTheirs();
        t.theirs.push_back(Elapsed(theirs, t.ok));
    }
    return t;
}

void Verdict(std::string_view what, double ratio, GoalKind kind, double goal, bool failed) {
    std::lock_guard lock(g_mutex);
    g_entries.push_back(Entry{std::string(what), ratio, kind, goal, failed, {}});
}

void Failure(std::string_view what, std::string_view why) {
    std::lock_guard lock(g_mutex);
    g_entries.push_back(Entry{std::string(what), 0, AtMost, 0, true, std::string(why)});
}

std::vector<std::string> VerdictLines() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> lines;
    std::string all;
    int missed = 0;
    for (const auto& e : g_entries) {
        lines.push_back(Format(e));
        // The same test as in Format; change both together, or the count of misses would
        // contradict the lines before it.
        bool met = e.why.empty() && !e.failed && (e.kind == AtMost ? e.ratio <= e.goal : e.ratio >= e.goal);
        if (!met) ++missed;
        char part[128];
        if (e.why.empty())
            std::snprintf(part, sizeof part, "%.2f (%s %.2f)", e.ratio, e.kind == AtMost ? "<=" : ">=", e.goal);
        else
            std::snprintf(part, sizeof part, "failed");
        if (!all.empty()) all += ", ";
        all += part;
    }
    char head[64];
    if (g_entries.empty()) std::snprintf(head, sizeof head, "verdict: no comparison ran");
    else if (missed) std::snprintf(head, sizeof head, "verdict: %d of %zu goals missed; ratios", missed, g_entries.size());
    else std::snprintf(head, sizeof head, "verdict: all %zu goals met; ratios", g_entries.size());
    lines.push_back(std::string(head) + (all.empty() ? "" : ": " + all));
    return lines;
}

}  // namespace brv::bench
