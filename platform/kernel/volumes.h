// Volumes: allocation and label queries, readiness, hard-error pop-ups.
#pragma once
#include <cstdint>
#include <string>

#include "platform/kernel/errors.h"

namespace krn {

#pragma pack(push, 1)
// The answer of the allocation level.
struct FsAllocation {
    std::uint32_t fileSystemId;
    std::uint32_t sectorsPerUnit;
    std::uint32_t allocationUnits;
    std::uint32_t unitsAvailable;
    std::uint16_t bytesPerSector;
};
// The answer of the volume-label level.
struct FsVolumeLabel {
    std::uint32_t serialNumber;
    std::uint8_t labelLength;
    char label[64];
};
#pragma pack(pop)
static_assert(sizeof(FsAllocation) == 18);
static_assert(sizeof(FsVolumeLabel) == 69);

// Levels of the file-system information query.
inline constexpr std::uint32_t kFsAllocation = 0x0100;    // an FsAllocation
inline constexpr std::uint32_t kFsVolumeLabel = 0x0200;   // an FsVolumeLabel

// The file-system information query: `drive` 1 = A: (0 = current drive), `level` kFsAllocation
// or kFsVolumeLabel, the answer written into `buffer` of `size` bytes (BufferOverflow when too
// small). An empty removable drive answers NotReady (21); an unknown drive InvalidDrive (15).
Rc VolumeStats(std::uint32_t drive, std::uint32_t level, void* buffer, std::uint32_t size);

// Typed forms of the same queries.
Rc QueryAllocation(char drive, FsAllocation& alloc);
Rc QueryVolumeLabel(char drive, std::string& label, std::uint32_t& serial);
// Free bytes on a drive (cap − used, never more than the host has).
Rc QueryFreeBytes(char drive, std::uint64_t& freeBytes);

// Hard-error pop-ups: a flag only; there are no pop-ups.
void SetErrorPopups(bool on);
bool ErrorPopups();

}  // namespace krn
