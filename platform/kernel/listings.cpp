// Host directory listings, checked by time stamp or kept current by change notification.
#include "platform/kernel/listings.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/internal.h"
#include "platform/kernel/listindex.h"

namespace krn::internal {

std::string FoldedName(std::string_view name) {
    // ASCII letters only, whatever the process's locale: kept listings are written by one
    // process and read by another.
    std::string r(name);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

namespace {

constexpr std::size_t kMaxListings = 4096;
constexpr std::size_t kWatchFrom = 128;   // entries of a stale listing that make it watched

struct Listing {
    int watch = -1;           // inotify watch; -1: checked by time stamp instead
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    bool settled = false;     // built well after the directory last changed (time-stamp mode)
    unsigned uses = 0;        // lookups answered by time stamp
    bool noneAtHand = false;  // asked without reading the directory, and none was at hand
    unsigned unwatchedAsks = 0;   // lookups made without a watch (see WatchWhenAskedOften)
    // Folded name -> the names stored under it (several only when they differ in case alone).
    std::unordered_multimap<std::string, ListedName> byLower;
    // A listing taken from another process's index keeps the index's text, and is searched in
    // it, until it is first changed.
    IndexText indexText;
    ListedName indexHit;

    void Materialize() {
        if (indexText.Empty()) return;
        for (auto& n : NamesOfListingIndex(indexText.View())) byLower.emplace(FoldedName(n.stored), std::move(n));
        indexText.Clear();
    }
    std::size_t Size() const {
        if (indexText.Empty()) return byLower.size();
        std::string_view text = indexText.View();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
    }
    void Add(std::string_view name, unsigned char type) {
        Materialize();
        std::string key = FoldedName(name);
        auto [b, e] = byLower.equal_range(key);
        for (auto it = b; it != e; ++it)
            if (it->second.stored == name) {
                it->second.type = type;
                return;
            }
        byLower.emplace(std::move(key), ListedName{std::string(name), type});
    }
    void Remove(std::string_view name) {
        Materialize();
        auto [b, e] = byLower.equal_range(FoldedName(name));
        for (auto it = b; it != e; ++it)
            if (it->second.stored == name) {
                byLower.erase(it);
                return;
            }
    }
    ListedName* Find(std::string_view name) {
        if (!indexText.Empty()) return FindInListingIndex(indexText.View(), name, indexHit) ? &indexHit : nullptr;
        // The exact name, else the first of the names of the same letters in byte order: the
        // one a kept listing answers too, so that a spelling finds the same file everywhere.
        auto [b, e] = byLower.equal_range(FoldedName(name));
        ListedName* first = nullptr;
        for (auto it = b; it != e; ++it) {
            if (it->second.stored == name) return &it->second;
            if (!first || it->second.stored < first->stored) first = &it->second;
        }
        return first;
    }
};

constexpr unsigned kWatchAfterUses = 16;  // lookups by time stamp that make a listing watched
constexpr unsigned kWatchAfterMisses = 64; // lookups with no listing at hand that make one
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

struct Cache {
    std::mutex mutex;
    int notify = -1;           // the inotify instance, opened on first use
    bool notifyFailed = false; // none to be had: time-stamp mode
    pid_t owner = 0;           // the process that opened it (a forked child opens its own)
    std::unordered_map<std::string, Listing> listings;   // host directory -> listing
    std::unordered_map<int, std::string> watched;        // watch -> host directory
};
Cache& TheCache() {
    static Cache c;
    return c;
}

// Forgets `dir`'s listing and the listings below it (they name what `dir` held).
void DropTree(Cache& c, const std::string& dir) {
    for (auto it = c.listings.begin(); it != c.listings.end();) {
        const std::string& k = it->first;
        if (k == dir || (k.size() > dir.size() && k.compare(0, dir.size(), dir) == 0 && k[dir.size()] == '/')) {
            if (it->second.watch >= 0) {
                c.watched.erase(it->second.watch);
                if (c.notify >= 0) ::inotify_rm_watch(c.notify, it->second.watch);
            }
            it = c.listings.erase(it);
        } else {
            ++it;
        }
    }
}

void DropAll(Cache& c) {
    if (c.notify >= 0) ::close(c.notify);
    c.notify = -1;
    c.notifyFailed = false;
    c.listings.clear();
    c.watched.clear();
}

int Notifier(Cache& c) {
    pid_t self = ThisProcess();
    if (c.notify >= 0 && c.owner != self) {
        // A forked child shares its parent's instance: start afresh.
        c.listings.clear();
        c.watched.clear();
        c.notify = -1;
        c.notifyFailed = false;
    }
    if (c.notify < 0 && !c.notifyFailed) {
        c.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        c.notifyFailed = c.notify < 0;
        c.owner = self;
    }
    return c.notify;
}

void Apply(Cache& c, const struct inotify_event& ev) {
    if (ev.mask & IN_Q_OVERFLOW) {
        // Changes were lost: nothing cached can be trusted.
        for (auto& [wd, dir] : c.watched) ::inotify_rm_watch(c.notify, wd);
        c.listings.clear();
        c.watched.clear();
        return;
    }
    auto w = c.watched.find(ev.wd);
    if (w == c.watched.end()) return;
    const std::string dir = w->second;
    if (ev.mask & IN_IGNORED) {
        c.watched.erase(w);
        auto l = c.listings.find(dir);
        if (l != c.listings.end() && l->second.watch == ev.wd) {
            l->second.watch = -1;
            DropTree(c, dir);
        }
        return;
    }
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        DropTree(c, dir);
        return;
    }
    if (ev.len == 0) return;
    auto l = c.listings.find(dir);
    if (l == c.listings.end()) return;
    std::string_view name(ev.name);
    if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
        l->second.Add(name, (ev.mask & IN_ISDIR) ? DT_DIR : DT_UNKNOWN);
    } else if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) {
        l->second.Remove(name);
        if (ev.mask & IN_ISDIR) DropTree(c, dir + "/" + std::string(name));
    }
}

