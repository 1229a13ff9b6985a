// Volume queries and size caps.
#include "platform/kernel/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/internal.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"

namespace krn {

namespace {

constexpr std::uint32_t kBytesPerSector = 512;
std::atomic<bool> g_popups{true};

struct Usage {
    std::string root;
    std::uint64_t used = 0;
    bool valid = false;
};
std::mutex g_usageMutex;
std::unordered_map<char, Usage> g_usage;

std::uint64_t Walk(const std::string& root) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2) && !it->is_symlink(e2)) total += it->file_size(e2);
    }
    return total;
}

// The limit a drive's contents may reach: its cap, or its medium's size; 0 when none.
std::uint64_t Limit(char drive) {
    const MachineConfig& m = Machine();
    const DriveConfig* d = m.Drive(drive);
    if (!d) return 0;
    if (!d->removable) return d->cap;
    const MediumConfig* md = m.Medium(InsertedMedium(d->letter));
    return md ? md->size : 0;
}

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
    if (drive > 26) return 0;
    return static_cast<char>('A' + drive - 1);
}

}  // namespace

namespace internal {

std::uint64_t DriveBytesUsed(char drive, const std::string& hostRoot) {
    {
        std::lock_guard lock(g_usageMutex);
        auto it = g_usage.find(drive);
        if (it != g_usage.end() && it->second.valid && it->second.root == hostRoot) return it->second.used;
    }
    std::uint64_t used = Walk(hostRoot);
    std::lock_guard lock(g_usageMutex);
    g_usage[drive] = Usage{hostRoot, used, true};
    return used;
}

void DriveUsageChanged(char drive, std::int64_t delta) {
    std::lock_guard lock(g_usageMutex);
    auto it = g_usage.find(drive);
    if (it == g_usage.end() || !it->second.valid) return;
    if (delta < 0 && static_cast<std::uint64_t>(-delta) > it->second.used) it->second.used = 0;
    else it->second.used = static_cast<std::uint64_t>(static_cast<std::int64_t>(it->second.used) + delta);
}

void ForgetUsage(char drive) {
    std::lock_guard lock(g_usageMutex);
    g_usage.erase(drive);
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
    // Other processes may have written since: count afresh for each query.
    ForgetUsage(drive);
    std::uint64_t used = DriveBytesUsed(drive, root);
    std::uint64_t capFree = used >= limit ? 0 : limit - used;
    freeBytes = std::min(capFree, host);
    return err::Ok;
}

Rc CheckRoom(char drive, std::uint64_t growth) {
    std::uint64_t limit = Limit(drive);
    if (!limit) return err::Ok;
    std::string root;
    if (Rc rc = DriveHostDir(drive, root)) return rc;
    std::uint64_t used = DriveBytesUsed(drive, root);
    if (used + growth > limit) {
        // Recount once before refusing: others may have freed room.
        ForgetUsage(drive);
        used = DriveBytesUsed(drive, root);
        if (used + growth > limit) return err::DiskFull;
    }
    return err::Ok;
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
