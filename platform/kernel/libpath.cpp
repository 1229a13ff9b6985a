// The module search path from the machine's LIBPATH (see libpath.h).
#include "platform/kernel/libpath.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/resolver.h"
#include "platform/kernel/sysinfo.h"

namespace krn {

namespace {

// A carriage return is cut only at the end, where splitting a CRLF text at each newline leaves it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Only `s` is raised to upper case, so `prefix` must be given in capitals or its letters never
// match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

// Walks the text line by line, then splits what follows "=" at each semicolon:
// "LIBPATH=.;C:\DLL;;" gives "." and "C:\DLL".
std::vector<std::string> LibpathDirectories(std::string_view text) {
    std::vector<std::string> dirs;
    bool found = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // A last line without a newline leaves an empty view, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!StartsWithNoCase(line, "LIBPATH")) continue;
        std::string_view rest = Trim(line.substr(7));
        // Blanks before the "=" are allowed, while a longer word such as "LIBPATHX=" stops here
        // because its rest starts with "X".
        if (rest.empty() || rest.front() != '=') continue;
        rest.remove_prefix(1);
        found = true;
        // Each statement replaces the one before it, so a later empty "LIBPATH=" leaves no
        // directories.
        dirs.clear();
        while (!rest.empty()) {
            std::size_t semi = rest.find(';');
            std::string_view entry = Trim(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            if (!entry.empty()) dirs.emplace_back(entry);
        }
    }
    if (!found) dirs.clear();
    return dirs;
}

std::string ModuleSearchPath(const std::string& currentDir) {
    std::string config;
    const std::string path = std::string(1, BootDrive()) + ":\\CONFIG.SYS";
    if (ReadWholeFile(path, config) != err::Ok) return {};
    std::string joined;
    for (const std::string& dir : LibpathDirectories(config)) {
        std::string full = dir;
        // With `currentDir` "C:\APP", "D:\LIB" stays as it is, "\DLL" becomes "C:\DLL" and "."
        // becomes "C:\APP\."; `currentDir` must therefore start with its drive and colon.
        // `front()` needs a non-empty entry, which LibpathDirectories guarantees.
        if (dir.size() >= 2 && dir[1] == ':') full = dir;
        else if (dir.front() == '\\') full = currentDir.substr(0, 2) + dir;
        else full = currentDir + (currentDir.ends_with('\\') ? "" : "\\") + dir;
        internal::Resolved r;
        // An entry that fails here is passed over alone; those after it are still tried.
        if (internal::Resolve(full, r) != err::Ok || !r.exists || !S_ISDIR(r.status.st_mode)) continue;
        std::string host = r.HostPath();
        // The loader's list is separated by ":" and ";"; a directory whose host name holds
        // one cannot be named in it.
        if (host.find_first_of(":;") != std::string::npos) continue;
        if (!joined.empty()) joined += ':';
        joined += host;
    }
    return joined;
}

}  // namespace krn
