// The install command and the drives dialog.
#pragma once
#include "platform/window/gx.h"

// Runs the whole installation from the window thread (command 220 of the main window).
void RunInstall();

// Dialog procedure of dialog 100, the drives dialog (command 210 of the main window).
gx::MRESULT SETDRIVESWNDPROC(gx::HWND dialog, gx::MSGID msg, gx::MPARAM mp1, gx::MPARAM mp2);
