/* VYRKRN.H - kernel interfaces. */
#ifndef VYRKRN_INCLUDED
#define VYRKRN_INCLUDED

#ifdef INCL_KRN
#define INCL_KRNFILEMGR
#define INCL_KRNPROCESS
#define INCL_KRNSEMAPHORES
#define INCL_KRNDATETIME
#define INCL_KRNMISC
#endif

#ifdef INCL_KRNFILEMGR
#define FILE_NORMAL     0x0000
#define FILE_READONLY   0x0001
#define FILE_HIDDEN     0x0002
#define FILE_SYSTEM     0x0004
#define FILE_DIRECTORY  0x0010
#define FILE_ARCHIVED   0x0020

#define OPEN_ACTION_FAIL_IF_EXISTS     0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS     0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS  0x0002
#define OPEN_ACTION_FAIL_IF_NEW        0x0000
#define OPEN_ACTION_CREATE_IF_NEW      0x0010

#define OPEN_ACCESS_READONLY     0x0000
#define OPEN_ACCESS_WRITEONLY    0x0001
#define OPEN_ACCESS_READWRITE    0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE     0x0020
#define OPEN_SHARE_DENYREAD      0x0030
#define OPEN_SHARE_DENYNONE      0x0040

#define HDIR_CREATE   ((HDIR)-1)
#define FIL_STANDARD  1

#include <sys/types.h>

typedef struct _FILEFINDBUF3 {
    ULONG  oNextEntryOffset;
    USHORT fdateCreation, ftimeCreation;
    USHORT fdateLastAccess, ftimeLastAccess;
    USHORT fdateLastWrite, ftimeLastWrite;
    ULONG  cbFile;
    ULONG  cbFileAlloc;
    ULONG  attrFile;
    UCHAR  cchName;
    CHAR   achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

APIRET KRNENTRY KrnOpen(PSZ pszName, PHFILE phf, PULONG pulAction, ULONG cbSize,
                        ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop);
APIRET KRNENTRY KrnRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET KRNENTRY KrnWrite(HFILE hf, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET KRNENTRY KrnClose(HFILE hf);
APIRET KRNENTRY KrnCopy(PSZ pszSource, PSZ pszTarget, ULONG ulOptions);
APIRET KRNENTRY KrnDelete(PSZ pszFile);
APIRET KRNENTRY KrnCreateDir(PSZ pszDir, PVOID peaop);
APIRET KRNENTRY KrnFindFirst(PSZ pszPattern, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                             ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET KRNENTRY KrnFindNext(HDIR hdir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET KRNENTRY KrnFindClose(HDIR hdir);
APIRET KRNENTRY KrnQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET KRNENTRY KrnVolumeStats(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
#endif

#ifdef INCL_KRNPROCESS
#define EXIT_THREAD   0
#define EXIT_PROCESS  1
APIRET KRNENTRY KrnCreateThread(PTID ptid, void (*pfn)(void *), ULONG param, ULONG flag, ULONG cbStack);
APIRET KRNENTRY KrnStartProgram(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PSZ pArg,
                                PSZ pEnv, PVOID pRes, PSZ pName);
APIRET KRNENTRY KrnSleep(ULONG msec);
void   KRNENTRY KrnExit(ULONG action, ULONG result);
#endif

#ifdef INCL_KRNSEMAPHORES
#define SEM_INDEFINITE_WAIT  ((ULONG)-1)
APIRET KRNENTRY KrnCreateEventSem(PSZ pszName, PHEV phev, ULONG flAttr, BOOL fState);
APIRET KRNENTRY KrnPostEventSem(HEV hev);
APIRET KRNENTRY KrnResetEventSem(HEV hev, PULONG pulPostCt);
APIRET KRNENTRY KrnWaitEventSem(HEV hev, ULONG ulTimeout);
#endif

#ifdef INCL_KRNDATETIME
typedef struct _DATETIME {
    UCHAR hours, minutes, seconds, hundredths;
    UCHAR day, month;
    USHORT year;
    SHORT timezone;
    UCHAR weekday;
} DATETIME, *PDATETIME;
APIRET KRNENTRY KrnGetDateTime(PDATETIME pdt);
#endif

#ifdef INCL_KRNMISC
#define QSV_BOOT_DRIVE  5
APIRET KRNENTRY KrnMachineStats(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
APIRET KRNENTRY KrnBeep(ULONG frequency, ULONG duration);
APIRET KRNENTRY KrnGetMessage(PCHAR *pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf,
                              ULONG msgnumber, PSZ pszFile, PULONG pcbMsg);
#endif

#endif /* VYRKRN_INCLUDED */
