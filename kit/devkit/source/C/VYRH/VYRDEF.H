/* VYRDEF.H - the basic types every VYR header builds on.
 *
 * Sizes are fixed: VyrInt32 is 32 bits on every VYR compiler, whatever "int" is.
 * Handles are pointers to structures the program never sees, so that the compiler
 * refuses a file where a window is expected, or a queue where a timer is.
 */
#ifndef VYRDEF_H
#define VYRDEF_H

typedef signed char     VyrInt8;
typedef unsigned char   VyrUInt8;
typedef short           VyrInt16;
typedef unsigned short  VyrUInt16;
typedef int             VyrInt32;
typedef unsigned int    VyrUInt32;
typedef int             VyrBool;

#define VYR_FALSE   0
#define VYR_TRUE    1

#ifndef NULL
#define NULL ((void *)0)
#endif

/* The VYR interfaces are C functions, also when a C++ program includes their headers. */
#ifdef __cplusplus
#define VYR_BEGIN_DECLARATIONS  extern "C" {
#define VYR_END_DECLARATIONS    }
#else
#define VYR_BEGIN_DECLARATIONS
#define VYR_END_DECLARATIONS
#endif

/* Declares a handle type: a pointer to a structure only the system defines. */
#define VYR_HANDLE(name) typedef struct name##Object *name

VYR_HANDLE(VyrModule);      /* a loaded program or library module */

/* The longest path the kernel accepts, with its terminating zero. */
#define VYR_PATH_MAX        260
/* The longest single name within a path, with its terminating zero. */
#define VYR_NAME_MAX        256

/* Two 16-bit halves of a 32-bit value, and back. */
#define VYR_LOW16(v)        ((VyrUInt16)((VyrUInt32)(v) & 0xFFFFu))
#define VYR_HIGH16(v)       ((VyrUInt16)((VyrUInt32)(v) >> 16))
#define VYR_JOIN16(lo, hi)  ((VyrUInt32)(VyrUInt16)(lo) | ((VyrUInt32)(VyrUInt16)(hi) << 16))

#endif
