// The kernel's table of what it knows of each open handle. Not for programs.
#pragma once
#include <cstdint>

namespace krn::internal {

// What the kernel knows of an open handle.
struct HandleInfo {
    bool kernelFile = false;   // opened by Open (sharing locks, cap accounting)
    char drive = 0;
    std::uint32_t access = 0;  // mode:: access bits
    bool isVolume = false;
    bool archiveSet = false;   // made or replaced with the archive bit: a write need not set it
    bool unnamed = false;      // a file with no name yet (CreateUnnamed), until PlaceUnnamed
};
void RegisterHandle(int fd, const HandleInfo& info);
void ForgetHandle(int fd);
bool LookupHandle(int fd, HandleInfo& info);

}  // namespace krn::internal
