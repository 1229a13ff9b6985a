// What opening a desktop object does.
#include "platform/desktop/openplan.h"

#include <cctype>

#include "platform/desktop/setup.h"

namespace qz {

namespace {

// A program path naming a command script rather than a program.
bool IsCommandScript(const std::string& program) {
    if (program.size() < 4) return false;
    std::string end = program.substr(program.size() - 4);
    for (char& c : end) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return end == ".CMD";
}

const StoredObject* Find(const DesktopImage& image, Object h) {
    for (const StoredObject& o : image.objects)
        if (o.handle == h) return &o;
    return nullptr;
}

const StoredObject* FindById(const DesktopImage& image, const std::string& id) {
    for (const StoredObject& o : image.objects)
        if (!o.objectId.empty() && o.objectId == id) return &o;
    return nullptr;
}

std::string Value(const std::vector<SetupItem>& items, const char* key) {
    const SetupItem* i = FindSetupItem(items, key);
    return i ? i->value : std::string();
}

bool EndsWithExe(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == ".EXE";
}

OpenPlan Refuse(const StoredObject& o, std::string reason) {
    OpenPlan p;
    p.object = o.handle;
    p.title = o.title;
    p.reason = std::move(reason);
    return p;
}

}  // namespace

OpenPlan PlanOpen(const DesktopImage& image, Object object, char bootDrive) {
    const StoredObject* o = Find(image, object);
    if (!o) {
        OpenPlan p;
        p.object = object;
        p.reason = "no longer exists";
        return p;
    }
    // A shadow of a shadow is followed as far as there are objects; a ring of shadows ends there.
    // A refusal names the object that was opened.
    const StoredObject& opened = *o;
    for (std::size_t hops = 0; o->className == kShadowClass; ++hops) {
        std::vector<SetupItem> items;
        std::string error;
        ParseSetup(o->setup, items, error);
        const std::string target = Value(items, "SHADOWID");
        if (target.empty()) return Refuse(opened, "is a shadow without SHADOWID");
        if (target.front() == '<') {
            const StoredObject* t = FindById(image, target);
            if (!t) return Refuse(opened, "is a shadow of " + target + ", which does not exist");
            if (hops > image.objects.size()) return Refuse(opened, "is a shadow in a ring of shadows");
            o = t;
            continue;
        }
        OpenPlan p;
        p.kind = OpenKind::Program;
        p.object = o->handle;
        p.title = o->title;
        if (EndsWithExe(target)) {
            p.program = target;
        } else {
            if (target.find('"') != std::string::npos)
                return Refuse(opened, "is a shadow of a file whose name holds a double quote");
            p.program = std::string(1, bootDrive) + kViewerPath;
            p.windowed = true;
            p.parameters = target.find(' ') != std::string::npos ? "\"" + target + "\"" : target;
        }
        return p;
    }
    OpenPlan p;
    p.object = o->handle;
    p.title = o->title;
    if (o->className == kFolderClass) {
        p.kind = OpenKind::Folder;
        return p;
    }
    if (o->className == kClassListClass) {
        p.kind = OpenKind::ClassList;
        return p;
    }
    if (o->className != kProgramClass)
        return Refuse(*o, "is an object of class " + o->className + ", which opens through its class's module");
    std::vector<SetupItem> items;
    std::string error;
    ParseSetup(o->setup, items, error);
    p.program = Value(items, "EXENAME");
    if (p.program.empty()) return Refuse(*o, "has no EXENAME");
    p.kind = OpenKind::Program;
    p.parameters = Value(items, "PARAMETERS");
    p.startupDir = Value(items, "STARTUPDIR");
    p.windowed = Value(items, "PROGTYPE") == "GX";
    if (IsCommandScript(p.program)) {
        if (p.program.find('"') != std::string::npos)
            return Refuse(*o, "is a command script whose name holds a double quote");
        const std::string script = p.program.find(' ') != std::string::npos ? "\"" + p.program + "\"" : p.program;
        p.parameters = "/C " + script + (p.parameters.empty() ? "" : " " + p.parameters);
        p.program = std::string(1, bootDrive) + kShellPath;
    }
    return p;
}

krn::Rc StartPlannedProgram(const OpenPlan& plan, const krn::StartOptions& options, krn::Pid& pid) {
    krn::StartOptions o = options;
    o.currentDir = plan.startupDir;
    return krn::StartProgram(plan.program, plan.parameters, o, pid);
}

}  // namespace qz
