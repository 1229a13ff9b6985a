// What the desktop step of an install does, as plain data: the folders, class registrations
// and objects to make, with their classes, titles, setup strings and locations, worked out
// from the catalogue, the ticked groups and their drives. objects.cpp carries the plan out
// against the desktop shell, whose answers decide what is skipped or destroyed on the way.
#pragma once
#include <string>
#include <vector>

#include "install/desktop/catalogue.h"

struct DesktopStep {
    enum Kind {
        Folder,          // create (replacing) unless an object with objectId exists
        RegisterClass,   // register className from module
        ProgramObject,   // unless objectId exists: destroy an object titled `title` in
                         // titleFolder, then create (replacing)
        ClassObject,     // create (replacing), whether or not it exists
    };
    Kind kind;
    std::string className, title, setup, location;
    std::string objectId;      // Folder, ProgramObject: the id whose existence skips the step
    std::string titleFolder;   // ProgramObject: the folder searched for an earlier object
    std::string module;        // RegisterClass: the module's path
    const DesktopObjectRecord* record = nullptr;   // RegisterClass: the class record
    int group = 0;                                 // RegisterClass: its group
};

// The class module of a class record: the group's drive, the kit's root, "DLL\" and the
// record's executable, in `buffer` (PathBufferSize bytes). Answers 0, or 1 when it does not
// fit or the group has no drive (the buffer is then empty).
int ClassModulePath(const DesktopObjectRecord& record, int group, char* buffer);

// The desktop step of an install, in order: the kit's folder; for each group whose `ticked`
// is set, its folder, then its records (a class record as its registration and its object).
// A folder or object whose setup string does not fit its buffer is left out.
std::vector<DesktopStep> PlanDesktopObjects();
