// Helpers shared by the parts of the kit builder.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mkkit::detail {

std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// `root` + "/" + the VYR path with "\" turned into "/".
std::string HostPath(const std::string& root, std::string_view vyrPath);
// Takes a trailing "budget BYTES" off `words`.
bool TakeBudget(std::vector<std::string>& words, std::optional<std::uint64_t>& budget, std::string& error);
// "YYYY-MM-DD" and "HH:MM:SS", UTC.
bool ParseDate(const std::string& day, const std::string& time, std::time_t& out);

}  // namespace mkkit::detail
