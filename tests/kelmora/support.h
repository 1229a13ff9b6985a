// Helpers for the kelmora tests: keys on standard input, the run-wide state back at its start
// values, console output captured.
#pragma once
#include <string>
#include <vector>

namespace kelmtest {

// Feeds `keys` as standard input for its lifetime; input ends after them.
class KeyFeed {
public:
    explicit KeyFeed(const std::string& keys);
    ~KeyFeed();
    KeyFeed(const KeyFeed&) = delete;
    KeyFeed& operator=(const KeyFeed&) = delete;

private:
    int saved_ = -1;
};

// Run-wide state and menu statuses as at program start; closes an open log.
void ResetRun();

// Console output: starts and ends capturing standard output.
void StartCapture();
std::string EndCapture();

// The text of each "[KELMORA]  " line of `output` (other lines are kept whole).
std::vector<std::string> Lines(const std::string& output);

// Whether `lines` holds `expected` as consecutive lines.
bool HasSequence(const std::vector<std::string>& lines, const std::vector<std::string>& expected);

}  // namespace kelmtest
