// Drive usage for size caps, kept in a record per drive in the machine directory, so that no
// program walks a drive to learn what it holds.
//
// The record ("usage/X", or "usage/X-MEDIUM" for a removable drive's medium) holds the bytes
// the drive's files take and the identity and change time of every directory seen when it
// was last counted. Every kernel writer updates it under an exclusive lock on the record:
// a write that grows the drive reserves its growth there before it writes, so two writers at
// once never pass the cap together. Changes made on the host outside the kernel show in the
// directories' change times: a process checks them when it first uses the record, on every
// free-space query and before it refuses a write, and counts the drive afresh when one moved.
// Files with no name yet (see CreateUnnamed) are counted apart, by the process writing them:
// they are in no directory a count could find, and a writer killed before it placed them
// leaves nothing, so the next user of the record drops the bytes of processes that ended.
// A writer of such files reserves room ahead of its writes (its credit, a few dozen KB at
// most): the files it writes next take their room from the credit without a change of the
// record, and what is left goes back when the process ends or starts a program. Meanwhile the
// others see that much less free space (the writer itself does not), and near the cap one of
// them can be refused room that the credit holds. A file it places stays among its unplaced
// bytes until its next change of the record: the total is right all along, and a count of
// the drive made meanwhile (which finds the file) shows in the record's serial, which every
// count changes; the writer then counts the drive itself rather than count the file twice
// (until then the others see the file counted twice: less free space, never more).
// A writer that ended without that change (killed) leaves a drive counted afresh.
// A kernel change re-stamps the directory it changed (a file created or renamed at the record's
// next change, or when the process starts a program or ends, whichever comes first); a host
// change to the same directory meanwhile, or in the same tick of the host's clock, is then
// seen only at the next count (the margin).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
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
#include <unordered_map>
#include <vector>

#include "platform/kernel/internal.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/usage.h"

namespace krn::internal {

namespace {

struct DirStamp {
    std::string rel;   // relative to the drive's root, "" the root
    ino_t ino = 0;
    struct timespec mtime {};
};

struct Unplaced {
    pid_t writer = 0;
    std::uint64_t bytes = 0;
};

struct Record {
    std::uint64_t used = 0;
    std::uint64_t serial = 0;         // changed by every count of the drive
    std::vector<Unplaced> unplaced;   // by writer, each with bytes
    std::vector<DirStamp> dirs;
    // The stamp lines of `dirs` as the record file holds them, while `dirs` is unchanged: a
    // record is written after every change of the bytes used, and its stamps rarely move.
    std::string dirsText;
    bool dirsTextValid = false;
};

std::mutex g_mutex;                 // one user of the records at a time within the process
std::set<std::string> g_checked;    // records whose stamps this process has checked

// What this process's unplaced bytes in a record hold beside its open unnamed files: room
// reserved ahead (the credit), and files placed since its last change of the record.
struct Holding {
    pid_t owner = 0;                // a forked child holds none of its parent's
    char drive = 0;
    std::string root;               // the drive's host directory
    std::uint64_t credit = 0;
    std::uint64_t mostCredit = 0;   // what the credit holds at most (0: none taken)
    std::uint64_t placed = 0;
    std::uint64_t serialSeen = 0;   // the record's serial at this process's last change of it
};
std::unordered_map<std::string, Holding> g_holdings;   // by record path

// The most room reserved ahead on a drive capped at `limit`: small against the cap, so that a
// small drive lends little of its room to one writer.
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
    std::string key(1, drive);
    if (d && d->removable) {
        key += '-';
        for (char c : InsertedMedium(drive)) key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return m.dir + "/usage/" + key;
}

bool StampOf(const std::string& root, const std::string& rel, DirStamp& s) {
    struct stat st;
    std::string path = rel.empty() ? root : root + "/" + rel;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    s.rel = rel;
    s.ino = st.st_ino;
    s.mtime = st.st_mtim;
    return true;
}

// Counts the drive: every regular file below the root (links are not followed).
Record Walk(const std::string& root) {
    Record r;
    DirStamp top;
    if (StampOf(root, "", top)) r.dirs.push_back(top);
    std::error_code ec;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_symlink(e2)) continue;
        if (it->is_directory(e2)) {
            DirStamp s;
            if (StampOf(root, fs::relative(it->path(), root, e2).string(), s)) r.dirs.push_back(std::move(s));
        } else if (it->is_regular_file(e2)) {
            r.used += it->file_size(e2);
        }
    }
    return r;
}

