/* QZCAR.C - a desktop object class: a car with a horn.
 *
 * The class adds one item, "Sound horn", to the pop-up menu of its objects, and keeps
 * each car's colour and the number of times its horn sounded in the object's own data,
 * which the desktop shell stores with the object.  The colour comes from the setup
 * string: COLOUR=RED.
 */
#include <vyrqz.h>
#include <vyrkrn.h>
#include <string.h>
#include "qzcar.h"

typedef struct CarData {
    VyrColour colour;
    VyrUInt32 hornSounded;
} CarData;

static void SoundHorn(QzObject car)
{
    CarData *data = (CarData *)QzObjectData(car);

    KrnBeep(440, 100);
    KrnBeep(330, 150);
    data->hornSounded++;
    QzSaveObject(car);
}

static VyrBool CarHandler(QzObject car, const QzEvent *event)
{
    CarData *data = (CarData *)QzObjectData(car);

    switch (event->kind) {
    case QZ_EVENT_CREATED:
        data->colour = VYR_RED;
        return VYR_FALSE;                   /* the parent class sets up the rest */

    case QZ_EVENT_SETUP_ITEM:
        if (strcmp(event->key, "COLOUR") == 0)
            return QzParseColour(event->value, &data->colour);
        return VYR_FALSE;

    case QZ_EVENT_MENU_OPENING:
        QzMenuAdd(event->menu, ID_SOUND_HORN, "~Sound horn");
        return VYR_FALSE;                   /* and the parent's items too */

    case QZ_EVENT_MENU_CHOSEN:
        if (event->command == ID_SOUND_HORN) {
            SoundHorn(car);
            return VYR_TRUE;
        }
        return VYR_FALSE;
    }
    return VYR_FALSE;
}

static const QzClassSetup CarClass = {
    "QZCar",                /* name */
    "QZObject",             /* parent */
    sizeof(CarData),
    CarHandler,
    "QZCAR.HLP",            /* help */
    ID_CAR_HELP
};

/* Called by the desktop shell when it registers the classes of this module. */
VyrBool QzRegisterClasses(VyrModule self)
{
    return QzDefineClass(self, &CarClass);
}
