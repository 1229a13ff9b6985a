// VYR paths to host paths: case-insensitive, case-preserving, confined to the drive.
#include "platform/kernel/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/kernel/internal.h"
#include "platform/kernel/listings.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/routes.h"
#include "platform/kernel/usage.h"

namespace krn {

using internal::ForgetListings;
using internal::ForgetRootHandles;

namespace {

constexpr std::size_t kRouteFrom = 2;   // directories on the way that make a route worth keeping

char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

struct ProcessPaths {
    std::mutex mutex;
    char currentDrive = 0;                // 0 until first use
    std::array<std::string, 26> currentDir;  // per drive, without leading "\"
};
ProcessPaths& Paths() {
    static ProcessPaths p;
    return p;
}

struct Caches {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> realRoots;      // host root -> its real path
};
Caches& Cache() {
    static Caches c;
    return c;
}

bool InsideRoot(const std::string& real, const std::string& root) {
    return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

std::string RealRoot(const std::string& hostRoot) {
    Caches& c = Cache();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.realRoots.find(hostRoot);
        if (it != c.realRoots.end()) return it->second;
    }
    char buf[PATH_MAX];
    std::string real = ::realpath(hostRoot.c_str(), buf) ? std::string(buf) : hostRoot;
    std::lock_guard lock(c.mutex);
    c.realRoots[hostRoot] = real;
    return real;
}

// Follows the symbolic link `host` to the place it names, as a path relative to the drive's
// root without links; refuses a target outside the drive and a dangling link (AccessDenied).
Rc FollowLink(const std::string& host, const std::string& hostRoot, std::string& rel) {
    const std::string realRoot = RealRoot(hostRoot);   // asked only here: most lookups meet no link
    char buf[PATH_MAX];
    if (!::realpath(host.c_str(), buf)) return err::AccessDenied;
    std::string real = buf;
    if (!InsideRoot(real, realRoot)) return err::AccessDenied;
    rel = real.size() > realRoot.size() ? real.substr(realRoot.size() + 1) : std::string();
    return err::Ok;
}

std::string Join(const std::string& dir, std::string_view name) {
    std::string r = dir;
    r += '/';
    r += name;
    return r;
}

unsigned char TypeOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return DT_DIR;
    if (S_ISLNK(st.st_mode)) return DT_LNK;
    if (S_ISREG(st.st_mode)) return DT_REG;
    return DT_UNKNOWN;
}

// One component looked up in host directory `dir`: the exact name first, with one stat and
// no listing, so its cost does not depend on the directory's size; a case-insensitive match
// from the directory's listing only when the exact name is missing. Answers whether a name
// was found, with its stored form and type. `listingFirst` asks a listing at hand before the
// exact name: a path whose spelling missed one level usually misses the next ones too.
// `onTheWay`: the object is a directory on the way to another (see FindWatched).
enum class Lookup { Found, Missing, NotADirectory };
Lookup FindComponent(const std::string& dir, std::string_view name, bool exactOnly, bool listingFirst,
                     bool onTheWay, internal::ListedName& found, struct stat& seen, bool& statSeen) {
    statSeen = false;
    // A watched listing answers without asking the host.
    if (!exactOnly) {
        switch (listingFirst ? internal::FindAtHand(dir, name, found)
                             : internal::FindWatched(dir, name, found, onTheWay)) {
        case internal::Watched::Found: return Lookup::Found;
        case internal::Watched::Missing: return Lookup::Missing;
        case internal::Watched::NotWatched: break;
        }
    }
    struct stat st;
    std::string host = Join(dir, name);
    if (::lstat(host.c_str(), &st) == 0) {
        found.stored = std::string(name);
        found.type = TypeOf(st);
        seen = st;
        statSeen = true;
        return Lookup::Found;
    }
    if (errno == ENOTDIR) return Lookup::NotADirectory;
    if (exactOnly || errno != ENOENT) return Lookup::Missing;
    return internal::FindListed(dir, name, found) ? Lookup::Found : Lookup::Missing;
}

bool ValidNameChar(unsigned char c) {
    switch (c) {
    case '<': case '>': case '|': case '"': case ':': case 0x7F: return false;
    default: return c >= 0x20;
    }
}

}  // namespace

