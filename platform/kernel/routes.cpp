// Routes kept between processes (see routes.h).
//
// The file: a header "vyr-route 1 LENGTH", then the drive's host directory on a line, the
// typed directory path (components joined by "\") on a line, and a line for each directory on
// the way from the drive's root: its stamp as kept listings write it ("DEV INO SEC NSEC ") and
// the stored name of the component looked up in it.
#include "platform/kernel/routes.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "platform/kernel/listindex.h"
#include "platform/kernel/listings.h"

namespace krn::internal {

namespace {

constexpr std::string_view kRouteStart = "vyr-route 1 ";
constexpr std::size_t kMaxTried = 4096;

struct Tried {
    std::mutex mutex;
    std::unordered_set<std::uint64_t> keys;   // hashes of root and spelling
};
Tried& TheTried() {
    static Tried t;
    return t;
}

std::string Joined(std::span<const std::string_view> typed) {
    std::string j;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (i) j += '\\';
        j += typed[i];
    }
    return j;
}

// A 64-bit FNV-1a hash of the root and the spelling.
std::uint64_t RouteHash(const std::string& root, std::span<const std::string_view> typed) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](std::string_view s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    mix(root);
    for (std::size_t i = 0; i < typed.size(); ++i) {
        mix(i ? "\\" : "\n");
        mix(typed[i]);
    }
    return h;
}

// The route's file, named for the hash (the root and the spelling are also in the file, and
// compared).
std::string RoutePath(const std::string& root, std::span<const std::string_view> typed) {
    const std::uint64_t h = RouteHash(root, typed);
    char name[32] = "route-";
    for (int i = 0; i < 16; ++i) name[6 + i] = "0123456789abcdef"[(h >> (60 - 4 * i)) & 15];
    return KeptFilePath(std::string_view(name, 22));
}

// The status of directory `dir` on the way: the drive's root as configured (it may be a link),
// any other without following a link. False unless it is a directory.
bool DirectoryStatus(const std::string& dir, bool isRoot, struct stat& st) {
    int r = isRoot ? ::stat(dir.c_str(), &st) : ::lstat(dir.c_str(), &st);
    return r == 0 && S_ISDIR(st.st_mode);
}

// The next line of `text` from `pos` (without its newline); false at the end.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) return false;
    line = text.substr(pos, eol - pos);
    pos = eol + 1;
    return true;
}

}  // namespace

bool FirstTryOfRoute(const std::string& root, std::span<const std::string_view> typed) {
    const std::uint64_t h = RouteHash(root, typed);
    Tried& t = TheTried();
    std::lock_guard lock(t.mutex);
    if (t.keys.size() >= kMaxTried) t.keys.clear();
    return t.keys.insert(h).second;
}

bool FollowKeptRoute(const std::string& root, std::span<const std::string_view> typed,
                     std::vector<std::string>& stored) {
    if (typed.empty()) return false;
    IndexText file;
    if (!ReadKeptFile(RoutePath(root, typed), kRouteStart, file)) return false;
    const std::string joined = Joined(typed);
    std::string_view text = file.View();
    std::size_t pos = text.find('\n') + 1;
    std::string_view line;
    if (!NextLine(text, pos, line) || line != root) return false;
    if (!NextLine(text, pos, line) || line != joined) return false;
    std::vector<std::string> found;
    found.reserve(typed.size());
    std::string dir = root;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        struct stat st;
        if (!NextLine(text, pos, line) || !DirectoryStatus(dir, i == 0, st)) return false;
        const std::string stamp = StampText(st);
        if (!line.starts_with(stamp)) return false;
        std::string_view name = line.substr(stamp.size());
        if (!UsableStoredName(name) || FoldedName(name) != FoldedName(typed[i])) return false;
        found.emplace_back(name);
        dir += '/';
        dir += name;
    }
    // The directory the route ends in is one, and no link.
    struct stat last;
    if (pos != text.size() || !DirectoryStatus(dir, false, last)) return false;
    stored = std::move(found);
    return true;
}

void KeepRoute(const std::string& root, std::span<const std::string_view> typed,
               const std::vector<std::string>& stored) {
    if (typed.empty() || typed.size() != stored.size() || root.find('\n') != std::string::npos) return;
    std::string body = root;
    body += '\n';
    body += Joined(typed);
    body += '\n';
    std::string dir = root;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (!UsableStoredName(stored[i])) return;
        struct stat st;
        if (!DirectoryStatus(dir, i == 0, st) || !ChangedLongAgo(st)) return;
        body += StampText(st);
        body += stored[i];
        body += '\n';
        dir += '/';
        dir += stored[i];
    }
    WriteKeptFile(RoutePath(root, typed), kRouteStart, body);
}

void ForgetTriedRoutes() {
    Tried& t = TheTried();
    std::lock_guard lock(t.mutex);
    t.keys.clear();
}

}  // namespace krn::internal