// Counts `r`'s drive afresh. A count finds only named files: the unplaced bytes `r` holds are
// kept as they were.
void Recount(Record& r, const std::string& root) {
    std::vector<Unplaced> unplaced = std::move(r.unplaced);
    r = Walk(root);
    r.unplaced = std::move(unplaced);
    r.serial = NewSerial();
}

bool StampsHold(const std::string& root, const Record& r) {
    if (r.dirs.empty()) return false;
    for (const auto& d : r.dirs) {
        DirStamp now;
        if (!StampOf(root, d.rel, now) || now.ino != d.ino || now.mtime.tv_sec != d.mtime.tv_sec ||
            now.mtime.tv_nsec != d.mtime.tv_nsec)
            return false;
    }
    return true;
}

bool Parse(const std::string& text, Record& r) {
    r = Record{};
    const char* p = text.c_str();
    unsigned long long used = 0;
    int n = 0;
    if (std::sscanf(p, "used %llu\n%n", &used, &n) != 1 || n == 0) return false;
    r.used = used;
    p += n;
    if (*p == 's') {
        unsigned long long serial = 0;
        n = 0;
        if (std::sscanf(p, "serial %llu\n%n", &serial, &n) != 1 || n == 0) return false;
        r.serial = serial;
        p += n;
    }
    const char* dirsBegin = p;
    while (*p == 'd') {
        unsigned long long ino = 0;
        long long sec = 0, nsec = 0;
        n = 0;
        if (std::sscanf(p, "d %llu %lld %lld %n", &ino, &sec, &nsec, &n) != 3 || n == 0) return false;
        p += n;
        const char* eol = std::strchr(p, '\n');
        if (!eol) return false;
        DirStamp s;
        s.rel.assign(p, eol);
        if (s.rel == ".") s.rel.clear();
        s.ino = static_cast<ino_t>(ino);
        s.mtime.tv_sec = static_cast<time_t>(sec);
        s.mtime.tv_nsec = static_cast<long>(nsec);
        r.dirs.push_back(std::move(s));
        p = eol + 1;
    }
    r.dirsText.assign(dirsBegin, p);
    r.dirsTextValid = true;
    while (*p == 'u') {
        long long writer = 0;
        unsigned long long bytes = 0;
        n = 0;
        if (std::sscanf(p, "u %lld %llu\n%n", &writer, &bytes, &n) != 2 || n == 0 || writer <= 0) return false;
        r.unplaced.push_back({static_cast<pid_t>(writer), bytes});
        p += n;
    }
    return std::strcmp(p, "end\n") == 0;
}

std::string Format(Record& r) {
    if (!r.dirsTextValid) {
        r.dirsText.clear();
        for (const auto& d : r.dirs) {
            r.dirsText += "d " + std::to_string(d.ino) + " " + std::to_string(d.mtime.tv_sec) + " " +
                          std::to_string(d.mtime.tv_nsec) + " " + (d.rel.empty() ? std::string(".") : d.rel) + "\n";
        }
        r.dirsTextValid = true;
    }
    std::string text = "used " + std::to_string(r.used) + "\nserial " + std::to_string(r.serial) + "\n" + r.dirsText;
    for (const auto& u : r.unplaced) text += "u " + std::to_string(u.writer) + " " + std::to_string(u.bytes) + "\n";
    return text + "end\n";
}

std::uint64_t UnplacedBytes(const Record& r) {
    std::uint64_t n = 0;
    for (const auto& u : r.unplaced) n += u.bytes;
    return n;
}

// Drops the unplaced bytes of writers that have ended: their unnamed files went with them.
// Answers whether it dropped any: files they placed may be among those bytes.
bool DropEndedWriters(Record& r) {
    const pid_t self = ThisProcess();
    return std::erase_if(r.unplaced, [&](const Unplaced& u) {
               return u.writer != self && ::kill(u.writer, 0) != 0 && errno == ESRCH;
           }) > 0;
}

