// The machine's environment, from the SET statements of its CONFIG.SYS.
#include "platform/kernel/environment.h"

#include <cctype>

#include "platform/kernel/files.h"
#include "platform/kernel/sysinfo.h"

namespace krn {

namespace {

// The result is a view into the caller's text, not a copy, so it lives only as long as that text.
// A carriage return is dropped at the end only, which lets lines ending in CR LF compare like
// plain ones.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Equal lengths were checked above, so one index serves both views. The casts matter because
    // toupper is undefined for a negative char.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool EnvironmentValueIn(std::string_view text, std::string_view name, std::string& value) {
    name = TrimBlanks(name);
    if (name.empty() || name.find('=') != std::string_view::npos) return false;
    bool found = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = TrimBlanks(text.substr(pos, nl - pos));
        pos = nl + 1;
        // The length test must come first, as it keeps line[3] in range. "SETUP=1" fails here
        // because its fourth character is 'U'.
        if (line.size() < 4 || !SameName(line.substr(0, 3), "SET") || (line[3] != ' ' && line[3] != '\t')) continue;
        std::string_view rest = TrimBlanks(line.substr(4));
        const std::size_t eq = rest.find('=');
        // Only the first '=' separates, so "SET A=B=C" gives A the value "B=C".
        if (eq == std::string_view::npos || !SameName(TrimBlanks(rest.substr(0, eq)), name)) continue;
        // Blanks right after the '=' stay in the value, and "SET A=" counts as found with an empty
        // one. The loop goes on, so a later statement overwrites this.
        value.assign(rest.substr(eq + 1));
        found = true;
    }
    return found;
}

bool EnvironmentValue(std::string_view name, std::string& value) {
    std::string config;
    const std::string path = std::string(1, BootDrive()) + ":\\CONFIG.SYS";
    if (ReadWholeFile(path, config) != 0) return false;
    return EnvironmentValueIn(config, name, value);
}

}  // namespace krn
