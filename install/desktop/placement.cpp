/*
 * Works out the file moves and module copies of an install without touching a file. Each group
 * with a drive gets its catalogue move; a selected one then gets its DLL directory, ahead of the
 * modules copied into it. ModulePaths gives either all three paths of a row or none, so no partial
 * path enters the plan.
 */
#include "install/desktop/placement.h"

#include <cstring>

#include "install/desktop/setupstring.h"

namespace {

// The part of an executable behind its last "\", or the whole text.
const char* BaseName(const char* executable) {
    const char* slash = std::strrchr(executable, '\\');
    return slash != nullptr ? slash + 1 : executable;
}

// Compares the whole last part, case included, so \VYR\VIEW.EXE and VIEW.EXE both match.
bool IsViewerRow(const DesktopObjectRecord& record) {
    return record.executable != nullptr && std::strcmp(BaseName(record.executable), ViewerName) == 0;
}

}  // namespace

int ModuleName(const char* executable, char* name, int size) {
    if (size <= 0) return 1;
    name[0] = 0;
    if (executable == nullptr) return 1;
    const char* base = BaseName(executable);
    if (std::strcmp(base, ViewerName) == 0) base = ViewerModule;
    return BoundedText(name, size).Add(base).Finish();
}

// On drive D a book row gives D:\BRENVK21\BOOK\HVX.DLL as source and D:\BRENVK21\DLL\HVX.DLL as
// target. Failures are gathered with |= so that every path is finished before the verdict.
int ModulePaths(const DesktopObjectRecord& record, char drive, char* source, char* target, char* backup) {
    source[0] = target[0] = backup[0] = 0;
    char name[PathBufferSize];
    int failed = ModuleName(record.executable, name, sizeof name);
    BoundedText s(source, PathBufferSize);
    s.AddDrive(drive).Add(KitRoot).Add(record.startupDir);
    // A viewer row takes the viewer's module from its start directory; any other row appends
    // its executable as it stands, so that a start directory ending in "\" and a bare module
    // name make the module's path.
    if (IsViewerRow(record))
        s.Add("\\").Add(ViewerModule);
    else
        s.Add(record.executable);
    failed |= s.Finish();
    failed |= BoundedText(target, PathBufferSize).AddDrive(drive).Add(KitRoot).Add("DLL\\").Add(name).Finish();
    failed |= BoundedText(backup, PathBufferSize).AddDrive(drive).Add(KitRoot).Add("DLL\\").Add(ModuleBackupName).Finish();
    if (failed) source[0] = target[0] = backup[0] = 0;
    return failed;
}

std::vector<PlacementStep> PlanModulePlacement() {
    std::vector<PlacementStep> plan;
    char a[PathBufferSize], b[PathBufferSize], c[PathBufferSize];
    for (int g = 0; g < DesktopGroupCount; ++g) {
        const char drive = GroupDriveLetter(g);
        if (drive == 0) continue;
        // Both buffers still hold paths of the previous group, and BoundedText would append to
        // them.
        a[0] = b[0] = 0;
        if (BoundedText(a, PathBufferSize).AddDrive(drive).Add(KitRoot).Add(BookCatalogueSource).Finish() == 0 &&
            BoundedText(b, PathBufferSize).AddDrive(drive).Add(KitRoot).Add(BookCatalogueName).Finish() == 0)
            plan.push_back({PlacementStep::MoveCatalogue, a, b, ""});
        // Only the value 1 counts as selected; the catalogue move above is already planned by
        // then.
        if (Groups[g].selected != 1) continue;
        a[0] = 0;
        if (BoundedText(a, PathBufferSize).AddDrive(drive).Add(KitRoot).Add("DLL").Finish() == 0)
            plan.push_back({PlacementStep::MakeDirectory, "", a, ""});
        const DesktopGroupEntry& entry = DesktopGroups[g];
        for (const DesktopObjectRecord* r = entry.objects; r->className != nullptr; ++r) {
            // The tick is read anew for each row, so clearing it during the walk leaves out the
            // remaining rows.
            if (entry.ticked.load() == 0 || r->placeModule == 0) continue;
            if (ModulePaths(*r, drive, a, b, c) == 0) plan.push_back({PlacementStep::PlaceModule, a, b, c});
        }
    }
    return plan;
}
