// A capped drive's usage, kept in a record per drive in the machine directory ("usage/X", or
// "usage/X-MEDIUM" for a removable drive's medium), so that no program walks a drive to learn
// what it holds.
//
// The record is a cache of the truth, never the truth itself: it holds the bytes the drive's
// files take, a serial that every count of the drive changes, and a line for each process that
// is changing the drive now (its mark: process id, start time, and the bytes of its files with
// no name yet). It is small whatever the drive holds, so that reading or writing it costs the
// same on a drive of ten directories as on one of ten thousand. It is counted afresh, by a walk
// of the drive by handles (no path strings, no links followed, any depth), whenever it cannot
// be trusted: missing, not a regular file of at most a few KB, a damaged line or checksum, a
// value out of range, or the mark of a process that has ended (killed: what it left half-done
// is found by the count, and its temporaries are removed on the way, never counted).
//
// Every change of a named file runs under an exclusive lock on the record, with the file's
// bytes measured just before and just after it: two writers of the same file at once are
// counted one after the other, and a change that would pass the cap is refused before it is
// made. A process counts the drive again before it refuses room, once per change of the record
// by others, so that room freed on the host is found.
//
// Files with no name yet (see CreateUnnamed) count in their writer's mark: they are in no
// directory a count could find, and a writer killed before it placed them leaves nothing. Such
// a writer reserves room ahead of its writes (its credit, at most 64 KB and a sixteenth of the
// cap): the files it writes next take their room from the credit without a change of the
// record, and what is left goes back when the process ends or starts a program. A file it
// places stays in its mark until its next change of the record: the total is right all along,
// and a count of the drive made meanwhile (which finds the file) shows in the serial; the
// writer then counts the drive itself rather than count the file twice.
//
// Changes made on the host outside the kernel are not followed as they happen (that would cost
// a look at every directory): they are found by the next count.
#include "platform/kernel/usage.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/identity.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/resets.h"
#include "platform/kernel/visible.h"

