// The install command and the drives dialog.
#pragma once
#include "platform/window/gx.h"

// Runs the whole installation from the window thread (command 220 of the main window).
void RunInstall();

// Dialog procedure of dialog 100, the drives dialog (command 210 of the main window).
gx::Reply SETDRIVESWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2);
