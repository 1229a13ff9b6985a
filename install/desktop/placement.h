// What the module placement of an install does, as plain data: the book catalogue moves, the
// kit's DLL directories to make and the module copies, worked out from the groups, their
// drives and the catalogue. modules.cpp carries the plan out.
#pragma once
#include <string>
#include <vector>

#include "install/desktop/catalogue.h"

// The book catalogue, unpacked into the kit's VYRBIN directory, belongs in the kit's root.
inline constexpr const char* BookCatalogueSource = "VYRBIN\\BOOKCAT.ASC";
inline constexpr const char* BookCatalogueName = "BOOKCAT.ASC";
// The backup a module replacement keeps of a module in use, in the kit's DLL directory.
inline constexpr const char* ModuleBackupName = "FILE.BAK";

struct PlacementStep {
    enum Kind {
        MoveCatalogue,   // copy source over target; when that succeeds, delete source
        MakeDirectory,   // create target with every missing level
        PlaceModule,     // copy source over target; when the target is in use, replace it
                         // through the kernel keeping backup, then delete backup
    };
    Kind kind;
    std::string source, target, backup;
};

// The module file name of a row's executable: its part behind the last "\" (the whole text
// when it has none); "HVX.DLL" for the book viewer "VIEW.EXE". Answers 0, or 1 when the name
// does not fit `size` bytes.
int ModuleName(const char* executable, char* name, int size);

// The source, target and backup paths (PathBufferSize bytes each) of a row's module on the
// drive `drive`. The source is the kit's root, the row's startupDir, then the executable
// joined without a separator (a viewer row: "\" and "HVX.DLL"). Answers 0, or 1 when a path
// would not fit or the drive is 0 (the paths are then empty).
int ModulePaths(const DesktopObjectRecord& record, char drive, char* source, char* target, char* backup);

// The whole placement of an install, in the order it is carried out: for each group the
// catalogue move (every group, ticked or not); for a group whose `selected` is 1 its DLL
// directory and, while its `ticked` is set, the modules of its rows with `placeModule`.
// A row whose paths do not fit is left out.
std::vector<PlacementStep> PlanModulePlacement();
