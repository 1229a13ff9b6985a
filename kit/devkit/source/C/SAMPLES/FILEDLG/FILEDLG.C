/* FILEDLG.C - a dialog from a resource template.
 *
 * The dialog lists the machine's drives in a drop-down list, filled from the
 * drive map that KrnQueryCurrentDisk answers.  OK shows the chosen drive in a
 * message box.
 */
#define INCL_GXWIN
#define INCL_KRNFILEMGR
#include <vyr.h>
#include "filedlg.h"

static MRESULT GXENTRY DriveDlgProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        ULONG ulDrive, ulMap, i;
        char  szDrive[3] = "A:";
        KrnQueryCurrentDisk(&ulDrive, &ulMap);
        for (i = 2; i < 26; i++) {
            if (ulMap & (1UL << i)) {
                szDrive[0] = (char)('A' + i);
                GxSendDlgItemMsg(hwnd, IDD_DRIVES, LM_INSERTITEM,
                                 MPFROMSHORT(LIT_END), MPFROMP(szDrive));
            }
        }
        GxSendDlgItemMsg(hwnd, IDD_DRIVES, LM_SELECTITEM, 0, MPFROMSHORT(TRUE));
        return 0;
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            char szText[16], szDrive[8];
            GxQueryDlgItemText(hwnd, IDD_DRIVES, sizeof szDrive, szDrive);
            sprintf(szText, "Drive %s", szDrive);
            GxMessageBox(HWND_DESKTOP, hwnd, szText, "File dialog", 0, MB_OK | MB_INFORMATION);
        }
        GxDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return 0;
    }
    return GxDefDlgProc(hwnd, msg, mp1, mp2);
}

int main(void)
{
    HAB hab = GxInitialize(0);
    HMQ hmq = GxCreateMsgQueue(hab, 0);

    GxDlgBox(HWND_DESKTOP, HWND_DESKTOP, DriveDlgProc, (HMODULE)0, IDD_DRIVEDLG, NULL);

    GxDestroyMsgQueue(hmq);
    GxTerminate(hab);
    return 0;
}
