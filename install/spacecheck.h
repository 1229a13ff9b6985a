// The plan of the free-space check: what the ticked groups need on each drive, and which
// drives have too little room, in letter order.
#pragma once
#include <cstdint>

#include "install/state.h"

struct SpaceShortage {
    char letter;                   // the drive
    std::uint32_t requiredBytes;   // what the ticked groups aimed at it need together
    std::uint32_t freeBytes;       // what it has
};

// Sets every DriveEntry's requiredBytes to the sum of the ticked groups' requiredBytes aimed at
// it, then lists the drives whose requiredBytes exceed their freeBytes (equal is enough room),
// from A: to Z:, in `out` (room for DriveCount entries). Answers the number listed.
int PlanFreeSpace(SpaceShortage* out);
