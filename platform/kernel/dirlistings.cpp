// The process's listings of host directories, read through handles and checked against the
// directory's (device, inode, change time). The rule it keeps: a listing answers only for
// the directory it was read from, as it is now; nothing is kept between processes.
#include "platform/kernel/dirlistings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/hostfd.h"
#include "platform/kernel/identity.h"

namespace krn::internal {

std::string FoldedName(std::string_view name) {
    std::string r(name);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

namespace {

constexpr std::size_t kMaxListings = 4096;

struct Key {
    dev_t dev;
    ino_t ino;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<ino_t>()(k.ino) * 31 + std::hash<dev_t>()(k.dev); }
};

struct Name {
    std::string stored;
    unsigned char type = DT_UNKNOWN;
};

struct Listing {
    struct timespec changed {};   // the directory's change time the listing holds for
    bool holds = false;           // false: read within a moment of a change, answers once
    // This process changed the directory since, by the time given (the status after it not
    // asked): a change time no later than that is its own.
    bool ownChange = false;
    struct timespec ownChangeBy {};
    std::unordered_multimap<std::string, Name> byFolded;

    const Name* Find(std::string_view name) const {
        auto [b, e] = byFolded.equal_range(FoldedName(name));
        const Name* first = nullptr;
        for (auto it = b; it != e; ++it) {
            if (it->second.stored == name) return &it->second;
            if (!first || it->second.stored < first->stored) first = &it->second;
        }
        return first;
    }
};

struct Cache {
    std::mutex mutex;
    pid_t owner = 0;
    std::unordered_map<Key, Listing, KeyHash> listings;
};
Cache& TheCache() {
    static Cache c;
    return c;
}

// The cache of this process (a forked child starts with none of its parent's).
Cache& Mine() {
    Cache& c = TheCache();
    if (c.owner != ThisProcess()) {
        c.listings.clear();
        c.owner = ThisProcess();
    }
    return c;
}

bool Same(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool NotAfter(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

// The directory the last lookup on this thread asked the status of: a change noted in it
// right after needs no status again.
thread_local struct {
    int fd = -1;
    Key key{};
} t_lastLooked;

// Whether the change time `t` lies well before now: any later change moves it then, even on
// a host whose clock for it is coarse (it ticks at most every 10 ms).
bool LongAgo(const struct timespec& t) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    long long ageNs = (static_cast<long long>(now.tv_sec) - t.tv_sec) * 1000000000LL + (now.tv_nsec - t.tv_nsec);
    return ageNs > 20LL * 1000000LL;
}

// Reads the directory open as `dirFd` into `l`.
bool Read(int dirFd, Listing& l) {
    Fd d(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0) return false;
    l.byFolded.clear();
    l.changed = st.st_ctim;
    l.holds = LongAgo(st.st_ctim);
    alignas(struct dirent64) char buf[32768];
    for (;;) {
        ssize_t n = ::getdents64(d.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t off = 0; off < n;) {
            auto* e = reinterpret_cast<struct dirent64*>(buf + off);
            off += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            l.byFolded.emplace(FoldedName(e->d_name), Name{e->d_name, e->d_type});
        }
    }
}

// Applies one change of this process to the listing of `dirFd`, when there is one.
template <typename Change>
void Note(int dirFd, Change change) {
    struct stat st;
    const bool known = t_lastLooked.fd == dirFd;
    if (!known && ::fstat(dirFd, &st) != 0) return;
    const Key key = known ? t_lastLooked.key : Key{st.st_dev, st.st_ino};
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    auto it = Mine().listings.find(key);
    if (it == c.listings.end()) return;
    change(it->second);
    // The listing read and this process's changes since are the directory's names now.
    it->second.holds = true;
    if (known) {
        it->second.ownChange = true;
        ::clock_gettime(CLOCK_REALTIME, &it->second.ownChangeBy);
    } else {
        it->second.changed = st.st_ctim;
        it->second.ownChange = false;
    }
}

}  // namespace

bool FindListed(int dirFd, std::string_view name, std::string& stored, unsigned char& type) {
    struct stat st;
    if (::fstat(dirFd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    auto& listings = Mine().listings;
    const Key key{st.st_dev, st.st_ino};
    t_lastLooked.fd = dirFd;
    t_lastLooked.key = key;
    auto it = listings.find(key);
    if (it != listings.end() && it->second.ownChange) {
        // Changed by this process last: its change time is this process's own change's.
        it->second.ownChange = false;
        if (NotAfter(st.st_ctim, it->second.ownChangeBy)) it->second.changed = st.st_ctim;
    }
    if (it == listings.end() || !it->second.holds || !Same(it->second.changed, st.st_ctim)) {
        if (it == listings.end()) {
            if (listings.size() >= kMaxListings) listings.clear();
            it = listings.emplace(key, Listing{}).first;
        }
        if (!Read(dirFd, it->second)) {
            listings.erase(it);
            return false;
        }
    }
    const Name* n = it->second.Find(name);
    if (!n) return false;
    stored = n->stored;
    type = n->type;
    return true;
}

void NoteNameAdded(int dirFd, std::string_view name, unsigned char type) {
    Note(dirFd, [&](Listing& l) {
        std::string key = FoldedName(name);
        auto [b, e] = l.byFolded.equal_range(key);
        for (auto it = b; it != e; ++it)
            if (it->second.stored == name) {
                it->second.type = type;
                return;
            }
        l.byFolded.emplace(std::move(key), Name{std::string(name), type});
    });
}

void NoteNameRemoved(int dirFd, std::string_view name) {
    Note(dirFd, [&](Listing& l) {
        auto [b, e] = l.byFolded.equal_range(FoldedName(name));
        for (auto it = b; it != e; ++it)
            if (it->second.stored == name) {
                l.byFolded.erase(it);
                return;
            }
    });
}

void ForgetLastLookup() { t_lastLooked.fd = -1; }

void ForgetListings() {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    c.listings.clear();
    c.owner = ThisProcess();
}

}  // namespace krn::internal