namespace krn::internal {

namespace {

constexpr std::size_t kMostRecord = 16 * 1024;   // a record larger than this is damaged
constexpr std::size_t kMostWriters = 256;          // marks a record may hold

struct Writer {
    pid_t pid = 0;
    std::uint64_t start = 0;   // the process's start time, so that a reused id is told apart
    std::uint64_t bytes = 0;   // its files with no name yet, and its credit
};

struct Record {
    std::uint64_t bound = 0;   // `used` is never above this (the limit, or a count above it)
    std::uint64_t used = 0;
    std::uint64_t serial = 0;
    // The drive's directory when it was counted: device, inode and birth time (an inode number
    // is soon given to a directory made anew).
    std::uint64_t rootDev = 0, rootIno = 0, rootBorn = 0;
    std::vector<Writer> writers;
};

std::mutex g_mutex;   // one user of the records at a time within the process

// Says once per process what was wrong with a record file.
void WarnOnce(const std::string& what) {
    static auto& said = *new std::set<std::string>;   // used at exit too: never destroyed
    if (said.insert(what).second) std::fprintf(stderr, "%s: %s\n", RunningProgramName().c_str(), VisibleText(what).c_str());
}

// The start time of process `pid` (in clock ticks since the host started), 0 when it has ended
// (a zombie has).
std::uint64_t StartOf(pid_t pid) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    std::string_view s(buf, static_cast<std::size_t>(n));
    // The state follows the command name in parentheses, which may itself hold ")"; the start
    // time is the 20th field after it.
    const std::size_t close = s.rfind(')');
    if (close == std::string_view::npos || close + 2 >= s.size()) return 0;
    if (s[close + 2] == 'Z' || s[close + 2] == 'X') return 0;
    std::size_t pos = close + 2;
    for (int field = 0; field < 19; ++field) {
        pos = s.find(' ', pos);
        if (pos == std::string_view::npos) return 0;
        ++pos;
    }
    std::uint64_t start = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') start = start * 10 + static_cast<unsigned>(s[pos++] - '0');
    return start;
}

std::uint64_t OwnStart() {
    static pid_t of = 0;
    static std::uint64_t start = 0;
    if (of != ThisProcess()) {
        of = ThisProcess();
        start = StartOf(of);
    }
    return start;
}

// Whether the process a mark names still runs: its id, and its start time read once.
bool Runs(const Writer& w) {
    if (w.pid == ThisProcess()) return w.start == OwnStart();
    if (::kill(w.pid, 0) != 0 && errno == ESRCH) return false;
    // Under g_mutex; never destroyed, as the records are settled by a handler at exit.
    static auto& seen = *new std::unordered_map<pid_t, std::uint64_t>;
    auto it = seen.find(w.pid);
    if (it == seen.end() || it->second != w.start) {
        const std::uint64_t start = StartOf(w.pid);
        if (start != w.start) return false;
        seen[w.pid] = start;
    }
    return true;
}

// What this process holds in a record beside its open unnamed files: its mark, room reserved
// ahead (the credit), and files placed since its last change of the record.
struct Holding {
    pid_t owner = 0;                // a forked child holds none of its parent's
    char drive = 0;
    std::string root;               // the drive's host directory
    bool marked = false;            // its mark is in the record
    std::uint64_t credit = 0;
    std::uint64_t mostCredit = 0;   // what the credit holds at most (0: none taken)
    std::uint64_t placed = 0;
    std::uint64_t serialSeen = 0;   // the record's serial at this process's last change of it
    std::uint64_t countedAt = 0;    // the serial of this process's last count (0: none)
};
std::unordered_map<std::string, Holding> g_holdings;   // by record path

std::uint64_t CreditFor(std::uint64_t limit) { return std::min<std::uint64_t>(64 * 1024, limit / 16); }

Holding& OwnHolding(const std::string& key) {
    Holding& h = g_holdings[key];
    if (h.owner != ThisProcess()) h = Holding{ThisProcess()};
    return h;
}

// A serial no earlier count of any record is likely to have had.
std::uint64_t NewSerial() {
    static std::atomic<std::uint64_t> counter{0};
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    std::uint64_t x = static_cast<std::uint64_t>(t.tv_sec) * 1000000007ull + static_cast<std::uint64_t>(t.tv_nsec);
    x ^= static_cast<std::uint64_t>(ThisProcess()) << 40;
    x += ++counter * 0x9E3779B97F4A7C15ull;
    return x ? x : 1;
}

std::string RecordKey(char drive) {
    const MachineConfig& m = Machine();
    const DriveConfig* d = m.Drive(drive);
    std::string key(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive))));
    if (d && d->removable) {
        key += '-';
        for (char c : InsertedMedium(drive)) key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return m.dir + "/usage/" + key;
}

// ---- Counting the drive ----

// The writer a temporary's name holds (".~vyr<pid>.<n>"), 0 for another name.
pid_t TempWriter(std::string_view name) {
    if (!host::IsTempName(name)) return 0;
    name.remove_prefix(host::kTempPrefix.size());
    long long pid = 0;
    for (char c : name) {
        if (c == '.') break;
        pid = pid * 10 + (c - '0');
    }
    return static_cast<pid_t>(pid);
}

// Whether the writer of a temporary has ended: gone, or a zombie not yet reaped (one killed
// whose parent went with it is reaped only later), which writes no more.
bool WriterEnded(pid_t pid) { return (::kill(pid, 0) != 0 && errno == ESRCH) || StartOf(pid) == 0; }

struct Count {
    std::uint64_t bytes = 0;
    bool lost = false;   // the tree moved under the count: count again
};

// Directory levels whose handles a count keeps open; below them it goes back up by "..", with
// the identity checked, so that a tree of any depth takes a bounded number of descriptors.
constexpr int kKeptLevels = 48;

