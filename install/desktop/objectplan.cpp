/*
 * Turns the catalogue and the ticked groups into an ordered list of desktop steps without calling
 * the shell. The list is carried out front to back, so a folder precedes the objects located in it
 * and a class registration precedes its object. A step whose text cannot be built is dropped and
 * the rest of the plan goes on.
 */
#include "install/desktop/objectplan.h"

#include <cstring>

#include "install/desktop/setupstring.h"

int ClassModulePath(const DesktopObjectRecord& record, int group, char* buffer) {
    buffer[0] = 0;
    return BoundedText(buffer, PathBufferSize)
        .AddDrive(GroupDriveLetter(group))
        .Add(KitRoot)
        .Add("DLL\\")
        .Add(record.executable)
        .Finish();
}

namespace {

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

std::string Text(const char* text) { return text != nullptr ? text : ""; }

void AddFolder(std::vector<DesktopStep>& plan, const DesktopFolderRecord& folder, const char* id) {
    // Zeroed because BoundedText appends behind whatever text the buffer already holds.
    char setup[SetupBufferSize] = {};
    // Fails when the text is too long or the shared drive has no letter.
    if (BuildFolderSetupString(folder, setup) != 0) return;
    DesktopStep s{DesktopStep::Folder};
    s.className = Text(folder.className);
    s.title = Text(folder.title);
    s.setup = setup;
    s.location = Text(folder.location);
    s.objectId = id;
    plan.push_back(std::move(s));
}

void AddRecord(std::vector<DesktopStep>& plan, const DesktopObjectRecord& r, int group, const char* folderId) {
    char buffer[PathBufferSize];
    if (RecordKind(r.className) == 2) {
        DesktopStep reg{DesktopStep::RegisterClass};
        reg.className = Text(r.objectClass);
        // A path that fails drops the registration only; the object step below depends on its own
        // setup string.
        if (ClassModulePath(r, group, buffer) == 0) {
            reg.module = buffer;
            // Points into the constant catalogue, so it stays valid after the plan is returned.
            reg.record = &r;
            reg.group = group;
            plan.push_back(std::move(reg));
        }
    }
    char setup[SetupBufferSize] = {};
    if (BuildSetupString(r, setup, group) != 0) return;
    DesktopStep s{RecordKind(r.className) == 2 ? DesktopStep::ClassObject : DesktopStep::ProgramObject};
    s.title = Text(r.title);
    s.setup = setup;
    if (s.kind == DesktopStep::ClassObject) {
        // The read-me shadow goes into the kit's folder.
        s.className = Text(r.objectClass);
        s.location = Same(r.objectId, ReadMeShadowId) ? KitFolderId : folderId;
    } else {
        // The quick-reference tool goes into the information folder.
        s.className = Text(r.className);
        s.location = Same(r.objectId, QuickReferenceId) ? InformationFolderId : folderId;
        s.objectId = Text(r.objectId);
        // The search for an earlier object stays in the group's own folder, even for Rapidex,
        // whose location differs.
        s.titleFolder = folderId;
    }
    plan.push_back(std::move(s));
}

}  // namespace

std::vector<DesktopStep> PlanDesktopObjects() {
    std::vector<DesktopStep> plan;
    AddFolder(plan, RootFolder, KitFolderId);
    for (int g = 0; g < DesktopGroupCount; ++g) {
        const DesktopGroupEntry& entry = DesktopGroups[g];
        // Read once per group, so a tick changed meanwhile by the window thread cannot split a
        // folder from its objects.
        if (entry.ticked.load() == 0) continue;
        const char* folderId = entry.folder->objectId;
        AddFolder(plan, *entry.folder, folderId);
        for (const DesktopObjectRecord* r = entry.objects; r->className != nullptr; ++r) AddRecord(plan, *r, g, folderId);
    }
    return plan;
}
