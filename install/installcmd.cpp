#include "install/installcmd.h"

#include "install/mainwindow.h"

// The install itself (space check, diskettes, transfer passes, report) arrives with the
// install command; until then choosing Install does nothing.
void RunInstall() {}

// Until the drives dialog is built, its template opens placed and framed, and OK, Cancel or Esc
// close it without changing anything.
gx::MRESULT SETDRIVESWNDPROC(gx::HWND dialog, gx::MSGID msg, gx::MPARAM mp1, gx::MPARAM mp2) {
    switch (msg) {
    case gx::msg::InitDlg:
        PlaceDialog(dialog);
        SetUpDialogFrame(dialog);
        return 0;
    case gx::msg::Command:
        gx::DismissDlg(dialog, 1);
        return 0;
    default:
        return gx::DefDlgProc(dialog, msg, mp1, mp2);
    }
}
