// Volume queries and size caps.
#include "platform/kernel/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/internal.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/usage.h"

namespace krn {

namespace {

// Answers questions about a drive's space and label, and keeps its recorded usage in step with
// file changes. Both halves turn on Limit: a drive without a limit reports the host's own numbers,
// and changes on it are not counted. On a limited drive ReserveRoom books growth beforehand, and
// the Reservation gives the bytes back when it ends unless it was marked kept. VolumeStats maps a
// drive number to a letter, runs a typed query and copies the packed answer out.
constexpr std::uint32_t kBytesPerSector = 512;
std::atomic<bool> g_popups{true};

// The limit a drive's contents may reach: its cap, or its medium's size; 0 when none.
std::uint64_t Limit(char drive) {
    const MachineConfig& m = Machine();
    const DriveConfig* d = m.Drive(drive);
    if (!d) return 0;
    if (!d->removable) return d->cap;
    // The limit follows the inserted medium and is looked up on each call, so it can change
    // between two calls. An empty removable drive gives 0, the same answer as a fixed drive
    // without a cap.
    const MediumConfig* md = m.Medium(InsertedMedium(d->letter));
    return md ? md->size : 0;
}

// On failure the answer is 0 and `total` keeps what the caller put there, so callers set it first.
// f_bavail leaves out blocks reserved for privileged processes, and both counts are in units of
// f_frsize.
std::uint64_t HostFree(const std::string& root, std::uint64_t* total = nullptr) {
    struct statvfs vs;
    if (::statvfs(root.c_str(), &vs) != 0) return 0;
    if (total) *total = static_cast<std::uint64_t>(vs.f_blocks) * vs.f_frsize;
    return static_cast<std::uint64_t>(vs.f_bavail) * vs.f_frsize;
}

// Number 3 gives 'A' + 3 - 1 = 'C'. Numbers above 26 give 0, which VolumeStats answers as
// InvalidDrive.
char DriveOf(std::uint32_t drive) {
    if (drive == 0) {
        std::uint32_t cur, map;
        QueryCurrentDisk(cur, map);
        drive = cur;
    }
    if (drive > 26) return 0;
    return static_cast<char>('A' + drive - 1);
}

}  // namespace

namespace internal {

void DriveUsageChanged(char drive, std::int64_t delta, Counted counted) {
    if (delta && Limit(drive)) CountUsage(drive, delta, counted);
}

void UnplacedFilePlaced(char drive, int fd, std::uint64_t replacedSize) {
    if (!Limit(drive)) return;
    struct stat st;
    // A file whose size cannot be read counts as empty; the bytes of the file it replaced are
    // still passed on.
    if (::fstat(fd, &st) != 0) st.st_size = 0;
    if (st.st_size > 0 || replacedSize) CountPlaced(drive, static_cast<std::uint64_t>(st.st_size), replacedSize);
}

void DirectoryChanged(char drive, const std::string& relDir) {
    if (Limit(drive)) RestampDirectory(drive, relDir);
}

void DirectoryChangedLater(char drive, const std::string& relDir) {
    if (Limit(drive)) RestampLater(drive, relDir);
}

void BeforeChange(char drive) {
    if (Limit(drive)) CheckInUsage(drive);
}

void DirectoryMoved(char drive) {
    if (Limit(drive)) ForgetUsageRecord(drive);
}

Rc DriveFreeBytes(char drive, std::uint64_t& freeBytes) {
    std::string root;
    if (Rc rc = DriveHostDir(drive, root)) return rc;
    std::uint64_t host = HostFree(root);
    std::uint64_t limit = Limit(drive);
    if (!limit) {
        freeBytes = host;
        return err::Ok;
    }
    // Other processes' writes are in the record; changes made on the host are looked for.
    std::uint64_t used = DriveBytesUsed(drive, true);
    // Usage can stand above the limit, for instance after a smaller medium size was configured;
    // the unsigned subtraction would then wrap to a huge number.
    std::uint64_t capFree = used >= limit ? 0 : limit - used;
    freeBytes = std::min(capFree, host);
    return err::Ok;
}

Rc ReserveRoom(char drive, std::uint64_t growth, Reservation& reservation, Counted counted) {
    reservation = Reservation{};
    std::uint64_t limit = Limit(drive);
    if (!limit || !growth) return err::Ok;
    // Before refusing, look once for room freed on the host.
    if (!TryReserve(drive, growth, limit, false, counted) && !TryReserve(drive, growth, limit, true, counted))
        return err::DiskFull;
    // Filled in only after the booking succeeded, because the destructor gives back whatever
    // `bytes` says.
    reservation.drive = drive;
    reservation.bytes = growth;
    reservation.counted = counted;
    return err::Ok;
}

Reservation::~Reservation() {
    if (bytes && !kept) DriveUsageChanged(drive, -static_cast<std::int64_t>(bytes), counted);
}

}  // namespace internal

Rc QueryAllocation(char driveLetter, FsAllocation& a) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(driveLetter)));
    const DriveConfig* d = Machine().Drive(drive);
    if (!d) return err::InvalidDrive;
    std::string root;
    if (Rc rc = DriveHostDir(drive, root)) return rc;
    std::uint64_t hostTotal = 0;
    HostFree(root, &hostTotal);
    std::uint64_t limit = Limit(drive);
    std::uint64_t total = limit ? limit : hostTotal;
    std::uint64_t freeBytes = 0;
    if (Rc rc = internal::DriveFreeBytes(drive, freeBytes)) return rc;
    std::uint32_t spu = 1;
    while (total / (static_cast<std::uint64_t>(kBytesPerSector) * spu) > 0xFFFFFFFFull) spu *= 2;
    std::uint64_t unit = static_cast<std::uint64_t>(kBytesPerSector) * spu;
    a.fileSystemId = 0;
    a.sectorsPerUnit = spu;
    a.allocationUnits = static_cast<std::uint32_t>(total / unit);
    a.unitsAvailable = static_cast<std::uint32_t>(std::min<std::uint64_t>(freeBytes / unit, 0xFFFFFFFFull));
    a.bytesPerSector = static_cast<std::uint16_t>(kBytesPerSector);
    return err::Ok;
}

