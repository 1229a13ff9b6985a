// Volume queries: allocation (a capped drive's from its usage, see usage.h) and labels.
#include "platform/kernel/volumes.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cstring>

#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/usage.h"

namespace krn {

namespace {

// Answers how much room a drive has and what its label and serial number are, from the machine's
// configuration, the host's file system and the drive's usage record. VolumeStats is the raw
// entry: it turns a drive number into a letter, picks the typed query by level and copies the
// packed answer into the caller's buffer only once that query has succeeded. The typed queries can
// also be called directly with a letter. The pop-up flag is separate process-wide state that no
// query here reads.
constexpr std::uint32_t kBytesPerSector = 512;
std::atomic<bool> g_popups{true};

// The fields are widened before the multiplication so that a large volume cannot overflow a
// narrower type. On failure `*total` stays untouched, so the caller sets it beforehand.
std::uint64_t HostFree(const std::string& root, std::uint64_t* total = nullptr) {
    struct statvfs vs;
    if (::statvfs(root.c_str(), &vs) != 0) return 0;
    if (total) *total = static_cast<std::uint64_t>(vs.f_blocks) * vs.f_frsize;
    return static_cast<std::uint64_t>(vs.f_bavail) * vs.f_frsize;
}

char DriveOf(std::uint32_t drive) {
    if (drive == 0) {
        std::uint32_t cur, map;
        QueryCurrentDisk(cur, map);
        drive = cur;
    }
    // 0 means no such drive, which VolumeStats turns into InvalidDrive; 3 gives 'C'.
    if (drive > 26) return 0;
    return static_cast<char>('A' + drive - 1);
}

}  // namespace


Rc QueryAllocation(char driveLetter, FsAllocation& a) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(driveLetter)));
    const DriveConfig* d = Machine().Drive(drive);
    if (!d) return err::InvalidDrive;
    std::string root;
    if (Rc rc = DriveHostDir(drive, root)) return rc;
    std::uint64_t hostTotal = 0;
    HostFree(root, &hostTotal);
    std::uint64_t limit = internal::DriveUsage::Limit(drive);
    std::uint64_t total = limit ? limit : hostTotal;
    std::uint64_t freeBytes = 0;
    if (Rc rc = internal::DriveUsage::FreeBytes(drive, freeBytes)) return rc;
    // FsAllocation holds unit counts in 32 bits, so the unit doubles until the total fits: 2 TiB
    // is 2^32 sectors of 512 bytes, one too many, hence 2 sectors per unit and 2^31 units.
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
    // Called for its error alone; `root` is not read afterwards.
    if (Rc rc = DriveHostDir(d->letter, root)) return rc;
    const MediumConfig* md = m.Medium(InsertedMedium(d->letter));
    if (!md) return err::NotReady;
    label = md->label;
    serial = md->serial;
    return err::Ok;
}

Rc QueryFreeBytes(char drive, std::uint64_t& freeBytes) {
    if (!Machine().Drive(drive)) return err::InvalidDrive;
    return internal::DriveUsage::FreeBytes(static_cast<char>(std::toupper(static_cast<unsigned char>(drive))), freeBytes);
}

Rc VolumeStats(std::uint32_t drive, std::uint32_t level, void* buffer, std::uint32_t size) {
    char l = DriveOf(drive);
    if (!l || !Machine().Drive(l)) return err::InvalidDrive;
    if (level == kFsAllocation) {
        if (size < sizeof(FsAllocation)) return err::BufferOverflow;
        FsAllocation a{};
        if (Rc rc = QueryAllocation(l, a)) return rc;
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
        // At most 63 bytes, so that the zeroed `v` keeps a NUL behind the text: a label of 70
        // bytes answers a labelLength of 63.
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
