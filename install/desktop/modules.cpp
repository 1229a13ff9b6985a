// The module placement of an install: carries out the plan of placement.cpp. Every answer is
// ignored; nothing is reported.
#include <string>

#include "install/desktop/desktop.h"
#include "install/desktop/placement.h"
#include "install/transfer/makepath.h"
#include "platform/kernel/files.h"

namespace {

void Carry(const PlacementStep& step) {
    switch (step.kind) {
    case PlacementStep::MoveCatalogue:
        if (krn::CopyFile(step.source, step.target, krn::copy::Replace) == krn::err::Ok) (void)krn::Delete(step.source);
        break;
    case PlacementStep::MakeDirectory:
        (void)MakePath(step.target.c_str());
        break;
    case PlacementStep::PlaceModule:
        // A module that a running program holds cannot be copied over; the kernel's module
        // replacement puts the new one in place and keeps the old contents as the backup.
        if (krn::CopyFile(step.source, step.target, krn::copy::Replace) != krn::err::Ok &&
            krn::ReplaceModule(step.target, step.source, step.backup) == krn::err::Ok)
            (void)krn::Delete(step.backup);
        break;
    }
}

}  // namespace

void PlaceModuleFiles() {
    for (const PlacementStep& step : PlanModulePlacement()) Carry(step);
}