// Adds `delta` to this process's unplaced bytes (never below 0).
void AddUnplaced(Record& r, std::int64_t delta) {
    const pid_t self = ThisProcess();
    auto it = std::find_if(r.unplaced.begin(), r.unplaced.end(), [&](const Unplaced& u) { return u.writer == self; });
    if (it == r.unplaced.end()) {
        if (delta <= 0) return;
        it = r.unplaced.insert(r.unplaced.end(), Unplaced{self, 0});
    }
    if (delta < 0 && static_cast<std::uint64_t>(-delta) >= it->bytes) r.unplaced.erase(it);
    else it->bytes = static_cast<std::uint64_t>(static_cast<std::int64_t>(it->bytes) + delta);
}

std::uint64_t OwnUnplaced(const Record& r) {
    const pid_t self = ThisProcess();
    for (const auto& u : r.unplaced)
        if (u.writer == self) return u.bytes;
    return 0;
}

// Brings `r` up to date with this process's holding: the files it placed since its last
// change move into the drive's count (or are found by a count: `counted` when `r` was counted
// since they were placed, and a count of the drive now when another process counted it
// meanwhile). A credit the record no longer holds (a damaged record, one made anew) is gone.
void SettleHolding(const std::string& key, Record& r, const std::string& root, bool counted) {
    Holding& h = OwnHolding(key);
    h.root = root;
    if (h.placed) {
        AddUnplaced(r, -static_cast<std::int64_t>(h.placed));
        if (!counted && r.serial == h.serialSeen) r.used += h.placed;
        else if (!counted) Recount(r, root);
        h.placed = 0;
    }
    h.credit = std::min(h.credit, OwnUnplaced(r));
    h.serialSeen = r.serial;
}

// The last record each process read or wrote, by record path, with its text: a record found
// unchanged since is used as it is instead of being parsed again.
struct KnownRecord {
    std::string text;
    Record record;
};
std::unordered_map<std::string, KnownRecord> g_known;

// Record files this process keeps open, by path (opened once; closed when the process ends).
std::unordered_map<std::string, int> g_open;

pid_t g_openBy = 0;   // the process that opened them: a forked child opens its own, as a
                      // lock belongs to the open file and would be shared with the parent

int RecordFd(const std::string& path) {
    if (g_openBy != ThisProcess()) {
        for (auto& [p, fd] : g_open) ::close(fd);
        g_open.clear();
        g_openBy = ThisProcess();
    }
    auto it = g_open.find(path);
    if (it != g_open.end()) return it->second;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT) {
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0777);
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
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
    // Reads the record into `known`, parsing it only when its text changed since this process
    // last read or wrote it.
    bool Read(KnownRecord& known) {
        std::string text(static_cast<std::size_t>(st_.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::pread(fd_, text.data() + got, text.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        size_ = got;
        if (!text.empty() && text == known.text) return true;
        known.text.clear();
        if (!Parse(text, known.record)) return false;
        known.text = std::move(text);
        return true;
    }
    void Write(KnownRecord& known) const {
        std::string text = Format(known.record);
        if (text.size() == size_ && text == known.text) return;   // unchanged
        if (::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            (void)::ftruncate(fd_, 0);   // a damaged record is counted afresh by its next user
            known.text.clear();
            return;
        }
        if (text.size() < size_) (void)::ftruncate(fd_, static_cast<off_t>(text.size()));
        known.text = std::move(text);
    }

private:
    int fd_ = -1;
    struct stat st_ {};      // the record's status once locked
    std::size_t size_ = 0;   // the record's size when read
};

// Runs `change` on the current record of `drive` (counted afresh when missing, damaged, or
// changed on the host since; `recheck` checks the stamps even when this process has already)
// and stores what it leaves. Answers false when the drive has no record to keep.
void Restamp(Record& r, const std::string& root, const std::string& relDir);

// Directories whose restamp waits for the next change of their drive's record (by record).
struct LaterRestamps {
    char drive = 0;
    std::set<std::string> dirs;
};
std::unordered_map<std::string, LaterRestamps> g_pending;

// `change` is called as change(record, root, key).
template <typename Change>
bool WithRecord(char drive, bool recheck, Change&& change) {
    std::string root;
    if (DriveHostDir(drive, root) != err::Ok) return false;
    // The machine is asked before the lock is taken: opening a machine takes the machine's
    // lock and then forgets these records, so the two locks are always taken in that order.
    const std::string key = RecordKey(drive);
    std::lock_guard lock(g_mutex);
    Locked rec(key);
    KnownRecord& known = g_known[key];
    Record& r = known.record;
    bool have = rec.ok() && rec.Read(known);
    bool check = recheck || !g_checked.count(key);
    if (!have) r = Record{};   // a damaged record keeps nothing
    bool counted = !have || (check && !StampsHold(root, r));
    if (counted) Recount(r, root);
    if (!r.unplaced.empty() && DropEndedWriters(r) && !counted) {
        Recount(r, root);
        counted = true;
    }
    SettleHolding(key, r, root, counted);
    g_checked.insert(key);
    if (auto p = g_pending.find(key); p != g_pending.end()) {
        for (const auto& dir : p->second.dirs) Restamp(r, root, dir);
        g_pending.erase(p);
    }
    change(r, root, key);
    if (rec.ok()) rec.Write(known);
    else known.text.clear();
    return true;
}

}  // namespace

std::uint64_t DriveBytesUsed(char drive, bool recheck) {
    std::uint64_t used = 0;
    WithRecord(drive, recheck, [&](Record& r, const std::string&, const std::string& key) {
        // This process's own credit is room it still has.
        used = r.used + UnplacedBytes(r) - OwnHolding(key).credit;
    });
    return used;
}

namespace {

void AddUsed(Record& r, std::int64_t delta) {
    if (delta < 0 && static_cast<std::uint64_t>(-delta) > r.used) r.used = 0;
    else r.used = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.used) + delta);
}