namespace internal {
void InvalidatePathCache() {
    ForgetListings();
    ForgetTriedRoutes();
    ForgetRootHandles();
    Caches& c = Cache();
    std::lock_guard lock(c.mutex);
    c.realRoots.clear();
}

void ResetProcessState() {
    InvalidatePathCache();
    DriveUsage::ForgetMachine();
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    p.currentDrive = 0;
    for (auto& d : p.currentDir) d.clear();
    const char* cwd = std::getenv("VYR_CWD");
    if (cwd && std::isalpha(static_cast<unsigned char>(cwd[0])) && cwd[1] == ':') {
        p.currentDrive = Up(cwd[0]);
        std::string rest = cwd + 2;
        while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.erase(0, 1);
        while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
        if (rest.size() < kMaxPath) p.currentDir[static_cast<std::size_t>(p.currentDrive - 'A')] = rest;
    }
}
}  // namespace internal

static char CurrentDriveLetter() {
    // The machine is asked before the paths lock is taken: opening a machine takes its own
    // lock and then resets the paths, so the two locks are always taken in that order.
    char boot = Machine().bootDrive;
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    if (!p.currentDrive) p.currentDrive = boot;
    return p.currentDrive;
}

Rc FullPath(std::string_view pathIn, std::string& full) {
    if (pathIn.size() > 4 * kMaxPath) return err::FilenameTooLong;
    std::string path(pathIn);
    for (auto& c : path)
        if (c == '/') c = '\\';
    char drive;
    std::string_view rest(path);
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
        if (seg.empty() || seg == ".") return err::Ok;
        if (seg == "..") {
            if (!comps.empty()) comps.pop_back();
            return err::Ok;
        }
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
    if (out.size() >= kMaxPath) return err::FilenameTooLong;
    full = std::move(out);
    return err::Ok;
}

