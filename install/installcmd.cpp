/*
 * Takes an install from the space check through the diskettes to the result lines. RunInstall
 * drives the order: space is confirmed, RequestDiskettes opens the transfer dialog once per
 * diskette (once in all for a hard disk source), then the results are shown and the selection is
 * cleared. The steps communicate through shared state, chiefly the groups' selected and failed
 * fields, AbortInstall, DiskCount and SpaceConfirmed. ReportResults has to run before
 * ResetSelection, which zeroes the fields it reads.
 */
#include "install/installcmd.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "install/diskcount.h"
#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/runlog.h"
#include "install/spacecheck.h"
#include "install/startup.h"
#include "install/state.h"
#include "install/transfer/thread.h"
#include "platform/kernel/files.h"
#include "platform/kernel/volumes.h"

namespace {

constexpr std::uint32_t FirstResultLine = 10;

void OpenTransferDialog() {
    gx::ShowDialog(gx::kDesktop, gx::Window{}, TRANSFILESWNDPROC, nullptr, TransferStatusDialog, nullptr);
}

// Groups that were not selected get an empty line, which wipes what an earlier install left there.
// Group 2, for example, writes to child 12. One group without a failure is enough to set
// ConfigChanged.
void ReportResults() {
    char pattern[TextSize], line[TextSize];
    for (int i = 0; i < GroupCount; ++i) {
        const GroupRecord& g = Groups[i];
        line[0] = 0;
        if (g.selected == 1) {
            const std::uint32_t text = g.failed ? 36 : 35;
            if (!g.failed) ConfigChanged = 1;
            LoadInstallText(text, pattern, sizeof pattern);
            const char* drive = g.driveIndex < DriveCount ? DriveNames[g.driveIndex] : "";
            ExpandTemplate(line, sizeof line, pattern, 0, 0, drive, drive);
        }
        gx::SetText(gx::ChildById(MainClient, FirstResultLine + static_cast<std::uint32_t>(i)), line);
    }
}

// Check boxes, selected fields, TickedCount and the two menu items describe the same choice and
// are cleared together. SpaceConfirmed goes too, so that the next install is checked afresh.
void ResetSelection() {
    for (GroupRecord& g : Groups) {
        if (g.checkBox) gx::SetChecked(g.checkBox, false);
        g.selected = 0;
        g.failed = 0;
    }
    gx::Window menu = gx::ChildById(MainFrame, gx::frameid::Menu);
    gx::EnableMenuItem(menu, cmd::SetDrives, false);
    gx::EnableMenuItem(menu, cmd::Install, false);
    TickedCount = 0;
    SpaceConfirmed = 0;
}

}  // namespace

// The volume number is the table index plus one, so index 2 asks for drive 3. A drive that cannot
// be queried keeps its previous freeBytes. Error popups are off during the loop because a drive
// may not be ready; skipping an entry still reaches the call that turns them on again.
void MeasureFreeBytes() {
    krn::SetErrorPopups(false);
    for (int i = 0; i < DriveCount; ++i) {
        DriveEntry& e = DriveTable[i];
        krn::FsAllocation a{};
        if (e.letter == 0 ||
            krn::VolumeStats(static_cast<std::uint32_t>(i + 1), krn::kFsAllocation, &a, sizeof a) != krn::err::Ok)
            continue;
        e.freeBytes = FreeBytesOf(a.unitsAvailable, a.sectorsPerUnit, a.bytesPerSector);
    }
    krn::SetErrorPopups(true);
}

void RunInstall() {
    LogInstallBegins();
    // Declining returns before ResetSelection, so the user's ticks and drives stay for another
    // try.
    if (!SpaceConfirmed && CheckFreeSpace(MainFrame)) return;
    RequestDiskettes();
    ReportResults();
    LogInstallEnds();
    ResetSelection();
    // The next install is checked against the room this one left.
    MeasureFreeBytes();
}

int CheckFreeSpace(gx::Window owner) {
    SpaceShortage shortages[DriveCount];
    const int count = PlanFreeSpace(shortages);
    char pattern[TextSize], text[TextSize], title[TextSize];
    LoadInstallText(38, pattern, sizeof pattern);
    LoadInstallText(31, title, sizeof title);
    // Starting from Yes lets an empty shortage list skip the loop and count as confirmed. With
    // several short drives, each needs its own Yes before the next is shown.
    std::uint32_t answer = gx::answer::Yes;
    for (int i = 0; i < count && answer == gx::answer::Yes; ++i) {
        char required[SizeTextSize], available[SizeTextSize];
        SizeText(required, shortages[i].requiredBytes, 0);
        SizeText(available, shortages[i].freeBytes, 0);
        ExpandTemplate(text, sizeof text, pattern, static_cast<std::uint8_t>(shortages[i].letter), 0, required,
                       available);
        answer = gx::MessageBox(gx::kDesktop, owner, text, title, NoSpaceBox,
                                gx::msgbox::YesNo | gx::msgbox::Help | gx::msgbox::IconWarning | gx::msgbox::Movable);
        RunLog(runlog::SpaceShort(shortages[i].letter, required, available, answer == gx::answer::Yes));
    }
    const bool declined = answer == gx::answer::No || answer == gx::answer::Cancel;
    if (!declined) SpaceConfirmed = 1;
    return declined ? 1 : 0;
}

