/* VYR.H - every VYR programming interface in one include.
 *
 * Each part has a header of its own; a module that uses only one part may include that
 * one instead:
 *
 *   vyrdef.h   basic types and handles
 *   vyrerr.h   the kernel's result codes
 *   vyrkrn.h   the kernel: files, searches, threads, events, time      (VYR.LIB)
 *   vyrgx.h    the GX window system: windows, messages, drawing       (GX.LIB)
 *   vyrqz.h    the desktop shell's object classes                     (QZ.LIB)
 */
#ifndef VYR_H
#define VYR_H

#include <vyrdef.h>
#include <vyrerr.h>
#include <vyrkrn.h>
#include <vyrgx.h>
#include <vyrqz.h>

#endif
