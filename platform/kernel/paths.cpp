// VYR paths to host paths: case-insensitive, case-preserving, confined to the drive.
#include "platform/kernel/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/internal.h"
#include "platform/kernel/machine.h"

namespace krn {

namespace {

char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string LowerStr(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

struct ProcessPaths {
    std::mutex mutex;
    char currentDrive = 0;                // 0 until first use
    std::array<std::string, 26> currentDir;  // per drive, without leading "\"
};
ProcessPaths& Paths() {
    static ProcessPaths p;
    return p;
}

// Listing of one host directory, folded for case-insensitive lookup.
struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    bool settled = false;   // built well after the directory last changed
    std::unordered_multimap<std::string, std::pair<std::string, unsigned char>> byLower;
};

struct Caches {
    std::mutex mutex;
    std::unordered_map<std::string, Listing> listings;           // host dir -> listing
    std::unordered_map<std::string, std::string> dirChains;      // root + "|" + VYR dir as given -> host dir
    std::unordered_map<std::string, std::string> realRoots;      // host root -> its real path
};
Caches& Cache() {
    static Caches c;
    return c;
}

// A listing stays valid while its directory keeps the same identity and change time. Host
// file systems stamp directories with a coarse clock, so a listing built within a moment of the
// last change could miss a later change in the same tick: such a listing is used once only.
bool SameStamp(const Listing& l, const struct stat& st) {
    return l.settled && l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

bool Settled(const struct stat& st) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    long long ageNs = (static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
    return ageNs > 100LL * 1000000LL;
}

// Finds `name` in host directory `dir` (whose stat is `dirSt`) case-insensitively.
bool LookupInListing(const std::string& dir, const struct stat& dirSt, std::string_view name, std::string& stored,
                     unsigned char& type) {
    Caches& c = Cache();
    std::lock_guard lock(c.mutex);
    Listing& l = c.listings[dir];
    if (!SameStamp(l, dirSt)) {
        l.byLower.clear();
        l.dev = dirSt.st_dev;
        l.ino = dirSt.st_ino;
        l.mtime = dirSt.st_mtim;
        l.settled = Settled(dirSt);
        DIR* d = ::opendir(dir.c_str());
        if (!d) {
            c.listings.erase(dir);
            return false;
        }
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            l.byLower.emplace(LowerStr(e->d_name), std::make_pair(std::string(e->d_name), e->d_type));
        }
        ::closedir(d);
        if (c.listings.size() > 4096) {
            // Keep the cache bounded; the entry for `dir` is rebuilt on its next use.
            Listing keep = std::move(l);
            c.listings.clear();
            c.listings.emplace(dir, std::move(keep));
        }
    }
    Listing& cur = c.listings[dir];
    auto [b, e] = cur.byLower.equal_range(LowerStr(name));
    if (b == e) return false;
    // Several names differing only in case: exact first, else the first found.
    for (auto it = b; it != e; ++it)
        if (it->second.first == name) {
            stored = it->second.first;
            type = it->second.second;
            return true;
        }
    stored = b->second.first;
    type = b->second.second;
    return true;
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

// Follows a symbolic link at `host`, refusing a target outside the drive.
Rc FollowLink(const std::string& host, const std::string& realRoot, std::string& target) {
    char buf[PATH_MAX];
    if (!::realpath(host.c_str(), buf)) {
        // A dangling link: treat it as missing, but never outside the drive.
        return err::AccessDenied;
    }
    if (!InsideRoot(buf, realRoot)) return err::AccessDenied;
    target = buf;
    return err::Ok;
}

bool ValidNameChar(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return false;
    return std::strchr("<>|\":", c) == nullptr;
}

}  // namespace

namespace internal {
void InvalidatePathCache() {
    Caches& c = Cache();
    std::lock_guard lock(c.mutex);
    c.listings.clear();
    c.dirChains.clear();
    c.realRoots.clear();
}

void ResetProcessState() {
    InvalidatePathCache();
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
    std::vector<std::string> comps;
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
        std::string cur;
        {
            std::lock_guard lock(p.mutex);
            cur = p.currentDir[static_cast<std::size_t>(drive - 'A')];
        }
        if (Rc rc = split(cur)) return rc;
    }
    if (Rc rc = split(rest)) return rc;
    std::string out;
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
    struct stat rootSt {};
    bool rootChecked = false;
    auto checkRoot = [&]() -> Rc {
        if (rootChecked) return err::Ok;
        // A drive whose host directory vanished is not ready.
        if (::stat(hostRoot.c_str(), &rootSt) != 0 || !S_ISDIR(rootSt.st_mode)) return err::NotReady;
        rootChecked = true;
        return err::Ok;
    };
    std::string realRoot = RealRoot(hostRoot);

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
    if (comps.empty()) {
        if (Rc rc = checkRoot()) return rc;
        out.vyrPath = full;
        out.hostPath = hostRoot;
        out.exists = true;
        out.isRoot = true;
        return err::Ok;
    }

