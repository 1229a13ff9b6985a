/* SYS/TYPES.H - sizes and offsets of the C run-time library (CRT.LIB, CRTMT.LIB). */
#ifndef SYS_TYPES_H
#define SYS_TYPES_H

#ifndef VYR_SIZE_T
#define VYR_SIZE_T
typedef unsigned int size_t;        /* a count of bytes */
#endif
typedef int           ptrdiff_t;    /* the distance between two pointers */
typedef long          off_t;        /* a position in a file */
typedef long          time_t;       /* seconds since 1 January 1970, 00:00 UTC */

#endif