// Counts the regular files below the directory open as `fd` (which it may close and open
// again: -1 on return when the tree moved). Temporaries of ended writers are removed.
void CountBelow(int& fd, const struct stat& self, int depth, Count& c) {
    std::vector<std::string> subdirs;
    {
        const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!d) {
            if (listFd >= 0) ::close(listFd);
            return;
        }
        const pid_t me = ThisProcess();
        while (dirent* e = ::readdir(d)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (const pid_t w = TempWriter(name); w && w != me && WriterEnded(w)) {
                // A temporary of a writer that has ended: removed, and never counted.
                if (::unlinkat(::dirfd(d), name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
                    std::error_code ec;
                    std::filesystem::remove_all("/proc/self/fd/" + std::to_string(::dirfd(d)) + "/" + name, ec);
                }
                continue;
            }
            struct stat st;
            if (::fstatat(::dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) c.bytes += static_cast<std::uint64_t>(st.st_size);
            else if (S_ISDIR(st.st_mode)) subdirs.emplace_back(name);
        }
        ::closedir(d);
    }
    const bool deep = depth >= kKeptLevels;
    for (const auto& name : subdirs) {
        int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        struct stat cst;
        if (::fstat(child, &cst) != 0) {
            ::close(child);
            continue;
        }
        if (deep) {
            ::close(fd);
            fd = -1;
        }
        CountBelow(child, cst, depth + 1, c);
        if (deep) {
            struct stat back;
            fd = child >= 0 ? ::openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            if (fd >= 0 && (::fstat(fd, &back) != 0 || back.st_dev != self.st_dev || back.st_ino != self.st_ino)) {
                ::close(fd);
                fd = -1;
            }
        }
        if (child >= 0) ::close(child);
        if (fd < 0) {
            c.lost = true;
            return;
        }
    }
}

// The bytes of every regular file below `root`.
std::uint64_t CountDrive(const std::string& root) {
    Count c;
    for (int attempt = 0; attempt < 3; ++attempt) {
        c = Count{};
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return 0;
        struct stat st;
        if (::fstat(fd, &st) == 0) CountBelow(fd, st, 0, c);
        if (fd >= 0) ::close(fd);
        if (!c.lost) break;
    }
    return c.bytes;
}

// ---- The record's text ----

bool ParseNumber(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 20 || (s.size() > 1 && s[0] == '0')) return false;
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const unsigned d = static_cast<unsigned>(c - '0');
        if (n > (~0ull - d) / 10) return false;   // would overflow
        n = n * 10 + d;
    }
    out = n;
    return true;
}

// A checksum of the record's text and of the record file's identity: a line changed by hand,
// a record torn by a writer killed in the middle, or one copied from elsewhere does not match.
std::uint64_t Checksum(std::string_view text, ino_t ino) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ static_cast<std::uint64_t>(ino);
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

constexpr std::string_view kFirstLine = "drive usage 2\n";

