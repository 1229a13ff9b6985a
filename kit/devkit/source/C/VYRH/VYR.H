/* VYR.H - master header of the VYR programming interfaces.
 *
 * Define the INCL_ symbols for the interfaces a module uses before including
 * this file:
 *
 *   INCL_KRN            every kernel interface
 *   INCL_KRNFILEMGR     files, directories, search
 *   INCL_KRNPROCESS     processes, threads, exit list
 *   INCL_KRNSEMAPHORES  event and mutex semaphores
 *   INCL_KRNDATETIME    date and time
 *   INCL_KRNMISC        system information, beeps, messages
 *   INCL_GX             every window-system interface
 *   INCL_GXWIN          windows, messages, dialogs, menus
 *   INCL_GXGPI          drawing
 *   INCL_QZ             the desktop shell's object classes
 */
#ifndef VYR_INCLUDED
#define VYR_INCLUDED

#include <vyrdef.h>
#include <vyrerr.h>

#if defined(INCL_KRN) || defined(INCL_KRNFILEMGR) || defined(INCL_KRNPROCESS) || \
    defined(INCL_KRNSEMAPHORES) || defined(INCL_KRNDATETIME) || defined(INCL_KRNMISC)
#include <vyrkrn.h>
#endif

#if defined(INCL_GX) || defined(INCL_GXWIN) || defined(INCL_GXGPI)
#include <vyrgx.h>
#endif

#ifdef INCL_QZ
#include <vyrqz.h>
#endif

#endif /* VYR_INCLUDED */
