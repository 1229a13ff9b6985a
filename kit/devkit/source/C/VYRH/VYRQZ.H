/* VYRQZ.H - classes of desktop objects.  Link with QZ.LIB.
 *
 * A class lives in a module of its own.  When the class is registered, the desktop shell
 * loads the module and calls its exported QzRegisterClasses, which defines each class the
 * module holds with QzDefineClass.  From then on the shell passes every event of an
 * object of the class to the class's handler; what the handler leaves (answering
 * VYR_FALSE) goes on to the parent class.
 */
#ifndef VYRQZ_H
#define VYRQZ_H

#include <vyrdef.h>
#include <vyrgx.h>

VYR_HANDLE(QzObject);       /* an object on the desktop */
VYR_HANDLE(QzMenu);         /* an object's pop-up menu while it is being built */

enum QzEventKind {
    QZ_EVENT_CREATED      = 1,  /* the object is new; its data is all zeros */
    QZ_EVENT_SETUP_ITEM   = 2,  /* one KEY=value item of a setup string: key, value */
    QZ_EVENT_MENU_OPENING = 3,  /* the pop-up menu is being built: add items to menu */
    QZ_EVENT_MENU_CHOSEN  = 4,  /* a menu item was chosen: command */
    QZ_EVENT_OPEN         = 5   /* the user opened the object: window, its owner */
};

typedef struct QzEvent {
    VyrUInt32   kind;           /* QzEventKind */
    const char *key;            /* QZ_EVENT_SETUP_ITEM: "COLOUR" */
    const char *value;          /* QZ_EVENT_SETUP_ITEM: "RED" */
    QzMenu      menu;           /* QZ_EVENT_MENU_OPENING */
    VyrUInt32   command;        /* QZ_EVENT_MENU_CHOSEN */
    VyrWindow   window;         /* QZ_EVENT_OPEN */
} QzEvent;

typedef VyrBool (*QzEventHandler)(QzObject object, const QzEvent *event);

typedef struct QzClassSetup {
    const char     *name;           /* the class's name, "QZCar" */
    const char     *parent;         /* the class it builds on, "QZObject" */
    VyrUInt32       dataBytes;      /* each object's own data, kept with the object */
    QzEventHandler  handler;
    const char     *helpLibrary;    /* its help, "QZCAR.HLP", and the panel to open */
    VyrUInt32       helpPanel;
} QzClassSetup;

VyrBool QzDefineClass(VyrModule module, const QzClassSetup *definition);
void   *QzObjectData(QzObject object);
void    QzSaveObject(QzObject object);          /* store the object's data now */
void    QzMenuAdd(QzMenu menu, VyrUInt32 command, const char *text);
/* Colour names of setup strings: "RED", "BLUE", ... or six hexadecimal digits. */
VyrBool QzParseColour(const char *text, VyrColour *colour);

#endif
