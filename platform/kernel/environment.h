// The environment a machine's programs see: the variables that the SET statements of the
// boot drive's \CONFIG.SYS give, as the system sets them when it starts. The file is read
// afresh by every query, so a change made to it (by an install, say) is seen by the programs
// started afterwards, as it would be after a restart. Names are matched regardless of case;
// when a name is set twice the last statement counts. The host's own environment is never
// part of it (its PATH is not the machine's).
#pragma once
#include <string>
#include <string_view>

namespace krn {

// Answers true with `value` set when the variable `name` is set, false otherwise (also when
// CONFIG.SYS is missing or unreadable).
bool EnvironmentValue(std::string_view name, std::string& value);

// The same lookup in the text of a configuration file (for tools and tests).
bool EnvironmentValueIn(std::string_view configText, std::string_view name, std::string& value);

}  // namespace krn