// Reads a record; false when any line is not as written, the checksum does not match or a
// value is out of range. One pass over the text.
bool Parse(std::string_view text, ino_t ino, Record& r) {
    r = Record{};
    if (!text.starts_with(kFirstLine)) return false;
    const std::size_t sumAt = text.rfind("sum ");
    if (sumAt == std::string_view::npos || text.back() != '\n') return false;
    std::uint64_t sum = 0;
    {
        std::string_view s = text.substr(sumAt + 4, text.size() - sumAt - 5);
        if (s.size() != 16) return false;
        for (char c : s) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            sum = sum * 16 + static_cast<unsigned>(d);
        }
    }
    if (sum != Checksum(text.substr(0, sumAt), ino)) return false;
    std::string_view body = text.substr(kFirstLine.size(), sumAt - kFirstLine.size());
    int seen = 0;   // bound, used, serial, root in that order
    while (!body.empty()) {
        const std::size_t nl = body.find('\n');
        if (nl == std::string_view::npos) return false;
        std::string_view line = body.substr(0, nl);
        body.remove_prefix(nl + 1);
        auto word = [&line]() {
            const std::size_t sp = line.find(' ');
            std::string_view w = line.substr(0, sp);
            line = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
            return w;
        };
        const std::string_view key = word();
        std::uint64_t a = 0, b = 0, c = 0;
        if (seen < 3) {
            static constexpr std::string_view kKeys[] = {"bound", "used", "serial"};
            if (key != kKeys[seen] || !ParseNumber(word(), a) || !line.empty()) return false;
            (seen == 0 ? r.bound : seen == 1 ? r.used : r.serial) = a;
            ++seen;
        } else if (seen == 3) {
            if (key != "root" || !ParseNumber(word(), r.rootDev) || !ParseNumber(word(), r.rootIno) ||
                !ParseNumber(word(), r.rootBorn) || !line.empty())
                return false;
            ++seen;
        } else {
            if (key != "w" || !ParseNumber(word(), a) || !ParseNumber(word(), b) || !ParseNumber(word(), c) ||
                !line.empty())
                return false;
            if (a == 0 || a > 0x7FFFFFFF || b == 0 || r.writers.size() >= kMostWriters) return false;
            r.writers.push_back({static_cast<pid_t>(a), b, c});
        }
    }
    if (seen < 4) return false;
    // In range: the bytes used within the bound, each mark within it, no sum that wraps round.
    if (r.used > r.bound) return false;
    std::uint64_t total = r.used;
    for (const auto& w : r.writers) {
        if (w.bytes > r.bound || total + w.bytes < total) return false;
        total += w.bytes;
    }
    return true;
}

std::string Format(const Record& r, ino_t ino) {
    std::string text(kFirstLine);
    text += "bound " + std::to_string(r.bound) + "\nused " + std::to_string(r.used) + "\nserial " + std::to_string(r.serial) + "\nroot " +
            std::to_string(r.rootDev) + " " + std::to_string(r.rootIno) + " " + std::to_string(r.rootBorn) + "\n";
    for (const auto& w : r.writers)
        text += "w " + std::to_string(w.pid) + " " + std::to_string(w.start) + " " + std::to_string(w.bytes) + "\n";
    char sum[32];
    std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(Checksum(text, ino)));
    return text + sum;
}

std::uint64_t MarkedBytes(const Record& r) {
    std::uint64_t n = 0;
    for (const auto& w : r.writers) n += w.bytes;
    return n;
}

Writer* OwnMark(Record& r) {
    for (auto& w : r.writers)
        if (w.pid == ThisProcess()) return &w;
    return nullptr;
}

// Adds `delta` to this process's marked bytes (never below 0), making its mark if need be.
void AddMarked(Record& r, std::int64_t delta) {
    Writer* w = OwnMark(r);
    if (!w) {
        if (delta <= 0 || r.writers.size() >= kMostWriters) return;
        r.writers.push_back({ThisProcess(), OwnStart(), 0});
        w = &r.writers.back();
    }
    if (delta < 0 && static_cast<std::uint64_t>(-delta) >= w->bytes) w->bytes = 0;
    else w->bytes = static_cast<std::uint64_t>(static_cast<std::int64_t>(w->bytes) + delta);
}

void AddUsed(Record& r, std::int64_t delta) {
    if (delta < 0 && static_cast<std::uint64_t>(-delta) > r.used) r.used = 0;
    else r.used = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.used) + delta);
}

// ---- The record file ----

// Record files this process keeps open, by path (opened once; closed when the process ends).
std::unordered_map<std::string, int> g_open;
pid_t g_openBy = 0;   // the process that opened them: a forked child opens its own, as a
                      // lock belongs to the open file and would be shared with the parent

