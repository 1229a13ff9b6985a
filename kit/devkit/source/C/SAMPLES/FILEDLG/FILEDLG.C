/* FILEDLG.C - a dialog from a resource template.
 *
 * The dialog lists the machine's fixed drives in a drop-down list, filled from the drive
 * map the kernel answers.  OK shows the chosen drive and its free space in a message box.
 */
#include <vyrgx.h>
#include <vyrkrn.h>
#include <stdio.h>
#include "filedlg.h"

static void ShowDrive(VyrWindow dialog)
{
    char           drive[8], text[64];
    KrnVolumeSpace space;

    GxGetText(GxControl(dialog, ID_DRIVES), drive, sizeof drive);
    if (KrnVolumeStats(drive[0] - 'A' + 1, KRN_VOLUME_SPACE, &space, sizeof space) == KRN_OK)
        sprintf(text, "Drive %s has %.0f KB free.", drive,
                (double)space.freeUnits * space.bytesPerUnit / 1024.0);
    else
        sprintf(text, "Drive %s is not ready.", drive);
    GxShowMessage(dialog, "File dialog", text, VYR_BOX_OK | VYR_BOX_INFORMATION);
}

static VyrReply DriveDialogHandler(VyrWindow dialog, const VyrMessage *message)
{
    switch (message->id) {
    case VYR_MSG_DIALOG_START: {
        VyrWindow list = GxControl(dialog, ID_DRIVES);
        VyrUInt32 drives, i;
        char      name[3] = "C:";

        KrnDriveMap(&drives);
        for (i = 2; i < 26; i++)                /* A: and B: are diskette drives */
            if (drives & (1u << i)) {
                name[0] = (char)('A' + i);
                GxListAdd(list, name);
            }
        GxListChoose(list, 0);
        return 0;
    }
    case VYR_MSG_COMMAND:
        if (message->first == VYR_ID_OK)
            ShowDrive(dialog);
        GxEndDialog(dialog, (VyrInt32)message->first);
        return 0;
    }
    return GxDefaultDialogHandler(dialog, message);
}

int main(void)
{
    VyrApp   app = GxConnect();
    VyrInt32 result = GxRunDialog(NULL, NULL, ID_DRIVE_DIALOG, DriveDialogHandler);

    GxDisconnect(app);
    return result == VYR_ID_OK ? 0 : 1;
}