// Reserves `growth` for a file with no name yet: from this process's credit first, and what
// the credit lacks from the record, with a new credit beside it where the cap leaves room.
bool ReserveUnplaced(Record& r, Holding& h, std::uint64_t growth, std::uint64_t limit) {
    const std::uint64_t need = growth > h.credit ? growth - h.credit : 0;
    const std::uint64_t taken = r.used + UnplacedBytes(r);
    if (taken + need > limit) return false;
    h.mostCredit = CreditFor(limit);
    const std::uint64_t ahead = taken + need + h.mostCredit <= limit ? h.mostCredit : 0;
    AddUnplaced(r, static_cast<std::int64_t>(need + ahead));
    h.credit = h.credit + need + ahead - growth;
    return true;
}

// Gives the credit back to the record.
void ReturnCredit(Record& r, Holding& h) {
    if (h.credit) AddUnplaced(r, -static_cast<std::int64_t>(h.credit));
    h.credit = 0;
}

void SettleAtExit() {
    static const bool registered = [] { return std::atexit([] { SettleRecords(); }) == 0; }();
    (void)registered;
}

}  // namespace

bool TryReserve(char drive, std::uint64_t growth, std::uint64_t limit, bool recheck, Counted counted) {
    if (counted == Counted::Unplaced) {
        const std::string key = RecordKey(drive);
        std::lock_guard lock(g_mutex);
        Holding& h = OwnHolding(key);
        if (h.credit >= growth) {
            h.credit -= growth;
            return true;
        }
    }
    bool room = false;
    WithRecord(drive, recheck, [&](Record& r, const std::string&, const std::string& key) {
        if (counted == Counted::Unplaced) {
            Holding& h = OwnHolding(key);
            h.drive = drive;
            room = ReserveUnplaced(r, h, growth, limit);
            if (h.credit) SettleAtExit();
            return;
        }
        room = r.used + UnplacedBytes(r) + growth <= limit;
        if (room) r.used += growth;
    });
    return room;
}

void CountUsage(char drive, std::int64_t delta, Counted counted) {
    if (counted == Counted::Unplaced && delta < 0) {
        // Room a file with no name gives back goes into the credit, as far as it holds.
        const std::string key = RecordKey(drive);
        std::lock_guard lock(g_mutex);
        Holding& h = OwnHolding(key);
        const std::uint64_t kept =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(-delta), h.mostCredit - std::min(h.mostCredit, h.credit));
        h.credit += kept;
        delta += static_cast<std::int64_t>(kept);
        if (!delta) return;
    }
    WithRecord(drive, false, [&](Record& r, const std::string&, const std::string&) {
        if (counted == Counted::Unplaced) AddUnplaced(r, delta);
        else AddUsed(r, delta);
    });
}

