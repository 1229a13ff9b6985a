// The drives dialog (dialog 100): each ticked group with a drop-down list of the usable drives;
// OK runs the free-space check against the new choices, Cancel puts the old drives back.
#pragma once
#include <cstdint>

#include "install/state.h"
#include "platform/window/gx.h"

// The driveIndex of each ticked group as it was when the drives dialog opened.
extern std::uint32_t SavedDriveIndex[GroupCount];

// The DriveNames index of the drive whose letter begins `text`; -1 when none has it.
int DriveIndexOfText(const char* text);

// Dialog procedure of dialog 100 (command 210 of the main window).
gx::Reply SETDRIVESWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2);
