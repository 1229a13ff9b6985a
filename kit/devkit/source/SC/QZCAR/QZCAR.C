/* QZCAR.C - a car on the desktop.
 *
 * The car is an object of the class "QZCar", which lives in a class module of its own,
 * QZCAR.DLL.  The program registers the class from the module beside it, then gives the
 * car the kit's installation made a new colour through its setup string (COLOUR=BLUE, or
 * the colour named on the command line), making the car on the desktop when there is none,
 * and sounds its horn.  What the desktop keeps of the car is printed at the end.
 */
#include <vyrqz.h>
#include <vyrkrn.h>
#include <stdio.h>
#include <string.h>
#include "qzcar.h"

int main(int argc, char **argv)
{
    const char *colour = argc > 1 ? argv[1] : "BLUE";
    char        setup[128], title[128], value[64];
    QzObject    car;

    if (strlen(colour) > 32) {
        printf("QZCAR: the colour is too long.\n");
        return 1;
    }
    if (!QzRegisterClass(CAR_CLASS, CAR_MODULE)) {
        printf("QZCAR: the class %s cannot be registered from %s.\n", CAR_CLASS, CAR_MODULE);
        return 1;
    }
    sprintf(setup, "COLOUR=%s;OBJECTID=%s", colour, CAR_ID);
    car = QzCreateObject(CAR_CLASS, "Car", setup, QZ_DESKTOP_ID, QZ_UPDATE_IF_EXISTS);
    if (car == NULL) {
        printf("QZCAR: the car cannot be made.\n");
        return 1;
    }
    KrnBeep(440, 100);
    KrnBeep(330, 150);
    if (!QzTitle(car, title, sizeof title))
        title[0] = '\0';
    if (!QzSetupValue(car, "COLOUR", value, sizeof value))
        value[0] = '\0';
    printf("%s %s: colour %s; the horn sounded.\n", CAR_ID, title, value);
    return 0;
}
