/* VYRDEF.H - basic types of the VYR interfaces. */
#ifndef VYRDEF_INCLUDED
#define VYRDEF_INCLUDED

#include <sys/types.h>

#define KRNENTRY  _System
#define GXENTRY   _System
#define QZENTRY   _System

typedef unsigned long   ULONG,  *PULONG;
typedef long            LONG,   *PLONG;
typedef unsigned short  USHORT, *PUSHORT;
typedef short           SHORT,  *PSHORT;
typedef unsigned char   UCHAR,  *PUCHAR;
typedef char            CHAR,   *PCHAR;
typedef char           *PSZ;
typedef void           *PVOID;
typedef ULONG           BOOL;
typedef ULONG           APIRET;

typedef ULONG  LHANDLE;
typedef LHANDLE HFILE,  *PHFILE;
typedef LHANDLE HDIR,   *PHDIR;
typedef LHANDLE HEV,    *PHEV;
typedef LHANDLE HMTX,   *PHMTX;
typedef LHANDLE HMODULE,*PHMODULE;
typedef ULONG   PID,    *PPID;
typedef ULONG   TID,    *PTID;

#ifndef TRUE
#define TRUE  1
#define FALSE 0
#endif
#ifndef NULL
#define NULL  ((void *)0)
#endif

#define MAKEULONG(l, h)  ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define LOUSHORT(l)      ((USHORT)((ULONG)(l)))
#define HIUSHORT(l)      ((USHORT)(((ULONG)(l) >> 16) & 0xffff))

#define CCHMAXPATH       260
#define CCHMAXPATHCOMP   256

#endif /* VYRDEF_INCLUDED */
