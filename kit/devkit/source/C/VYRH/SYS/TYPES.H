/* SYS/TYPES.H - sizes and offsets for the C run-time library. */
#ifndef SYS_TYPES_INCLUDED
#define SYS_TYPES_INCLUDED

#ifndef _SIZE_T_DEFINED
typedef unsigned int size_t;
#define _SIZE_T_DEFINED
#endif
typedef int           ptrdiff_t;
typedef long          off_t;
typedef long          time_t;
typedef unsigned int  ino_t;
typedef short         dev_t;

#endif