// Opens the record at `path`: never through a link, never waiting on a FIFO; whatever else is
// there in its place (a link, a FIFO) is removed and a record made anew. -1 when none can be
// kept (a directory there, the usage directory not one): the drive is then counted at every use.
int OpenRecord(const std::string& path) {
    const std::string dir = path.substr(0, path.rfind('/'));
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat ds;
        if (::fstatat(AT_FDCWD, dir.c_str(), &ds, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)) break;
            continue;
        }
        if (!S_ISDIR(ds.st_mode)) {
            WarnOnce(dir + ": is not a directory: drive usage is counted at every change");
            return -1;
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EISDIR) {
            WarnOnce(path + ": is a directory: drive usage is counted at every change");
            return -1;
        }
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
        const int e = fd >= 0 ? 0 : errno;
        if (fd >= 0) ::close(fd);
        if (fd < 0 && e != ELOOP) break;
        // A link or a FIFO where the record was: the name is the machine's, so it is taken back.
        WarnOnce(path + (e == ELOOP ? ": was a link" : ": was not a regular file") + ": the record is made anew");
        if (::unlink(path.c_str()) != 0) break;
    }
    return -1;
}

int RecordFd(const std::string& path) {
    if (g_openBy != ThisProcess()) {
        for (auto& [p, fd] : g_open) ::close(fd);
        g_open.clear();
        g_openBy = ThisProcess();
    }
    auto it = g_open.find(path);
    if (it != g_open.end()) return it->second;
    const int fd = OpenRecord(path);
    if (fd >= 0) g_open.emplace(path, fd);
    return fd;
}

void ForgetRecordFd(const std::string& path) {
    auto it = g_open.find(path);
    if (it == g_open.end()) return;
    ::close(it->second);
    g_open.erase(it);
}

