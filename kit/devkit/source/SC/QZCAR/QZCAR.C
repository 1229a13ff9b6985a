/* QZCAR.C - a desktop object class: a car with a horn.
 *
 * The class adds one menu item, "Beep horn", to the object's pop-up menu and
 * keeps the car's colour in the object's instance data.  The desktop shell
 * saves and restores that data with the object.
 */
#define INCL_QZ
#define INCL_KRNMISC
#include <vyr.h>
#include "qzcar.h"

typedef struct _CARDATA {
    ULONG ulColour;
    ULONG ulHornCount;
} CARDATA, *PCARDATA;

static BOOL QZENTRY CarAddMenuItems(QZOBJECT *somSelf, HWND hwndMenu, ULONG iPosition)
{
    QzAddMenuItem(hwndMenu, IDM_BEEPHORN, "~Beep horn", iPosition);
    return TRUE;
}

static BOOL QZENTRY CarMenuSelected(QZOBJECT *somSelf, HWND hwndFrame, ULONG ulMenuId)
{
    PCARDATA pData = (PCARDATA)QzInstanceData(somSelf);

    if (ulMenuId == IDM_BEEPHORN) {
        KrnBeep(440, 100);
        KrnBeep(330, 150);
        pData->ulHornCount++;
        QzSaveImmediate(somSelf);
        return TRUE;
    }
    return QzParentMenuSelected(somSelf, hwndFrame, ulMenuId);
}

static BOOL QZENTRY CarSetup(QZOBJECT *somSelf, PSZ pszSetup)
{
    PCARDATA pData = (PCARDATA)QzInstanceData(somSelf);
    char     szValue[16];

    if (QzScanSetup(pszSetup, "COLOUR", szValue, sizeof szValue))
        pData->ulColour = QzParseColour(szValue);
    return QzParentSetup(somSelf, pszSetup);
}

static const QZMETHODS CarMethods = {
    sizeof(QZMETHODS),
    CarAddMenuItems,
    CarMenuSelected,
    CarSetup
};

/* Called by the desktop shell when the class module is registered. */
BOOL QZENTRY QzCarClassInit(HMODULE hmod)
{
    return QzRegisterClassMethods(hmod, "QZCar", "QZObject", &CarMethods, sizeof(CARDATA));
}
