#include "install/installcmd.h"

#include "install/mainwindow.h"

// The install itself (space check, diskettes, transfer passes, report) arrives with the
// install command; until then choosing Install does nothing.
void RunInstall() {}

// Until the drives dialog is built, its template opens placed and framed, and OK, Cancel or Esc
// close it without changing anything.
gx::Reply SETDRIVESWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case gx::msg::InitDialog:
        PlaceDialog(dialog);
        SetUpDialogFrame(dialog);
        return 0;
    case gx::msg::Command:
        gx::DismissDialog(dialog, 1);
        return 0;
    default:
        return gx::DefaultDialogProc(dialog, msg, param1, param2);
    }
}
