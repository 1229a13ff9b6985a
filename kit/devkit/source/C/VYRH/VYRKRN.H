/* VYRKRN.H - the kernel: files, searches, threads, events, time and the machine.
 * Link with VYR.LIB.
 */
#ifndef VYRKRN_H
#define VYRKRN_H

#include <vyrdef.h>
#include <vyrerr.h>

VYR_BEGIN_DECLARATIONS

VYR_HANDLE(KrnFile);
VYR_HANDLE(KrnSearch);
VYR_HANDLE(KrnEvent);
typedef VyrUInt32 KrnThreadId;

/* ---- Files ------------------------------------------------------------------------ */

/* How KrnOpenFile opens a file: one access, optionally combined with the others. */
enum KrnOpenMode {
    KRN_OPEN_READ       = 0x0001,
    KRN_OPEN_WRITE      = 0x0002,
    KRN_OPEN_CREATE     = 0x0004,   /* make the file when it does not exist */
    KRN_OPEN_TRUNCATE   = 0x0008,   /* empty an existing file */
    KRN_OPEN_EXCLUSIVE  = 0x0010    /* no other program may open it meanwhile */
};

/* Attributes of a file, as the kernel stores them on the disk. */
enum KrnAttribute {
    KRN_ATTR_READ_ONLY  = 0x01,
    KRN_ATTR_HIDDEN     = 0x02,
    KRN_ATTR_SYSTEM     = 0x04,
    KRN_ATTR_DIRECTORY  = 0x10,
    KRN_ATTR_CHANGED    = 0x20      /* written since the last backup cleared it */
};

KrnResult KrnOpenFile(const char *path, VyrUInt32 mode, KrnFile *file);
KrnResult KrnReadFile(KrnFile file, void *buffer, VyrUInt32 size, VyrUInt32 *bytesRead);
KrnResult KrnWriteFile(KrnFile file, const void *data, VyrUInt32 size, VyrUInt32 *bytesWritten);
KrnResult KrnCloseFile(KrnFile file);
KrnResult KrnCopyFile(const char *source, const char *target, VyrBool replace);
KrnResult KrnDeleteFile(const char *path);
KrnResult KrnMakeDirectory(const char *path);

/* ---- Searches ---------------------------------------------------------------------- */

typedef struct KrnFoundFile {
    char        name[VYR_NAME_MAX];
    VyrUInt32   size;               /* bytes */
    VyrUInt32   attributes;         /* KrnAttribute bits */
    VyrUInt16   year;               /* last written: 1980 and later */
    VyrUInt8    month, day, hour, minute;
} KrnFoundFile;

/* Starts a search for the files matching a pattern ("C:\\SRC\\*.C"); KRN_NO_MORE_FILES
 * when there are none.  Directories are found only when includeDirectories is true. */
KrnResult KrnFindFirst(const char *pattern, VyrBool includeDirectories,
                       KrnSearch *search, KrnFoundFile *found);
KrnResult KrnFindNext(KrnSearch search, KrnFoundFile *found);
KrnResult KrnFindClose(KrnSearch search);

/* ---- Drives ------------------------------------------------------------------------ */

/* The drives the machine has: bit 0 for A:, bit 1 for B:, and so on. */
KrnResult KrnDriveMap(VyrUInt32 *drives);
/* What KrnVolumeStats tells about the volume in a drive. */
enum KrnVolumeLevel {
    KRN_VOLUME_SPACE    = 0x0100,   /* fills a KrnVolumeSpace */
    KRN_VOLUME_NAME     = 0x0200    /* fills a KrnVolumeName */
};

typedef struct KrnVolumeSpace {
    VyrUInt32   bytesPerUnit;       /* allocation unit */
    VyrUInt32   totalUnits;
    VyrUInt32   freeUnits;
} KrnVolumeSpace;

typedef struct KrnVolumeName {
    char        label[12];          /* up to 11 characters and a zero */
    VyrUInt32   serialNumber;
} KrnVolumeName;

/* Statistics of the volume in a drive (1 = A:): the level says which. */
KrnResult KrnVolumeStats(VyrUInt32 drive, VyrUInt32 level, void *buffer, VyrUInt32 size);

/* ---- Threads and events ---------------------------------------------------------------- */

typedef void (*KrnThreadMain)(void *argument);

#define KRN_WAIT_FOREVER    0xFFFFFFFFu

KrnResult KrnStartThread(KrnThreadMain main, void *argument, VyrUInt32 stackBytes,
                         KrnThreadId *thread);
void      KrnSleep(VyrUInt32 milliseconds);

/* An event is posted by one thread and waited for by another; it stays posted until it
 * is reset. */
KrnResult KrnCreateEvent(VyrBool posted, KrnEvent *event);
KrnResult KrnPostEvent(KrnEvent event);
KrnResult KrnWaitEvent(KrnEvent event, VyrUInt32 timeoutMilliseconds);
KrnResult KrnResetEvent(KrnEvent event);
KrnResult KrnCloseEvent(KrnEvent event);

/* ---- Time ------------------------------------------------------------------------ */

typedef struct KrnClock {
    VyrUInt16   year;
    VyrUInt8    month, day;         /* 1-12, 1-31 */
    VyrUInt8    hour, minute, second;
    VyrUInt8    weekday;            /* 0 = Monday */
    VyrUInt16   milliseconds;
} KrnClock;

/* The local date and time of the machine. */
KrnResult KrnReadClock(KrnClock *now);

/* ---- The machine ------------------------------------------------------------------------ */

/* Numbered facts about the running system, read with KrnMachineStats. */
enum KrnMachineFact {
    KRN_FACT_BOOT_DRIVE     = 1     /* the drive the system started from, 1 = A: */
};

/* Copies facts first to last, one VyrUInt32 each, into the buffer. */
KrnResult KrnMachineStats(VyrUInt32 first, VyrUInt32 last, void *buffer, VyrUInt32 size);
/* Sounds the machine's bell; hertz and milliseconds are the sound's, where the bell can. */
KrnResult KrnBeep(VyrUInt32 hertz, VyrUInt32 milliseconds);
/* Ends the program with the exit code; its exit routines run first. */
void      KrnEndProgram(VyrInt32 exitCode);

VYR_END_DECLARATIONS

#endif
