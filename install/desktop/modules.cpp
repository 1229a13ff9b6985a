// The module placement of an install: carries out the plan of placement.cpp. Every answer is
// ignored; nothing is reported.
#include <string>

#include "install/desktop/desktop.h"
#include "install/desktop/placement.h"
#include "install/runlog.h"
#include "install/transfer/makepath.h"
#include "platform/kernel/files.h"

namespace {

void Carry(const PlacementStep& step) {
    switch (step.kind) {
    case PlacementStep::MoveCatalogue: {
        const krn::Rc rc = krn::CopyFile(step.source, step.target, krn::copy::Replace);
        if (rc == krn::err::Ok) (void)krn::Delete(step.source);
        LogFile(runlog::FileEvent::Moved, step.target, rc, step.source);
        break;
    }
    case PlacementStep::MakeDirectory:
        (void)MakePath(step.target.c_str());
        break;
    case PlacementStep::PlaceModule:
        // A module that a running program holds cannot be copied over; the kernel's module
        // replacement puts the new one in place and keeps the old contents as the backup.
        krn::Rc rc = krn::CopyFile(step.source, step.target, krn::copy::Replace);
        if (rc != krn::err::Ok && (rc = krn::ReplaceModule(step.target, step.source, step.backup)) == krn::err::Ok)
            (void)krn::Delete(step.backup);
        LogFile(runlog::FileEvent::Placed, step.target, rc, step.source);
        break;
    }
}

}  // namespace

void PlaceModuleFiles() {
    for (const PlacementStep& step : PlanModulePlacement()) Carry(step);
}
