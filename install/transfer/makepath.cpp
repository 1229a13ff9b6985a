/*
 * Builds directory levels from the top down in a local copy of the path, and picks a drive by
 * group order for the read-me copy. The two jobs share no state of their own; the read-me one
 * reads the group and drive tables.
 */
#include "install/transfer/makepath.h"

#include <cstdio>
#include <cstring>

#include "install/runlog.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "platform/kernel/volumes.h"

namespace {
constexpr int PathSize = 260;
}

std::uint16_t MakePath(const char* path) {
    char work[PathSize];
    if (std::snprintf(work, sizeof work, "%s", path) >= PathSize) return static_cast<std::uint16_t>(krn::err::FilenameTooLong);
    krn::SetErrorPopups(false);
    krn::Rc rc = krn::err::Ok;
    for (char* p = work; *p; ++p) {
        // The root needs no creation: "C:\A\B" is cut only before B, so "C:\A" is made here and
        // the full path after the loop.
        if (*p != '\\' || p == work || p[-1] == ':') continue;
        *p = 0;
        rc = krn::CreateDir(work);
        *p = '\\';
        if (rc != krn::err::Ok && rc != krn::err::AccessDenied) break;
    }
    if (rc == krn::err::Ok || rc == krn::err::AccessDenied) rc = krn::CreateDir(work);
    krn::SetErrorPopups(true);
    return static_cast<std::uint16_t>(rc);
}

char ReadMeDriveLetter() {
    // A ticked group whose drive index is not below DriveCount is passed over, so 0 can also mean
    // that no ticked group has a listed drive.
    for (int group : {2, 0, 1})
        if (Groups[group].selected && Groups[group].driveIndex < DriveCount) return DriveNames[Groups[group].driveIndex][0];
    return 0;
}

void CopyReadMe() {
    const char letter = ReadMeDriveLetter();
    if (letter == 0) return;
    char source[PathSize];
    char target[PathSize];
    if (std::snprintf(source, sizeof source, "%s\\READ.ME", SourceDirectory) >= PathSize) return;
    std::snprintf(target, sizeof target, "%c:%sREAD.ME", letter, KitRoot);
    LogFile(runlog::FileEvent::Copied, target, krn::CopyFile(source, target, krn::copy::Replace), source);
    krn::SetPathAttributes(target, krn::attr::Normal);
}