int CheckVolumeLabel(const char* expected, char letter) {
    std::uint32_t drive = 0;
    if (letter >= 'a' && letter <= 'z') drive = static_cast<std::uint32_t>(letter - 'a' + 1);
    if (letter >= 'A' && letter <= 'Z') drive = static_cast<std::uint32_t>(letter - 'A' + 1);
    krn::SetErrorPopups(false);
    krn::FsVolumeLabel info{};
    // The answer 1 covers both a volume that cannot be queried and a different label, so an empty
    // drive leads to the same prompt as a wrong diskette.
    int result = 1;
    if (krn::VolumeStats(drive, krn::kFsVolumeLabel, &info, sizeof info) == krn::err::Ok) {
        // The length is held to the last byte of the array, so the zero written next stays inside
        // it.
        const std::size_t length = info.labelLength < sizeof info.label ? info.labelLength : sizeof info.label - 1;
        info.label[length] = 0;
        result = strcasecmp(info.label, expected) == 0 ? 0 : 1;
    }
    krn::SetErrorPopups(true);
    return result;
}

// Each failure ends in a usable count: an unopened file gives 1 directly, and a failed read passes
// zero bytes, which DiskCountFromText also turns into 1.
std::uint16_t ReadDiskCount() {
    if (HardDiskSource) return 1;
    char path[SourceDirectorySize + 16];
    std::snprintf(path, sizeof path, "%s\\DISK.NUM", SourceDirectory);
    krn::HFile h = krn::kNoFile;
    std::uint32_t action = 0;
    if (krn::Open(path, h, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                  krn::mode::ReadOnly | krn::mode::DenyWrite) != krn::err::Ok)
        return 1;
    char bytes[DiskNumBytes];
    std::uint32_t got = 0;
    if (krn::Read(h, bytes, sizeof bytes, got) != krn::err::Ok) got = 0;
    krn::Close(h);
    return DiskCountFromText(bytes, static_cast<int>(got), SourceMediaType);
}

void RequestDiskettes() {
    // Cleared before anything else, since an abort left from an earlier install would stop the
    // loop below before its first diskette.
    AbortInstall = 0;
    DiskCount = 0;
    // The real count is stored on diskette 1, so the loop starts with a limit of 1 and raises it
    // once that diskette is in the drive.
    std::uint32_t last = 1;
    bool any = false;
    for (const GroupRecord& g : Groups) any = any || g.selected;
    if (!any) return;
    DiskCount = 1;
    std::snprintf(TargetRoot, sizeof TargetRoot, "%s", KitRoot);
    NewInstall = 1;
    if (HardDiskSource) {
        OpenTransferDialog();
        return;
    }
    char pattern[TextSize], prompt[TextSize], title[TextSize];
    LoadInstallText(47, pattern, sizeof pattern);
    LoadInstallText(31, title, sizeof title);
    const char drive[2] = {SourceDirectory[0], 0};
    // AbortInstall is tested again after each transfer dialog, so an abort during one diskette
    // prevents the prompt for the next.
    for (std::uint32_t n = 1; n <= last && !AbortInstall; ++n) {
        ExpandTemplate(prompt, sizeof prompt, pattern, n, 0, drive, drive);
        char label[16];
        std::snprintf(label, sizeof label, "VYR BRVK %u", n);
        bool shown = true;
        char asked[32];
        std::snprintf(asked, sizeof asked, "diskette %u", n);
        // The label is tested before the first box, so a diskette already in place brings no
        // prompt; afterwards the box returns until the label matches or the box cannot be shown.
        while (shown && CheckVolumeLabel(label, drive[0]) != 0) {
            RunLog(runlog::DisketteAsked(n, label, drive[0], LabelInDrive(drive[0])));
            // The terminal's status line tells what is in the drive beside what is asked for,
            // so that a wrong diskette shows why the same box comes again.
            gx::SetMediumRequest(drive[0], asked);
            gx::Alarm(gx::alarm::Warning);
            // A box that cannot be shown (the window system is going away) ends the install
            // rather than asking without end.
            shown = gx::MessageBox(gx::kDesktop, MainFrame, prompt, title, DisketteBox,
                                   gx::msgbox::Enter | gx::msgbox::Movable) != gx::answer::Error;
        }
        if (shown) RunLog(runlog::DisketteSeen(n, label, drive[0]));
        // The request is withdrawn on both ways out of the wait, before the failed case leaves the
        // loop.
        gx::SetMediumRequest(drive[0], nullptr);
        if (!shown) {
            AbortInstall = 1;
            break;
        }
        // Read only after the label check, so that DISK.NUM comes from the right diskette. With a
        // count of 5, last becomes 5 and DiskCount 1 + 5 - 1 = 5, both settled before the first
        // transfer dialog opens.
        if (n == 1) {
            last = ReadDiskCount();
            DiskCount = static_cast<std::uint16_t>(DiskCount + last - 1);
        }
        OpenTransferDialog();
    }
}