void Drain(Cache& c) {
    if (c.notify < 0 || c.watched.empty() || c.owner != ThisProcess()) return;
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = ::read(c.notify, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(p);
            Apply(c, *ev);
            p += sizeof(struct inotify_event) + ev->len;
        }
    }
}

// Reads `dir` into `l`. With a watch, the watch is set up first, so that a change made while
// the directory is read is applied afterwards and none is lost.
bool Build(Cache& c, const std::string& dir, Listing& l, bool watch) {
    l.byLower.clear();
    l.indexText.Clear();
    l.noneAtHand = false;
    int fd = watch ? Notifier(c) : -1;
    if (fd >= 0 && l.watch < 0) {
        int wd = ::inotify_add_watch(fd, dir.c_str(), kWatchMask);
        if (wd >= 0) {
            auto old = c.watched.find(wd);
            if (old != c.watched.end() && old->second != dir) {
                // The same directory under another name: that listing goes, the watch stays.
                auto ol = c.listings.find(old->second);
                if (ol != c.listings.end()) {
                    ol->second.watch = -1;
                    std::string gone = old->second;
                    c.watched.erase(old);
                    DropTree(c, gone);
                }
            }
            l.watch = wd;
            c.watched[wd] = dir;
        }
    }
    // The directory's identity and time stamp come from the descriptor its entries are read
    // through, taken before the first entry is read.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    struct stat st;
    if (::fstat(dirFd, &st) != 0) {
        ::close(dirFd);
        return false;
    }
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.settled = ChangedLongAgo(st);
    // Names in one directory are unique: no check for one already listed.
    alignas(struct dirent64) char buf[32768];
    bool complete = false;
    for (;;) {
        ssize_t n = ::getdents64(dirFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        for (ssize_t off = 0; off < n;) {
            auto* e = reinterpret_cast<struct dirent64*>(buf + off);
            off += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            l.byLower.emplace(FoldedName(e->d_name), ListedName{e->d_name, e->d_type});
        }
    }
    ::close(dirFd);
    if (complete && l.settled) {
        // Read well after the directory's last change: worth keeping for other processes.
        std::vector<ListedName> names;
        names.reserve(l.byLower.size());
        for (const auto& [key, n] : l.byLower) names.push_back(n);
        WriteListingIndex(st, names);
    }
    return complete;
}

// Takes the listing of `dir` from its index, when one holds for the directory as it is now
// (`st`, its status).
bool LoadIndex(const struct stat& st, Listing& l) {
    if (!S_ISDIR(st.st_mode)) return false;
    IndexText text;
    if (!ReadListingIndex(st, text)) return false;
    l.byLower.clear();
    l.indexText = std::move(text);
    l.noneAtHand = false;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.settled = true;   // written from a settled listing, and the stamp has not moved since
    return true;
}

// Whether a time-stamped listing still holds for the directory whose status is now `st`: same
// directory, same change time, and built well after that change (host file systems stamp
// directories with a coarse clock, so a listing built within a moment of a change could miss
// a later change in the same tick).
bool StampHolds(const Listing& l, const struct stat& st) {
    return l.settled && l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Starts watching a listing that holds now; kept only when the directory did not change
// meanwhile, so that no change falls between the listing and its watch.
void Watch(Cache& c, const std::string& dir, Listing& l) {
    int fd = Notifier(c);
    if (fd < 0 || l.watch >= 0) return;
    int wd = ::inotify_add_watch(fd, dir.c_str(), kWatchMask);
    if (wd < 0) return;
    struct stat st;
    if (c.watched.count(wd) || ::stat(dir.c_str(), &st) != 0 || !StampHolds(l, st)) {
        if (!c.watched.count(wd)) ::inotify_rm_watch(fd, wd);
        return;
    }
    l.watch = wd;
    c.watched[wd] = dir;
}

// A new, empty entry for `dir`, the cache and its watches kept bounded.
std::unordered_map<std::string, Listing>::iterator NewEntry(Cache& c, const std::string& dir) {
    if (c.listings.size() >= kMaxListings) {
        for (auto& [wd, d] : c.watched) ::inotify_rm_watch(c.notify, wd);
        c.listings.clear();
        c.watched.clear();
    }
    return c.listings.emplace(dir, Listing{}).first;
}

// Counts a lookup of `dir` made without a watched listing; the kWatchAfterMisses-th reads the
// directory and watches it, so that the lookups after it need no call. Answers whether `l` is
// watched now; a directory that cannot be read loses its entry (and those below it).
bool WatchWhenAskedOften(Cache& c, const std::string& dir, Listing& l) {
    if (l.watch >= 0) return true;
    if (++l.unwatchedAsks < kWatchAfterMisses) return false;
    l.unwatchedAsks = 0;
    if (Build(c, dir, l, true)) return l.watch >= 0;
    DropTree(c, dir);
    return false;
}

// The current listing of `dir`, built when missing or stale; nullptr when it cannot be read,
// or, unless `mayRead`, when none is at hand without reading the directory.
Listing* Current(Cache& c, const std::string& dir, bool mayRead = true) {
    auto it = c.listings.find(dir);
    if (it != c.listings.end() && it->second.watch >= 0) return &it->second;
    struct stat st;
    const bool statted = ::stat(dir.c_str(), &st) == 0;
    if (it != c.listings.end() && statted && StampHolds(it->second, st)) {
        // A listing used again and again is watched, so that its lookups need no stat.
        if (++it->second.uses >= kWatchAfterUses) Watch(c, dir, it->second);
        return &it->second;
    }
    if (it == c.listings.end()) it = NewEntry(c, dir);
    // A large listing that went stale is watched from now on: rebuilding it for every change
    // would make filling a directory cost the square of its size. Small ones are read again,
    // which costs less than a watch (a process that holds one pays for it when it ends).
    bool watch = it->second.Size() >= kWatchFrom;
    // A kept listing is written only from one read well after the directory's last change: a
    // directory changed a moment ago has none that holds.
    if (!watch && it->second.watch < 0 && statted && ChangedLongAgo(st) && LoadIndex(st, it->second))
        return &it->second;
    if (!mayRead) return nullptr;
    if (!Build(c, dir, it->second, watch)) {
        DropTree(c, dir);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

bool ChangedLongAgo(const struct stat& st) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    long long ageNs = (static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
    return ageNs > 100LL * 1000000LL;
}

pid_t ThisProcess() {
    static pid_t pid = [] {
        ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
        return ::getpid();
    }();
    return pid;
}

namespace {
thread_local bool t_caughtUp = false;
}

CatchUpOnce::CatchUpOnce() : outer_(!t_caughtUp) {
    if (outer_) CatchUpListings();
    t_caughtUp = true;
}

CatchUpOnce::~CatchUpOnce() {
    if (outer_) t_caughtUp = false;
}

bool CatchUpOnce::Active() { return t_caughtUp; }

void CatchUpListings() {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    Drain(c);
}

bool FindListed(const std::string& dir, std::string_view name, ListedName& found) {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    Listing* l = Current(c, dir);
    if (!l) return false;
    ListedName* e = l->Find(name);
    if (!e) return false;
    found = *e;
    return true;
}

Watched FindWatched(const std::string& dir, std::string_view name, ListedName& found, bool mayWatch) {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    auto it = c.listings.find(dir);
    if (mayWatch && it == c.listings.end()) it = NewEntry(c, dir);
    if (it == c.listings.end() || !(mayWatch ? WatchWhenAskedOften(c, dir, it->second) : it->second.watch >= 0))
        return Watched::NotWatched;
    ListedName* e = it->second.Find(name);
    if (!e) return Watched::Missing;
    found = *e;
    return Watched::Found;
}

Watched FindAtHand(const std::string& dir, std::string_view name, ListedName& found) {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    // A directory found without a listing here is not asked again: its lookups go by the
    // exact name, as they would have without this first try, until it is asked often.
    auto known = c.listings.find(dir);
    if (known != c.listings.end() && known->second.noneAtHand && !WatchWhenAskedOften(c, dir, known->second))
        return Watched::NotWatched;
    Listing* l = Current(c, dir, false);
    if (!l) {
        auto it = c.listings.find(dir);
        if (it != c.listings.end()) it->second.noneAtHand = true;
        return Watched::NotWatched;
    }
    ListedName* e = l->Find(name);
    if (!e) return Watched::Missing;
    found = *e;
    return Watched::Found;
}

void NoteListedType(const std::string& dir, std::string_view name, unsigned char type) {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    auto it = c.listings.find(dir);
    if (it == c.listings.end()) return;
    if (ListedName* e = it->second.Find(name); e && e->stored == name) e->type = type;
}

void ForgetListings() {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    if (c.owner == ThisProcess()) DropAll(c);
    else {
        c.listings.clear();
        c.watched.clear();
        c.notify = -1;
        c.notifyFailed = false;
    }
}

}  // namespace krn::internal