Rc ResolvePath(std::string_view path, ResolvedPath& out) {
    std::string full;
    if (Rc rc = FullPath(path, full)) return rc;
    char drive = full[0];
    std::string hostRoot;
    if (Rc rc = DriveHostDir(drive, hostRoot)) return rc;

    std::vector<std::string_view> comps;
    std::string_view rest = std::string_view(full).substr(3);
    while (!rest.empty()) {
        std::size_t bs = rest.find('\\');
        comps.push_back(rest.substr(0, bs));
        if (bs == std::string_view::npos) break;
        rest.remove_prefix(bs + 1);
    }

    out = ResolvedPath{};
    out.drive = drive;
    out.hostRoot = hostRoot;
    if (comps.empty()) {
        // A drive whose host directory vanished is not ready.
        struct stat st;
        if (::stat(hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return err::NotReady;
        out.vyrPath = full;
        out.hostPath = hostRoot;
        out.exists = true;
        out.isRoot = true;
        return err::Ok;
    }

    // Changes made since the last lookup, here or by other processes, reach the listings.
    if (!internal::CatchUpOnce::Active()) internal::CatchUpListings();
    // Each component from the drive's root down, as a path relative to the root without
    // symbolic links: a link is followed only to a place inside the drive, and replaced by it.
    std::string rel;
    std::string vyr = full.substr(0, 3);
    auto hostOf = [&](const std::string& r) { return r.empty() ? hostRoot : hostRoot + "/" + r; };
    std::string dir = hostRoot;      // hostOf(rel), grown with it
    dir.reserve(hostRoot.size() + full.size() + 1);
    vyr.reserve(full.size());
    bool spelledOtherwise = false;   // a component above was stored in other letters' case
    bool dirSeen = false;            // the status of the directory reached so far is known
    struct stat dirStatus {};

    // A path whose first directory is spelt otherwise than stored, new to this process: a kept
    // route reaches its last directory with one look at each directory on the way. Without one,
    // the route found is kept for the next process.
    const std::span<const std::string_view> onTheWay(comps.data(), comps.size() - 1);
    std::vector<std::string> storedOnTheWay;   // the stored forms of `onTheWay`, as found
    bool mayKeepRoute = false, linkOnTheWay = false;
    std::size_t first = 0;
    internal::ListedName firstFound;   // the first component, when looked up before the walk
    struct stat firstSeen;
    bool firstKnown = false, firstStatKnown = false;
    Lookup firstLookup = Lookup::Missing;
    if (onTheWay.size() >= kRouteFrom) {
        // A watched listing of the root answers at once: the process knows the drive already.
        // Otherwise, a first try of the spelling asks for the exact name alone, and on a miss
        // for a kept route before any listing is read.
        const internal::Watched w = internal::FindWatched(dir, comps[0], firstFound, true);
        if (w != internal::Watched::NotWatched) {
            firstKnown = true;
            firstLookup = w == internal::Watched::Found ? Lookup::Found : Lookup::Missing;
        } else if (internal::FirstTryOfRoute(hostRoot, onTheWay)) {
            firstLookup = FindComponent(dir, comps[0], true, false, true, firstFound, firstSeen, firstStatKnown);
            if (firstLookup != Lookup::Missing) {
                firstKnown = true;
            } else if (internal::FollowKeptRoute(hostRoot, onTheWay, storedOnTheWay)) {
                for (const auto& name : storedOnTheWay) {
                    vyr += vyr.size() > 3 ? "\\" : "";
                    vyr += name;
                    if (!rel.empty()) rel += '/';
                    rel += name;
                    dir += '/';
                    dir += name;
                }
                spelledOtherwise = true;
                first = onTheWay.size();
            } else {
                mayKeepRoute = true;
                storedOnTheWay.clear();
            }
        }
    }
    auto keepRoute = [&] {
        if (mayKeepRoute && !linkOnTheWay && storedOnTheWay.size() == onTheWay.size())
            internal::KeepRoute(hostRoot, onTheWay, storedOnTheWay);
    };
    for (std::size_t i = first; i < comps.size(); ++i) {
        const bool last = i + 1 == comps.size();
        internal::ListedName found;
        struct stat seen;
        bool statSeen = false;
        Lookup l = firstLookup;
        if (i == 0 && firstKnown) {
            found = std::move(firstFound);
            if (firstStatKnown) seen = firstSeen;
            statSeen = firstStatKnown;
        } else {
            l = FindComponent(dir, comps[i], last && HasWildcards(comps[i]), spelledOtherwise, !last, found, seen,
                              statSeen);
        }
        if (l == Lookup::NotADirectory) return err::PathNotFound;
        if (l == Lookup::Missing) {
            if (i == 0) {
                struct stat st;
                if (::stat(hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return err::NotReady;
            }
            if (!last) return err::PathNotFound;
            out.vyrPath = vyr + (vyr.size() > 3 ? "\\" : "") + std::string(comps[i]);
            out.relDir = rel;
            out.leaf = std::string(comps[i]);
            out.hostPath = Join(dir, comps[i]);
            out.exists = false;
            out.dirStatusKnown = dirSeen;
            if (dirSeen) out.dirStatus = dirStatus;
            keepRoute();
            return err::Ok;
        }
        unsigned char type = found.type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat(Join(dir, found.stored).c_str(), &st) != 0) {
                if (!last) return err::PathNotFound;
                type = DT_UNKNOWN;
            } else {
                type = found.type = TypeOf(st);
                internal::NoteListedType(dir, found.stored, type);
                seen = st;
                statSeen = true;
            }
        }
        if (vyr.size() > 3) vyr += '\\';
        vyr += found.stored;
        spelledOtherwise = spelledOtherwise || found.stored != comps[i];
        const bool isLink = type == DT_LNK;
        std::string linked;   // for a link: the place it names, relative to the root
        if (isLink) {
            if (Rc rc = FollowLink(Join(dir, found.stored), hostRoot, linked)) return rc;
            struct stat st;
            if (::stat(hostOf(linked).c_str(), &st) != 0) return last ? err::AccessDenied : err::PathNotFound;
            type = TypeOf(st);
        }
        if (!last) {
            if (type != DT_DIR) return err::PathNotFound;
            if (mayKeepRoute) storedOnTheWay.push_back(found.stored);
            linkOnTheWay = linkOnTheWay || isLink;
            if (isLink) {
                rel = std::move(linked);
                dir = hostOf(rel);
            } else {
                if (!rel.empty()) rel += '/';
                rel += found.stored;
                dir += '/';
                dir += found.stored;
            }
            dirSeen = statSeen && found.type == DT_DIR;
            if (dirSeen) dirStatus = seen;
            continue;
        }
        std::string next = isLink ? std::move(linked) : rel.empty() ? found.stored : rel + "/" + found.stored;
        std::size_t slash = next.rfind('/');
        out.relDir = slash == std::string::npos ? std::string() : next.substr(0, slash);
        out.leaf = slash == std::string::npos ? next : next.substr(slash + 1);
        out.vyrPath = vyr;
        out.hostPath = hostOf(next);
        out.exists = true;
        if (statSeen && found.type != DT_LNK) {
            out.statKnown = true;
            out.status = seen;
        }
        if (dirSeen && found.type != DT_LNK) {
            out.dirStatusKnown = true;
            out.dirStatus = dirStatus;
        }
        if (next.empty()) out.isRoot = true;   // a link to the drive's root
    }
    keepRoute();
    return err::Ok;
}

bool StatResolved(const ResolvedPath& r, struct stat& st) {
    if (!r.exists) {
        errno = ENOENT;
        return false;
    }
    if (r.statKnown) {
        st = r.status;
        return true;
    }
    return ::stat(r.hostPath.c_str(), &st) == 0;
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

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
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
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
    char l = drive == 0 ? CurrentDriveLetter() : static_cast<char>('A' + drive - 1);
    if (drive > 26 || !Machine().Drive(l)) return err::InvalidDrive;
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    dir = p.currentDir[static_cast<std::size_t>(l - 'A')];
    return err::Ok;
}

Rc SetCurrentDir(std::string_view path) {
    ResolvedPath r;
    if (Rc rc = ResolvePath(path, r)) return rc;
    struct stat st;
    if (!r.exists || ::stat(r.hostPath.c_str(), &st) != 0) return err::PathNotFound;
    if (!S_ISDIR(st.st_mode)) return err::PathNotFound;
    ProcessPaths& p = Paths();
    std::lock_guard lock(p.mutex);
    p.currentDir[static_cast<std::size_t>(r.drive - 'A')] = r.vyrPath.substr(3);
    return err::Ok;
}

Rc HostToVyrPath(std::string_view hostPath, std::string& vyrPath) {
    char buf[PATH_MAX];
    std::string host(hostPath);
    if (!::realpath(host.c_str(), buf)) return err::FileNotFound;
    std::string real = buf;
    for (const auto& d : Machine().drives) {
        std::string dir;
        if (DriveHostDir(d.letter, dir) != err::Ok) continue;
        std::string root = RealRoot(dir);
        if (!InsideRoot(real, root)) continue;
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

std::string_view PathDirectory(std::string_view path) {
    std::size_t bs = path.find_last_of("\\/");
    if (bs == std::string_view::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string_view();
    if (bs == 2 && path.size() > 1 && path[1] == ':') return path.substr(0, 3);
    if (bs == 0) return path.substr(0, 1);
    return path.substr(0, bs);
}

std::string_view PathName(std::string_view path) {
    std::size_t bs = path.find_last_of("\\/");
    if (bs == std::string_view::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    return path.substr(bs + 1);
}

}  // namespace krn