Rc QueryVolumeLabel(char driveLetter, std::string& label, std::uint32_t& serial) {
    const MachineConfig& m = Machine();
    const DriveConfig* d = m.Drive(driveLetter);
    if (!d) return err::InvalidDrive;
    if (!d->removable) {
        label = d->label;
        serial = d->serial;
        return err::Ok;
    }
    std::string root;
    // On a removable drive label and serial belong to the medium, so the drive must resolve to a
    // host directory and have a configured medium first.
    if (Rc rc = DriveHostDir(d->letter, root)) return rc;
    const MediumConfig* md = m.Medium(InsertedMedium(d->letter));
    if (!md) return err::NotReady;
    label = md->label;
    serial = md->serial;
    return err::Ok;
}

Rc QueryFreeBytes(char drive, std::uint64_t& freeBytes) {
    if (!Machine().Drive(drive)) return err::InvalidDrive;
    return internal::DriveFreeBytes(static_cast<char>(std::toupper(static_cast<unsigned char>(drive))), freeBytes);
}

Rc VolumeStats(std::uint32_t drive, std::uint32_t level, void* buffer, std::uint32_t size) {
    char l = DriveOf(drive);
    if (!l || !Machine().Drive(l)) return err::InvalidDrive;
    if (level == kFsAllocation) {
        if (size < sizeof(FsAllocation)) return err::BufferOverflow;
        FsAllocation a{};
        if (Rc rc = QueryAllocation(l, a)) return rc;
        // The answer is built in a local structure, so a failed query leaves the caller's buffer
        // untouched and its alignment does not matter.
        std::memcpy(buffer, &a, sizeof a);
        return err::Ok;
    }
    if (level == kFsVolumeLabel) {
        if (size < sizeof(FsVolumeLabel)) return err::BufferOverflow;
        std::string label;
        std::uint32_t serial = 0;
        if (Rc rc = QueryVolumeLabel(l, label, serial)) return rc;
        FsVolumeLabel v{};
        v.serialNumber = serial;
        // At most 63 of the 64 bytes are filled, so the zeroed structure keeps a closing NUL. A
        // label of 70 bytes gives labelLength 63.
        std::size_t n = std::min<std::size_t>(label.size(), sizeof v.label - 1);
        std::memcpy(v.label, label.data(), n);
        v.labelLength = static_cast<std::uint8_t>(n);
        std::memcpy(buffer, &v, sizeof v);
        return err::Ok;
    }
    return err::InvalidLevel;
}

void SetErrorPopups(bool on) { g_popups = on; }
bool ErrorPopups() { return g_popups; }

}  // namespace krn
