// VYR paths: full paths made against the current drive and directory, the public lookup (a
// view of the one resolver, resolver.h), wildcards and the current directories. The rule it
// keeps: no path is acted on here; what acts resolves through the resolver itself.
#include "platform/kernel/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/kernel/curdir.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/resets.h"

namespace krn {

namespace {

// The cast to unsigned char keeps toupper defined for bytes of 0x80 and up, which a plain char may
// hold as negative numbers.
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The mutex guards both fields below. No function here calls Machine() while holding it;
// CurrentDriveLetter tells why that order matters.
struct ProcessPaths {
    std::mutex mutex;
    char currentDrive = 0;                // 0 until first use
    // Indexed by letter - 'A', so a drive letter must be upper case before it gets here.
    std::array<std::string, 26> currentDir;  // per drive, without leading "\"
};
// Built on the first call, so a reset that runs while other files' static objects are still being
// set up finds it ready.
ProcessPaths& Paths() {
    static ProcessPaths p;
    return p;
}

// '*' and '?' pass, so a pattern such as "C:\DIR\*.TXT" survives FullPath.
bool ValidNameChar(unsigned char c) {
    switch (c) {
    case '<': case '>': case '|': case '"': case ':': case 0x7F: return false;
    default: return c >= 0x20;
    }
}

// The current drive and directories as at the start of a process: from VYR_CWD ("C:\\DIR")
// when set, else the boot drive's root.
void ResetCurrentDirectories() {
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    // Zero makes CurrentDriveLetter take the machine's boot drive at its next call.
    p.currentDrive = 0;
    for (auto& d : p.currentDir) d.clear();
    const char* cwd = std::getenv("VYR_CWD");
    // An empty value stops at isalpha, so cwd[1] is read only when there is a first character.
    if (cwd && std::isalpha(static_cast<unsigned char>(cwd[0])) && cwd[1] == ':') {
        p.currentDrive = Up(cwd[0]);
        std::string rest = cwd + 2;
        while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.erase(0, 1);
        while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
        // A directory too long for a path is dropped, which leaves that drive at its root.
        if (rest.size() < kMaxPath) p.currentDir[static_cast<std::size_t>(p.currentDrive - 'A')] = rest;
    }
}
// The comma expression registers the reset during static initialization; the bool exists only to
// carry that call.
const bool g_resetsCurrentDirectories = (internal::AddProcessReset(&ResetCurrentDirectories), true);

}  // namespace

static char CurrentDriveLetter() {
    // The machine is asked before the paths lock is taken: opening a machine takes its own
    // lock and then resets the paths, so the two locks are always taken in that order.
    char boot = Machine().bootDrive;
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    if (!p.currentDrive) p.currentDrive = boot;
    return p.currentDrive;
}

// Builds a stack of components, first from the drive's current directory when the path is
// relative, then from the path itself. With C: at "VYR", "..\A\.\B.TXT" pushes VYR, pops it, and
// gives "C:\A\B.TXT". `full` is written only on success.
Rc FullPath(std::string_view pathIn, std::string& full) {
    // The input may be longer than a valid result, since "." and ".." can shorten it; this only
    // bounds the work.
    if (pathIn.size() > 4 * kMaxPath) return err::FilenameTooLong;
    std::string path(pathIn);
    for (auto& c : path)
        if (c == '/') c = '\\';
    char drive;
    std::string_view rest(path);
    // A drive without a following "\" is relative to that drive's own current directory: "D:X"
    // with D: at "SUB" is "D:\SUB\X".
    if (path.size() >= 2 && path[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(path[0]))) return err::InvalidDrive;
        drive = Up(path[0]);
        rest.remove_prefix(2);
    } else {
        drive = CurrentDriveLetter();
    }
    if (!Machine().Drive(drive)) return err::InvalidDrive;
    std::vector<std::string_view> comps;   // views into `path` and `cur`, which outlive them
    comps.reserve(16);
    std::string cur;
    auto push = [&](std::string_view seg) -> Rc {
        // Skipping empty segments makes doubled and trailing separators harmless: "C:\A\\B\"
        // becomes "C:\A\B".
        if (seg.empty() || seg == ".") return err::Ok;
        if (seg == "..") {
            if (!comps.empty()) comps.pop_back();
            return err::Ok;
        }
        // Checked as each name is pushed, so a bad name fails the call even when a later ".."
        // would remove it.
        for (char c : seg)
            if (!ValidNameChar(static_cast<unsigned char>(c))) return err::InvalidName;
        comps.emplace_back(seg);
        return err::Ok;
    };
    auto split = [&](std::string_view s) -> Rc {
        std::size_t pos = 0;
        while (pos <= s.size()) {
            std::size_t bs = s.find('\\', pos);
            std::string_view seg = s.substr(pos, bs == std::string_view::npos ? std::string_view::npos : bs - pos);
            if (Rc rc = push(seg)) return rc;
            if (bs == std::string_view::npos) break;
            pos = bs + 1;
        }
        return err::Ok;
    };
    if (rest.empty() || rest.front() != '\\') {
        ProcessPaths& p = Paths();
        {
            std::lock_guard lock(p.mutex);
            // Copied under the lock, so the views in `comps` stay valid if another thread changes
            // the directory meanwhile.
            cur = p.currentDir[static_cast<std::size_t>(drive - 'A')];
        }
        if (Rc rc = split(cur)) return rc;
    }
    if (Rc rc = split(rest)) return rc;
    std::string out;
    out.reserve(path.size() + cur.size() + 4);
    out += drive;
    out += ":\\";
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (i) out += '\\';
        out += comps[i];
    }
    // kMaxPath counts the NUL: 259 characters pass, 260 fail.
    if (out.size() >= kMaxPath) return err::FilenameTooLong;
    full = std::move(out);
    return err::Ok;
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// "A*B" against "AXBB": '*' first takes nothing, then X, and B matches the third character with
// one left over; the run grows to "XB" and the last B completes the match.
static bool MatchPlain(std::string_view pattern, std::string_view name) {
    // Iterative match with backtracking to the last '*'.
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] != '*' && (pattern[p] == '?' || Up(pattern[p]) == Up(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // Only the latest '*' needs retrying: whatever a longer run of an earlier one could
            // reach, the latest can absorb as well.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so anything left in the pattern other than '*' means no match.
    return p == pattern.size();
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    if (MatchPlain(pattern, name)) return true;
    // "NAME.*" also matches "NAME" without an extension, so "*.*" matches every name.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return MatchPlain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Up(a[i]) != Up(b[i])) return false;
    return true;
}

Rc QueryCurrentDisk(std::uint32_t& drive, std::uint32_t& driveMap) {
    drive = static_cast<std::uint32_t>(CurrentDriveLetter() - 'A' + 1);
    driveMap = 0;
    // With drives A and C the map is 1 + 4 = 5.
    for (const auto& d : Machine().drives) driveMap |= 1u << (d.letter - 'A');
    return err::Ok;
}

Rc SetDefaultDisk(std::uint32_t drive) {
    if (drive < 1 || drive > 26) return err::InvalidDrive;
    char l = static_cast<char>('A' + drive - 1);
    if (!Machine().Drive(l)) return err::InvalidDrive;
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    p.currentDrive = l;
    return err::Ok;
}

Rc QueryCurrentDir(std::uint32_t drive, std::string& dir) {
    // For a number above 26 this letter is meaningless, but the next line refuses the number
    // before the letter is used.
    char l = drive == 0 ? CurrentDriveLetter() : static_cast<char>('A' + drive - 1);
    if (drive > 26 || !Machine().Drive(l)) return err::InvalidDrive;
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    dir = p.currentDir[static_cast<std::size_t>(l - 'A')];
    return err::Ok;
}

namespace internal {
// Checks nothing: the caller must pass an upper-case letter and a directory without drive or
// leading "\".
void SetStoredCurrentDir(char drive, std::string dir) {
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    p.currentDir[static_cast<std::size_t>(drive - 'A')] = std::move(dir);
}
}  // namespace internal

// Both sides go through realpath, so links in either spelling do not hide a match. With C: at
// /m/c, "/m/c/A/B.TXT" gives "C:\A\B.TXT". The first matching drive in the machine's order
// answers.
Rc HostToVyrPath(std::string_view hostPath, std::string& vyrPath) {
    char buf[PATH_MAX];
    std::string host(hostPath);
    if (!::realpath(host.c_str(), buf)) return err::FileNotFound;
    std::string real = buf;
    for (const auto& d : Machine().drives) {
        std::string dir;
        // An empty removable drive has no host directory and is passed over.
        if (DriveHostDir(d.letter, dir) != err::Ok) continue;
        std::string root = ::realpath(dir.c_str(), buf) ? std::string(buf) : dir;
        // The '/' after the root keeps a sibling such as /m/cd from counting as inside /m/c.
        if (!(real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/')))
            continue;
        std::string vyr(1, d.letter);
        vyr += ":\\";
        std::string rest = real.substr(root.size());
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        for (char c : rest) vyr += c == '/' ? '\\' : c;
        if (vyr.size() >= kMaxPath) return err::FilenameTooLong;
        vyrPath = vyr;
        return err::Ok;
    }
    return err::FileNotFound;
}

// "C:\B.TXT" gives "C:\", "C:B.TXT" gives "C:", "\B.TXT" gives "\" and a bare name gives "". The
// result views the caller's text and must not outlive it.
std::string_view PathDirectory(std::string_view path) {
    std::size_t bs = path.find_last_of("\\/");
    if (bs == std::string_view::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string_view();
    if (bs == 2 && path.size() > 1 && path[1] == ':') return path.substr(0, 3);
    if (bs == 0) return path.substr(0, 1);
    return path.substr(0, bs);
}

// A path that ends in a separator has an empty name, which OpenProgram relies on to refuse it.
std::string_view PathName(std::string_view path) {
    std::size_t bs = path.find_last_of("\\/");
    if (bs == std::string_view::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    return path.substr(bs + 1);
}

}  // namespace krn
