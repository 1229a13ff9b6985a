/* VYRQZ.H - objects of the desktop shell.  Link with QZ.LIB.
 *
 * The desktop is a tree of objects that lasts from one start of the machine to the next:
 * folders, programs, shadows and objects of classes registered from modules.  Each object
 * has a class, a title, a setup string of KEY=value; items and the folder it lies in; an
 * object id ("<NAME>", given by the OBJECTID= item) finds it again.  Every program of the
 * machine sees the same desktop.
 */
#ifndef VYRQZ_H
#define VYRQZ_H

#include <vyrdef.h>

VYR_BEGIN_DECLARATIONS

VYR_HANDLE(QzObject);       /* an object on the desktop */

#define QZ_DESKTOP_ID   "<QZ_DESKTOP>"  /* the desktop folder itself */

/* What QzCreateObject does when an object with the same object id exists. */
enum QzIfExists {
    QZ_FAIL_IF_EXISTS     = 0,
    QZ_REPLACE_IF_EXISTS  = 1,  /* destroy it and make the new one */
    QZ_UPDATE_IF_EXISTS   = 2   /* apply the setup items to it */
};

/* The object with an object id, or NULL. */
QzObject QzFindObject(const char *objectId);
/* Makes an object of a class in the folder with the object id `location`; NULL when it
 * cannot be made. */
QzObject QzCreateObject(const char *className, const char *title, const char *setup,
                        const char *location, VyrUInt32 ifExists);
VyrBool  QzDestroyObject(QzObject object);
/* Registers a class from the module that holds it (a path); the built-in classes QZFolder,
 * QZProgram and QZShadow need none. */
VyrBool  QzRegisterClass(const char *className, const char *modulePath);
/* The value of one item of an object's setup string ("COLOUR"); VYR_FALSE without it. */
VyrBool  QzSetupValue(QzObject object, const char *key, char *buffer, VyrUInt32 size);
/* The object's title. */
VyrBool  QzTitle(QzObject object, char *buffer, VyrUInt32 size);

VYR_END_DECLARATIONS

#endif
