// The installer's state as a test sets it up, and the catalogue's records by object id: drives C: D: E:, the system on C:, and each
// group's drive, `selected` and `ticked` as the test gives them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "install/desktop/catalogue.h"
#include "install/state.h"

namespace desktop_test {

struct GroupSetting {
    char drive;              // 'C', 'D' or 'E'
    std::uint16_t selected;
    std::uint32_t ticked;
};

inline void SetGroups(GroupSetting g0, GroupSetting g1, GroupSetting g2) {
    std::memset(DriveNames, 0, sizeof DriveNames);
    DriveNames[0][0] = 'C';
    DriveNames[1][0] = 'D';
    DriveNames[2][0] = 'E';
    std::strcpy(BootDrive, "C:");
    const GroupSetting all[GroupCount] = {g0, g1, g2};
    for (int g = 0; g < GroupCount; ++g) {
        Groups[g].driveIndex = static_cast<std::uint32_t>(all[g].drive - 'C');
        Groups[g].selected = all[g].selected;
        Groups[g].failed = 0;
        DesktopGroups[g].ticked = all[g].ticked;
    }
}

// The catalogue record with this object id in a group's list.
inline const DesktopObjectRecord& Record(int group, const char* objectId) {
    for (const DesktopObjectRecord* r = DesktopGroups[group].objects; r->className; ++r)
        if (std::strcmp(r->objectId, objectId) == 0) return *r;
    ADD_FAILURE() << "no record " << objectId;
    return DesktopGroups[group].objects[0];
}

}  // namespace desktop_test
