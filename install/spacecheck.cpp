/*
 * Adds up demand per drive from Groups into DriveTable, then reports the drives that cannot hold
 * it.
 */
#include "install/spacecheck.h"

int PlanFreeSpace(SpaceShortage* out) {
    for (DriveEntry& e : DriveTable) e.requiredBytes = 0;
    for (const GroupRecord& g : Groups) {
        // Empty names must be skipped: FindDriveEntry(0) would match the first unused entry.
        if (!g.selected || g.driveIndex >= DriveCount || DriveNames[g.driveIndex][0] == 0) continue;
        DriveEntry* e = FindDriveEntry(DriveNames[g.driveIndex][0]);
        if (e != nullptr) e->requiredBytes += g.requiredBytes;
    }
    int n = 0;
    for (const DriveEntry& e : DriveTable)
        if (e.letter != 0 && e.requiredBytes > e.freeBytes) out[n++] = {e.letter, e.requiredBytes, e.freeBytes};
    return n;
}
