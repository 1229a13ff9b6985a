/*
 * Lets the user aim the ticked groups at other drives. Opening the dialog fills one list per
 * ticked group and saves that group's drive; OK writes the choices into Groups before the space
 * check runs, and Cancel writes the saved drives back. Rows are matched to groups by counting the
 * ticked ones in order, so the selection must not change while the dialog is open.
 */
#include "install/drivesdlg.h"

#include "install/installcmd.h"
#include "install/mainwindow.h"

std::uint32_t SavedDriveIndex[GroupCount];

namespace {

constexpr std::uint32_t FirstRowText = 200;
constexpr std::uint32_t FirstRowList = 210;
constexpr std::uint16_t OkButton = 220;
constexpr std::uint16_t CancelButton = 240;

void FillRows(gx::Window dialog) {
    std::uint32_t row = 0;
    for (int i = 0; i < GroupCount; ++i) {
        GroupRecord& g = Groups[i];
        if (!g.selected) continue;
        // Rows are packed: with only groups 0 and 2 ticked, group 2 takes the second row, text 201
        // and list 211.
        gx::SetItemText(dialog, FirstRowText + row, g.label);
        gx::Window list = gx::ChildById(dialog, FirstRowList + row);
        gx::ShowWindow(list, true);
        for (int d = 0; d < DriveCount && DriveNames[d][0] != 0; ++d) gx::ListAppend(list, DriveNames[d]);
        if (g.driveIndex < DriveCount) gx::Send(list, gx::listmsg::SelectItem, g.driveIndex, 0);
        SavedDriveIndex[i] = g.driveIndex;
        ++row;
    }
}

void TakeChoices(gx::Window dialog) {
    std::uint32_t row = 0;
    for (GroupRecord& g : Groups) {
        if (!g.selected) continue;
        char text[8] = {};
        gx::GetText(gx::ChildById(dialog, FirstRowList + row), sizeof text, text);
        const int index = DriveIndexOfText(text);
        // Text that names no known drive leaves the group's drive as it was.
        if (index >= 0) g.driveIndex = static_cast<std::uint32_t>(index);
        ++row;
    }
}

void RestoreDrives() {
    for (int i = 0; i < GroupCount; ++i)
        if (Groups[i].selected) Groups[i].driveIndex = SavedDriveIndex[i];
}

}  // namespace

int DriveIndexOfText(const char* text) {
    if (text == nullptr || text[0] == 0) return -1;
    for (int d = 0; d < DriveCount && DriveNames[d][0] != 0; ++d)
        if (DriveNames[d][0] == text[0]) return d;
    return -1;
}

gx::Reply SETDRIVESWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case gx::msg::InitDialog:
        PlaceDialog(dialog);
        SetUpDialogFrame(dialog);
        FillRows(dialog);
        return 0;
    case gx::msg::Command:
        switch (gx::Low16(param1)) {
        case OkButton:
            TakeChoices(dialog);
            // A declined check keeps the dialog open with the new drives already in Groups; Cancel
            // can still undo them, because the saved drives are written only at InitDialog.
            if (!CheckFreeSpace(dialog)) gx::DismissDialog(dialog, 1);
            break;
        case CancelButton:
        case gx::dialogid::Cancel:
            RestoreDrives();
            gx::DismissDialog(dialog, 1);
            break;
        default:
            break;
        }
        return 0;
    default:
        return gx::DefaultDialogProc(dialog, msg, param1, param2);
    }
}