    // The directory part, from the chain cache when it still names a directory.
    std::string dirHost = hostRoot;
    std::string dirVyr = full.substr(0, 3);
    std::string chainKey = hostRoot + "|" + std::string(full, 0, full.size() - comps.back().size());
    std::string cachedVyr;
    bool fromCache = false;
    struct stat dirSt {};
    {
        Caches& c = Cache();
        std::lock_guard lock(c.mutex);
        auto it = c.dirChains.find(chainKey);
        if (it != c.dirChains.end()) {
            std::size_t bar = it->second.find('|');
            dirHost = it->second.substr(0, bar);
            cachedVyr = it->second.substr(bar + 1);
            fromCache = true;
        }
    }
    if (fromCache) {
        if (::stat(dirHost.c_str(), &dirSt) == 0 && S_ISDIR(dirSt.st_mode)) {
            dirVyr = cachedVyr;
        } else {
            fromCache = false;
            dirHost = hostRoot;
        }
    }
    if (!fromCache) {
        if (Rc rc = checkRoot()) return rc;
        dirSt = rootSt;
        for (std::size_t i = 0; i + 1 < comps.size(); ++i) {
            std::string name(comps[i]);
            std::string candidate = dirHost + "/" + name;
            struct stat st;
            bool found = false;
            if (::lstat(candidate.c_str(), &st) == 0) {
                found = true;
            } else {
                std::string stored;
                unsigned char type;
                if (LookupInListing(dirHost, dirSt, name, stored, type)) {
                    name = stored;
                    candidate = dirHost + "/" + name;
                    found = ::lstat(candidate.c_str(), &st) == 0;
                }
            }
            if (!found) return err::PathNotFound;
            if (S_ISLNK(st.st_mode)) {
                std::string target;
                if (Rc rc = FollowLink(candidate, realRoot, target)) return rc;
                candidate = target;
                if (::stat(candidate.c_str(), &st) != 0) return err::PathNotFound;
            }
            if (!S_ISDIR(st.st_mode)) return err::PathNotFound;
            dirHost = candidate;
            dirSt = st;
            if (dirVyr.size() > 3) dirVyr += '\\';
            dirVyr += name;
        }
        Caches& c = Cache();
        std::lock_guard lock(c.mutex);
        if (c.dirChains.size() > 8192) c.dirChains.clear();
        c.dirChains[chainKey] = dirHost + "|" + dirVyr;
    }

    // The last component: the listing prefers the exact name, then a case variant; a name the
    // listing lacks is looked up on the host once more, as it may be newer than the listing.
    std::string name(comps.back());
    std::string candidate;
    struct stat st {};
    bool exists = false;
    std::string stored;
    unsigned char type = DT_UNKNOWN;
    if (!HasWildcards(name) && LookupInListing(dirHost, dirSt, name, stored, type)) {
        name = stored;
        candidate = dirHost + "/" + name;
        exists = true;
        if (type == DT_LNK || type == DT_UNKNOWN) exists = ::lstat(candidate.c_str(), &st) == 0;
        else st.st_mode = type == DT_DIR ? S_IFDIR : S_IFREG;
    } else {
        candidate = dirHost + "/" + name;
        exists = ::lstat(candidate.c_str(), &st) == 0;
    }
    if (exists && S_ISLNK(st.st_mode)) {
        std::string target;
        if (Rc rc = FollowLink(candidate, realRoot, target)) return rc;
        candidate = target;
    }
    out.vyrPath = dirVyr + (dirVyr.size() > 3 ? "\\" : "") + name;
    out.hostPath = candidate;
    out.exists = exists;
    return err::Ok;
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
