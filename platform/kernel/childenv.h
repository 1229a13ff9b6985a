// What the programs this process starts find in their environment besides the caller's own:
// variables set or left out for every started program, and values meant for the next started
// program alone (a window system playing a scenario names so the scenario of the program its
// next step starts). Any thread may set them while another starts a program.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace krn {

// Every program started from now on gets `value` as the variable `name`, or (std::nullopt)
// does not get the variable at all, whatever the caller's own environment holds.
void SetChildVariable(std::string_view name, std::optional<std::string> value);

// Only the next program started gets `value` as `name` (over SetChildVariable); a start that
// fails leaves it for the one after. Answers false, and sets nothing, while values set so
// earlier have not gone to a program yet.
bool SetNextChildVariable(std::string_view name, std::string value);
// Whether values set by SetNextChildVariable wait for a program still.
bool NextChildVariablesPending();

// The changes a started program's environment gets, in the order they apply.
struct ChildVariables {
    std::vector<std::pair<std::string, std::optional<std::string>>> always;
    std::vector<std::pair<std::string, std::string>> next;
};
// `parent` (NAME=VALUE entries) with the changes made: a changed or removed variable is left
// out where it stood, and a set one goes at the end. Names are matched exactly.
std::vector<std::string> ApplyChildVariables(const std::vector<std::string>& parent, const ChildVariables& changes);

namespace internal {
// For the program start: takes the changes, the next program's values with them. A start that
// fails gives the next program's values back with GiveBackNextChildVariables.
ChildVariables TakeChildVariables();
void GiveBackNextChildVariables(std::vector<std::pair<std::string, std::string>> next);
}  // namespace internal

}  // namespace krn
