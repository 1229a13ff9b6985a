// The desktop step of an install: carries out the plan of objectplan.cpp against the desktop
// shell. The shell's answers are not examined beyond what the plan asks, and nothing is
// reported.
#include "install/desktop/objects.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "install/desktop/desktop.h"
#include "install/desktop/objectplan.h"
#include "install/desktop/setupstring.h"
#include "install/runlog.h"
#include "platform/window/profile.h"

namespace {

constexpr const char* FolderContentApp = "GX_Abstract:FldrContent";
constexpr const char* ObjectsApp = "GX_Abstract:Objects";
constexpr const char* AbstractMarker = "QZAbstract";
// The title of an object's stored record begins this many bytes after the first byte of the
// marker.
constexpr std::uint32_t TitleOffset = 17;

// Reads the profile entry (app, key) whole; false when it is missing or cannot be read.
bool ReadWholeProfileEntry(const char* app, const char* key, std::vector<unsigned char>& data) {
    std::uint32_t size = 0;
    if (!gx::ProfileEntrySize(gx::Profile::User, app, key, &size)) return false;
    data.assign(size, 0);
    std::uint32_t read = size;
    if (size != 0 && !gx::ReadProfileEntry(gx::Profile::User, app, key, data.data(), &read)) return false;
    data.resize(read);
    return true;
}

// Whether the stored record names an abstract object titled `title`.
bool RecordHasTitle(const std::vector<unsigned char>& record, const char* title) {
    const unsigned char* marker = FindTextInBlock(AbstractMarker, record.data(), static_cast<std::uint32_t>(record.size()));
    if (marker == nullptr) return false;
    std::size_t at = static_cast<std::size_t>(marker - record.data()) + TitleOffset;
    if (at >= record.size()) return false;
    const char* text = reinterpret_cast<const char*>(record.data() + at);
    std::size_t room = record.size() - at;
    std::size_t n = strnlen(text, room);
    return n < room && n == std::strlen(title) && std::memcmp(text, title, n) == 0;
}

// Creates the step's object, replacing one with its object id; `replaced` says whether an
// earlier object gives way to it. The outcome goes into the run log.
void Create(const DesktopStep& step, const char* what, bool replaced) {
    const bool made = static_cast<bool>(qz::CreateObject(step.className.c_str(), step.title.c_str(), step.setup.c_str(),
                                                         step.location.c_str(), qz::ifexists::Replace));
    const runlog::DesktopEvent event =
        !made ? runlog::DesktopEvent::Failed : replaced ? runlog::DesktopEvent::Replaced : runlog::DesktopEvent::Made;
    RunLog(runlog::DesktopObject(event, what, step.title, step.objectId));
}

void Carry(const DesktopStep& step) {
    switch (step.kind) {
    case DesktopStep::Folder:
        if (!qz::FindObject(step.objectId.c_str())) Create(step, "folder", false);
        else RunLog(runlog::DesktopObject(runlog::DesktopEvent::Kept, "folder", step.title, step.objectId));
        break;
    case DesktopStep::RegisterClass:
        RunLog(runlog::DesktopObject(RegisterObjectClass(*step.record, step.group) == 0 ? runlog::DesktopEvent::Registered
                                                                                        : runlog::DesktopEvent::Failed,
                                     "class", step.className, step.module));
        break;
    case DesktopStep::ProgramObject: {
        // An object with the catalogue's id stays as it is; an object of an earlier release
        // with the same title in the group's folder makes room for the new one.
        if (qz::FindObject(step.objectId.c_str())) {
            RunLog(runlog::DesktopObject(runlog::DesktopEvent::Kept, "object", step.title, step.objectId));
            break;
        }
        qz::Object old = FindObjectByTitle(step.titleFolder.c_str(), step.title.c_str());
        const bool replaced = old && qz::DestroyObject(old);
        Create(step, "object", replaced);
        break;
    }
    case DesktopStep::ClassObject:
        Create(step, "object", !step.objectId.empty() && qz::FindObject(step.objectId.c_str()));
        break;
    }
}

}  // namespace

const unsigned char* FindTextInBlock(const char* text, const unsigned char* block, std::uint32_t length) {
    if (text == nullptr || block == nullptr) return nullptr;
    const std::size_t n = std::strlen(text);
    // The text and the zero byte behind it must both lie inside the block.
    for (std::size_t i = 0; i + n < length; ++i)
        if (std::memcmp(block + i, text, n) == 0 && block[i + n] == 0) return block + i;
    return nullptr;
}

qz::Object FindObjectByTitle(const char* folderId, const char* title) {
    if (folderId == nullptr || title == nullptr) return {};
    char key[16];
    std::snprintf(key, sizeof key, "%X", qz::FindObject(folderId).value & 0xFFFFu);
    std::vector<unsigned char> contents;
    if (!ReadWholeProfileEntry(FolderContentApp, key, contents)) return {};
    std::vector<unsigned char> record;
    for (std::size_t i = 0; i + 4 <= contents.size(); i += 4) {
        // The shell stores its values little-endian.
        const unsigned char* v = contents.data() + i;
        const std::uint32_t value = v[0] | v[1] << 8 | v[2] << 16 | static_cast<std::uint32_t>(v[3]) << 24;
        std::snprintf(key, sizeof key, "%X", value);
        if (!ReadWholeProfileEntry(ObjectsApp, key, record)) continue;
        if (RecordHasTitle(record, title)) return qz::Object{0x00010000u | (value & 0xFFFFu)};
    }
    return {};
}

int RegisterObjectClass(const DesktopObjectRecord& record, int group) {
    char module[PathBufferSize];
    if (ClassModulePath(record, group, module) != 0) return 1;
    return qz::RegisterObjectClass(record.objectClass, module) ? 0 : 1;
}

void CreateDesktopObjects() {
    for (const DesktopStep& step : PlanDesktopObjects()) Carry(step);
}
