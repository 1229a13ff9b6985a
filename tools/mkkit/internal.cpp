// Helpers shared by the parts of the kit builder.
#include "tools/mkkit/internal.h"

#include <cstdio>

#include "tools/mkkit/kittext.h"

namespace mkkit::detail {

// Supplies the case folding, path conversion and small parsers that the kit builder shares; the
// parsers answer false on bad input and keep no state between calls.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string Lower(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return u;
}

std::string HostPath(const std::string& root, std::string_view vyrPath) {
    std::string p = root;
    p += '/';
    for (char c : vyrPath) p += c == '\\' ? '/' : c;
    return p;
}

bool ParseDate(const std::string& day, const std::string& time, std::time_t& out) {
    int y, mo, d, h, mi, s;
    // Takes up anything behind the last number: "2001-02-03x" converts four fields instead of
    // three and is refused.
    char tail;
    if (std::sscanf(day.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3) return false;
    if (std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3) return false;
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, so the result does not depend on the host's time zone.
    out = timegm(&tm);
    return true;
}

// Takes a trailing "budget BYTES" off `words`.
bool TakeBudget(std::vector<std::string>& words, std::optional<std::uint64_t>& budget, std::string& error) {
    budget.reset();
    // The words program, X, budget, 4096 become program, X with a budget of 4096. A lone "budget"
    // stays as it is.
    if (words.size() >= 2 && words[words.size() - 2] == "budget") {
        budget = ParseCount(words.back());
        if (!budget) {
            error = "bad budget \"" + words.back() + "\"";
            return false;
        }
        words.resize(words.size() - 2);
    }
    return true;
}

}  // namespace mkkit::detail