void CountPlaced(char drive, std::uint64_t bytes, std::uint64_t replaced) {
    if (!replaced) {
        // Counted in the drive's files at this process's next change of the record.
        const std::string key = RecordKey(drive);
        std::lock_guard lock(g_mutex);
        Holding& h = OwnHolding(key);
        h.drive = drive;
        h.placed += bytes;
        SettleAtExit();
        return;
    }
    WithRecord(drive, false, [&](Record& r, const std::string&, const std::string&) {
        AddUnplaced(r, -static_cast<std::int64_t>(bytes));
        r.used += bytes;
        AddUsed(r, -static_cast<std::int64_t>(replaced));
    });
}

namespace {

void Restamp(Record& r, const std::string& root, const std::string& relDir) {
    DirStamp now;
    bool exists = StampOf(root, relDir, now);
    bool found = false;
    for (auto it = r.dirs.begin(); it != r.dirs.end();) {
        const std::string& k = it->rel;
        bool below = !relDir.empty() && k.size() > relDir.size() && k.compare(0, relDir.size(), relDir) == 0 &&
                     k[relDir.size()] == '/';
        if (k == relDir && exists) {
            if (it->ino != now.ino || it->mtime.tv_sec != now.mtime.tv_sec || it->mtime.tv_nsec != now.mtime.tv_nsec) {
                *it = now;
                r.dirsTextValid = false;
            }
            found = true;
        } else if (!exists && (k == relDir || below)) {
            it = r.dirs.erase(it);
            r.dirsTextValid = false;
            continue;
        }
        ++it;
    }
    if (exists && !found) {
        r.dirs.push_back(now);
        r.dirsTextValid = false;
    }
}

}  // namespace

void RestampDirectory(char drive, const std::string& relDir) {
    WithRecord(drive, false, [&](Record& r, const std::string& root, const std::string&) { Restamp(r, root, relDir); });
}

void RestampLater(char drive, const std::string& relDir) {
    const std::string key = RecordKey(drive);
    std::lock_guard lock(g_mutex);
    SettleAtExit();
    LaterRestamps& later = g_pending[key];
    later.drive = drive;
    later.dirs.insert(relDir);
}

void SettleRecords() {
    std::vector<char> drives;
    {
        std::lock_guard lock(g_mutex);
        for (const auto& [key, later] : g_pending) drives.push_back(later.drive);
        for (auto& [key, h] : g_holdings)
            if (h.owner == ThisProcess() && (h.credit || h.placed) && !g_pending.count(key)) drives.push_back(h.drive);
    }
    // Each record takes the restamps left for it, the files placed and the credit back; those
    // of a medium taken out since are gone with it (its next user counts it afresh).
    for (char d : drives)
        WithRecord(d, false, [](Record& r, const std::string&, const std::string& key) { ReturnCredit(r, OwnHolding(key)); });
    std::lock_guard lock(g_mutex);
    g_pending.clear();
}

void ForgetUsageRecord(char drive) {
    std::string root;
    if (DriveHostDir(drive, root) != err::Ok) return;
    const std::string key = RecordKey(drive);
    std::lock_guard lock(g_mutex);
    Locked rec(key);
    KnownRecord& known = g_known[key];
    if (rec.ok()) {
        // Read for the record's size, which the new one may not fill, and its unplaced bytes.
        if (!rec.Read(known)) known.record = Record{};
        Recount(known.record, root);
        SettleHolding(key, known.record, root, true);
        rec.Write(known);
    }
    g_checked.insert(key);
}

void CheckInUsage(char drive) {
    {
        const std::string key = RecordKey(drive);
        std::lock_guard lock(g_mutex);
        if (g_checked.count(key)) return;
    }
    WithRecord(drive, false, [](Record&, const std::string&, const std::string&) {});
}

void ForgetCheckedRecords() {
    std::lock_guard lock(g_mutex);
    // The machine opened may be another: what this process holds goes back to the records it
    // was taken from, whose drives are known by their host directories.
    for (auto& [key, h] : g_holdings) {
        if (h.owner != ThisProcess() || !(h.credit || h.placed)) continue;
        Locked rec(key);
        KnownRecord& known = g_known[key];
        if (rec.ok() && rec.Read(known)) {
            SettleHolding(key, known.record, h.root, false);
            ReturnCredit(known.record, h);
            rec.Write(known);
        }
        h.credit = h.placed = 0;
    }
    g_checked.clear();
    g_pending.clear();
    g_known.clear();
}

}  // namespace krn::internal
