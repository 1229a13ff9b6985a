/* FILEDLG.C - a dialog that lists files.
 *
 * The dialog is a table in the program: a label, a drop-down list and two buttons.  When it
 * starts, the list is filled with the files of the current directory, found with the
 * kernel's search.  OK shows the chosen file's size and when it was last written in a
 * message box.
 */
#include <vyrgx.h>
#include <vyrkrn.h>
#include <stdio.h>
#include <string.h>
#include "filedlg.h"

static const VyrControlSetup FileControls[] = {
    { VYR_CONTROL_LABEL,     0,             "File:",  10, 55,  30,  8 },
    { VYR_CONTROL_DROP_DOWN, ID_FILES,      "",       45, 52, 120,  8 },
    { VYR_CONTROL_DEFAULT,   VYR_ID_OK,     "OK",     20,  8,  50, 14 },
    { VYR_CONTROL_BUTTON,    VYR_ID_CANCEL, "Cancel", 100, 8,  50, 14 }
};

static const VyrDialogSetup FileDialog = {
    "Choose a file", 20, 20, 180, 80,
    FileControls, sizeof FileControls / sizeof FileControls[0]
};

static void FillList(VyrWindow list)
{
    KrnSearch    search;
    KrnFoundFile found;
    int          count = 0;

    if (KrnFindFirst("*", VYR_FALSE, &search, &found) != KRN_OK)
        return;
    do {
        GxListAdd(list, found.name);
        count++;
    } while (KrnFindNext(search, &found) == KRN_OK);
    KrnFindClose(search);
    if (count > 0)
        GxListChoose(list, 0);
}

static void ShowFile(VyrWindow dialog)
{
    char         name[VYR_NAME_MAX], text[VYR_NAME_MAX + 80];
    KrnSearch    search;
    KrnFoundFile found;

    GxGetText(GxControl(dialog, ID_FILES), name, sizeof name);
    if (name[0] != '\0' && KrnFindFirst(name, VYR_FALSE, &search, &found) == KRN_OK) {
        sprintf(text, "%.200s: %u bytes, written %04u-%02u-%02u %02u:%02u.", found.name, found.size,
                found.year, found.month, found.day, found.hour, found.minute);
        KrnFindClose(search);
    } else {
        sprintf(text, "No file is chosen.");
    }
    GxShowMessage(dialog, "File dialog", text, VYR_BOX_OK | VYR_BOX_INFORMATION);
}

static VyrReply FileDialogHandler(VyrWindow dialog, const VyrMessage *message)
{
    switch (message->id) {
    case VYR_MSG_DIALOG_START:
        FillList(GxControl(dialog, ID_FILES));
        return 0;

    case VYR_MSG_COMMAND:
        if (message->first == VYR_ID_OK)
            ShowFile(dialog);
        GxEndDialog(dialog, (VyrInt32)message->first);
        return 0;
    }
    return GxDefaultDialogHandler(dialog, message);
}

int main(void)
{
    VyrApp   app = GxConnect();
    VyrInt32 result;

    if (!app)
        return 1;
    result = GxRunDialog(NULL, &FileDialog, FileDialogHandler);
    GxDisconnect(app);
    return result == VYR_ID_OK ? 0 : 1;
}