// The record of a drive, locked for the time of one change.
class Locked {
public:
    explicit Locked(const std::string& path) {
        // A record removed or replaced on the host since this process opened it has no name
        // left: it is opened afresh, so that every user of the drive locks the same file.
        for (int attempt = 0; attempt < 3; ++attempt) {
            fd_ = RecordFd(path);
            if (fd_ < 0) return;
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
            if (::fstat(fd_, &st_) == 0 && st_.st_nlink > 0) return;
            ::flock(fd_, LOCK_UN);
            ForgetRecordFd(path);
        }
        fd_ = -1;
    }
    ~Locked() {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Reads the record; false when it cannot be trusted (see Parse), or is larger than any
    // record (not read at all then).
    bool Read(Record& r) {
        text_.clear();
        if (static_cast<std::uint64_t>(st_.st_size) > kMostRecord) return false;
        text_.resize(static_cast<std::size_t>(st_.st_size));
        std::size_t got = 0;
        while (got < text_.size()) {
            ssize_t n = ::pread(fd_, text_.data() + got, text_.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text_.resize(got);
        return Parse(text_, st_.st_ino, r);
    }
    void Write(const Record& r) {
        const std::string text = Format(r, st_.st_ino);
        if (text == text_) return;   // unchanged
        if (::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            (void)::ftruncate(fd_, 0);   // a damaged record is counted afresh by its next user
            return;
        }
        if (text.size() < static_cast<std::size_t>(st_.st_size) || text.size() < text_.size())
            (void)::ftruncate(fd_, static_cast<off_t>(text.size()));
        text_ = text;
    }

private:
    int fd_ = -1;
    struct stat st_ {};   // the record's status once locked
    std::string text_;    // its text as read
};

void Recount(Record& r, const std::string& root, Holding& h) {
    r.used = CountDrive(root);
    r.serial = NewSerial();
    h.countedAt = r.serial;
}

// Brings `r` up to date with this process's holding: the files it placed since its last
// change move into the drive's count (or are found by a count: `counted` when `r` was counted
// since they were placed, and a count of the drive now when another process counted it
// meanwhile). A credit the record no longer holds (a record made anew) is gone.
void SettleHolding(Holding& h, Record& r, bool counted) {
    if (h.placed) {
        AddMarked(r, -static_cast<std::int64_t>(h.placed));
        if (!counted && r.serial == h.serialSeen) r.used += h.placed;
        else if (!counted) Recount(r, h.root, h);
        h.placed = 0;
    }
    const Writer* w = OwnMark(r);
    h.credit = std::min(h.credit, w ? w->bytes : 0);
    h.marked = w != nullptr;
    h.serialSeen = r.serial;
}

void SettleAtExit() {
    static const bool registered = [] { return std::atexit([] { DriveUsage::Settle(true); }) == 0; }();
    (void)registered;
}

enum class Mark { No, Yes };

// Runs `change(record, holding)` on the current record of `drive`, counted afresh first when
// it cannot be trusted, with this process's mark in it when `mark`, and stores what it leaves.
// Answers false when the drive is not ready.
template <typename Change>
bool WithRecord(char drive, std::uint64_t limit, Mark mark, Change&& change) {
    std::string root;
    if (DriveHostDir(drive, root) != err::Ok) return false;
    // The machine is asked before the lock is taken: opening a machine takes the machine's
    // lock and then forgets these records, so the two locks are always taken in that order.
    const std::string key = RecordKey(drive);
    std::lock_guard lock(g_mutex);
    Holding& h = OwnHolding(key);
    h.root = root;
    h.drive = drive;
    struct statx rootSt {};
    ::statx(AT_FDCWD, root.c_str(), 0, STATX_INO | STATX_BTIME, &rootSt);
    const std::uint64_t rootDev = (static_cast<std::uint64_t>(rootSt.stx_dev_major) << 32) | rootSt.stx_dev_minor;
    const std::uint64_t rootBorn = (rootSt.stx_mask & STATX_BTIME)
                                       ? static_cast<std::uint64_t>(rootSt.stx_btime.tv_sec) * 1000000000ull + rootSt.stx_btime.tv_nsec
                                       : 0;
    Locked rec(key);
    Record r;
    bool counted = false;
    // A drive's directory made anew on the host holds other files than those counted.
    if (!rec.ok() || !rec.Read(r) || r.rootDev != rootDev || r.rootIno != rootSt.stx_ino || r.rootBorn != rootBorn) {
        r = Record{};
        Recount(r, root, h);
        counted = true;
    }
    // Marks of processes that have ended: what they left half-done is found by a count.
    if (std::erase_if(r.writers, [](const Writer& w) { return !Runs(w); }) > 0 && !counted) {
        Recount(r, root, h);
        counted = true;
    }
    SettleHolding(h, r, counted);
    if (mark == Mark::Yes && !h.marked && r.writers.size() < kMostWriters) {
        r.writers.push_back({ThisProcess(), OwnStart(), 0});
        h.marked = true;
        SettleAtExit();
    }
    change(r, h);
    r.bound = std::max(limit, r.used);
    r.rootDev = rootDev;
    r.rootIno = rootSt.stx_ino;
    r.rootBorn = rootBorn;
    if (rec.ok()) rec.Write(r);
    return true;
}

// Bytes taken on the drive: its files and every writer's unnamed files and credit.
std::uint64_t Taken(const Record& r) { return r.used + MarkedBytes(r); }

std::uint64_t SizeOf(const CountedFile& f) {
    struct stat st;
    const int rc = f.fd >= 0 ? ::fstat(f.fd, &st) : ::fstatat(f.dirFd, f.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    return rc == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Whether `growth` fits below `limit`; counts the drive once first when it does not and this
// process has not counted it since the record last changed.
bool Fits(Record& r, Holding& h, std::uint64_t growth, std::uint64_t limit) {
    if (Taken(r) + growth <= limit) return true;
    if (h.countedAt == r.serial) return false;
    Recount(r, h.root, h);
    return Taken(r) + growth <= limit;
}

}  // namespace

std::uint64_t DriveUsage::Limit(char drive) { return DriveLimitNow(drive); }

Rc DriveUsage::FreeBytes(char drive, std::uint64_t& freeBytes) {
    std::string root;
    if (Rc rc = DriveHostDir(drive, root)) return rc;
    struct statvfs vs;
    const std::uint64_t host =
        ::statvfs(root.c_str(), &vs) == 0 ? static_cast<std::uint64_t>(vs.f_bavail) * vs.f_frsize : 0;
    const std::uint64_t limit = Limit(drive);
    if (!limit) {
        freeBytes = host;
        return err::Ok;
    }
    std::uint64_t used = 0;
    WithRecord(drive, limit, Mark::No, [&](Record& r, Holding& h) {
        // This process's own credit is room it still has.
        used = Taken(r) - std::min(Taken(r), h.credit);
    });
    freeBytes = std::min(used >= limit ? 0 : limit - used, host);
    return err::Ok;
}

void DriveUsage::BeforeChange(char drive) {
    const std::uint64_t limit = Limit(drive);
    if (!limit) return;
    {
        const std::string key = RecordKey(drive);
        std::lock_guard lock(g_mutex);
        if (OwnHolding(key).marked) return;
    }
    WithRecord(drive, limit, Mark::Yes, [](Record&, Holding&) {});
}

Rc DriveUsage::Change(char drive, const CountedFile& file, const SizeAfter& after, const std::function<int()>& change,
                      Bytes bytes) {
    const std::uint64_t limit = Limit(drive);
    if (!limit) return FromErrno(change());
    Rc rc = err::Ok;
    bool ran = false;
    WithRecord(drive, limit, Mark::Yes, [&](Record& r, Holding& h) {
        const std::uint64_t before = SizeOf(file);
        if (bytes == Bytes::New) {
            const std::uint64_t want = after(before);
            if (want > before && !Fits(r, h, want - before, limit)) {
                rc = err::DiskFull;
                return;
            }
        }
        ran = true;
        const int e = change();
        if (bytes == Bytes::New) AddUsed(r, static_cast<std::int64_t>(SizeOf(file)) - static_cast<std::int64_t>(before));
        else if (e == 0) AddUsed(r, -static_cast<std::int64_t>(before));
        rc = FromErrno(e);
    });
    if (!ran && rc == err::Ok) rc = FromErrno(change());   // the drive is not ready: the change says so
    return rc;
}

Rc DriveUsage::ReserveUnplaced(char drive, std::uint64_t growth) {
    const std::uint64_t limit = Limit(drive);
    if (!limit || !growth) return err::Ok;
    {
        const std::string key = RecordKey(drive);
        std::lock_guard lock(g_mutex);
        Holding& h = OwnHolding(key);
        if (h.credit >= growth) {
            h.credit -= growth;
            return err::Ok;
        }
    }
    bool room = false;
    WithRecord(drive, limit, Mark::Yes, [&](Record& r, Holding& h) {
        // From the credit first, what it lacks from the record, with a new credit beside it
        // where the cap leaves room.
        const std::uint64_t need = growth > h.credit ? growth - h.credit : 0;
        if (!Fits(r, h, need, limit)) return;
        room = true;
        h.mostCredit = CreditFor(limit);
        const std::uint64_t ahead = Taken(r) + need + h.mostCredit <= limit ? h.mostCredit : 0;
        AddMarked(r, static_cast<std::int64_t>(need + ahead));
        h.credit = h.credit + need + ahead - growth;
    });
    return room ? err::Ok : err::DiskFull;
}

void DriveUsage::ReleaseUnplaced(char drive, std::uint64_t bytes) {
    const std::uint64_t limit = Limit(drive);
    if (!limit || !bytes) return;
    {
        // Room a file with no name gives back goes into the credit, as far as it holds.
        const std::string key = RecordKey(drive);
        std::lock_guard lock(g_mutex);
        Holding& h = OwnHolding(key);
        const std::uint64_t kept = std::min(bytes, h.mostCredit - std::min(h.mostCredit, h.credit));
        h.credit += kept;
        bytes -= kept;
        if (!bytes) return;
    }
    WithRecord(drive, limit, Mark::Yes, [&](Record& r, Holding&) { AddMarked(r, -static_cast<std::int64_t>(bytes)); });
}

void DriveUsage::PlacedNew(char drive, int fd) {
    if (!Limit(drive)) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return;
    const std::string key = RecordKey(drive);
    std::lock_guard lock(g_mutex);
    Holding& h = OwnHolding(key);
    h.drive = drive;
    h.placed += static_cast<std::uint64_t>(st.st_size);
    SettleAtExit();
}

Rc DriveUsage::PlacedOver(char drive, int fd, int dirFd, const std::string& leaf, const std::function<int()>& place) {
    const std::uint64_t limit = Limit(drive);
    if (!limit) return FromErrno(place());
    int e = 0;
    bool ran = false;
    WithRecord(drive, limit, Mark::Yes, [&](Record& r, Holding&) {
        const std::uint64_t before = SizeOf(CountedFile{dirFd, leaf});
        const std::uint64_t bytes = SizeOf(CountedFile{-1, "", fd});
        ran = true;
        if ((e = place()) != 0) return;
        AddMarked(r, -static_cast<std::int64_t>(bytes));
        AddUsed(r, static_cast<std::int64_t>(bytes) - static_cast<std::int64_t>(before));
    });
    if (!ran) e = place();
    return FromErrno(e);
}

void DriveUsage::Settle(bool ending) {
    std::vector<char> drives;
    {
        std::lock_guard lock(g_mutex);
        for (auto& [key, h] : g_holdings)
            if (h.owner == ThisProcess() && h.drive && (h.credit || h.placed || (ending && h.marked)))
                drives.push_back(h.drive);
    }
    // Each record takes the files placed and the credit back, and at the end the mark; those
    // of a medium taken out since are gone with it (its next user counts it afresh).
    for (char d : drives) {
        const std::uint64_t limit = Limit(d);
        if (!limit) continue;
        WithRecord(d, limit, Mark::No, [&](Record& r, Holding& h) {
            if (h.credit) AddMarked(r, -static_cast<std::int64_t>(h.credit));
            h.credit = 0;
            if (ending) {
                std::erase_if(r.writers, [](const Writer& w) { return w.pid == ThisProcess(); });
                h.marked = false;
            }
        });
    }
}

void DriveUsage::ForgetMachine() {
    std::lock_guard lock(g_mutex);
    // The machine opened may be another: what this process holds goes back to the records it
    // was taken from, whose drives are known by their host directories, and its marks leave them.
    for (auto& [key, h] : g_holdings) {
        if (h.owner != ThisProcess() || !(h.credit || h.placed || h.marked)) continue;
        Locked rec(key);
        Record r;
        if (rec.ok() && rec.Read(r)) {
            SettleHolding(h, r, false);
            if (h.credit) AddMarked(r, -static_cast<std::int64_t>(h.credit));
            std::erase_if(r.writers, [](const Writer& w) { return w.pid == ThisProcess(); });
            rec.Write(r);
        }
    }
    g_holdings.clear();
}

std::uint64_t DriveUsage::Recount(char drive) {
    std::uint64_t used = 0;
    const std::uint64_t limit = Limit(drive);
    if (!limit) return 0;
    WithRecord(drive, limit, Mark::No, [&](Record& r, Holding& h) {
        krn::internal::Recount(r, h.root, h);
        used = r.used;
    });
    return used;
}

namespace {
const bool g_forgetsMachine = (AddProcessReset(&DriveUsage::ForgetMachine), true);
}  // namespace

}  // namespace krn::internal
