/* CLOCK.C - an analogue clock.
 *
 * A one-second timer invalidates the client area; WM_PAINT draws the face
 * from the bitmap in BITMAPS and the hands from the current time, which the
 * kernel reports through KrnGetDateTime.
 */
#define INCL_GXWIN
#define INCL_GXGPI
#define INCL_KRNDATETIME
#include <vyr.h>
#include <math.h>
#include "clock.h"

#define TIMER_TICK  1

static MRESULT GXENTRY ClockWndProc(HWND, MSGID, MPARAM, MPARAM);
static void DrawHand(HPS hps, POINTL *pptlCentre, double angle, LONG length, LONG colour);

int main(void)
{
    HAB  hab = GxInitialize(0);
    HMQ  hmq = GxCreateMsgQueue(hab, 0);
    HWND hwndFrame, hwndClient;
    QMSG qmsg;
    ULONG flFrame = FCF_STANDARD & ~FCF_MENU & ~FCF_ACCELTABLE;

    GxRegisterClass(hab, "Clock", ClockWndProc, CS_SIZEREDRAW, 0);
    hwndFrame = GxCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flFrame, "Clock",
                                  "Clock", 0L, (HMODULE)0, ID_CLOCK, &hwndClient);
    GxStartTimer(hab, hwndClient, TIMER_TICK, 1000);

    while (GxGetMsg(hab, &qmsg, (HWND)0, 0, 0))
        GxDispatchMsg(hab, &qmsg);

    GxStopTimer(hab, hwndClient, TIMER_TICK);
    GxDestroyWindow(hwndFrame);
    GxDestroyMsgQueue(hmq);
    GxTerminate(hab);
    return 0;
}

static MRESULT GXENTRY ClockWndProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2)
{
    static HBITMAP hbmFace;

    switch (msg) {
    case WM_CREATE:
        hbmFace = GxLoadBitmap(hwnd, (HMODULE)0, ID_FACE);
        return 0;

    case WM_TIMER:
        GxInvalidateRect(hwnd, NULL, FALSE);
        return 0;

    case WM_PAINT: {
        DATETIME dt;
        RECTL    rcl;
        POINTL   ptl;
        LONG     r;
        HPS      hps = GxBeginPaint(hwnd, (HPS)0, NULL);

        GxQueryWindowRect(hwnd, &rcl);
        GxDrawBitmap(hps, hbmFace, NULL, (PPOINTL)&rcl, 0, 0, DBM_STRETCH);
        KrnGetDateTime(&dt);
        ptl.x = rcl.xRight / 2;
        ptl.y = rcl.yTop / 2;
        r = (ptl.x < ptl.y ? ptl.x : ptl.y) * 9 / 10;
        DrawHand(hps, &ptl, (dt.hours % 12 + dt.minutes / 60.0) * 30.0, r / 2, CLR_BLACK);
        DrawHand(hps, &ptl, dt.minutes * 6.0, r * 3 / 4, CLR_BLACK);
        DrawHand(hps, &ptl, dt.seconds * 6.0, r, CLR_RED);
        GxEndPaint(hps);
        return 0;
    }

    case WM_DESTROY:
        GxDeleteBitmap(hbmFace);
        return 0;
    }
    return GxDefWindowProc(hwnd, msg, mp1, mp2);
}

static void DrawHand(HPS hps, POINTL *pptlCentre, double angle, LONG length, LONG colour)
{
    POINTL ptlEnd;
    double rad = angle * 3.14159265358979 / 180.0;

    ptlEnd.x = pptlCentre->x + (LONG)(length * sin(rad));
    ptlEnd.y = pptlCentre->y + (LONG)(length * cos(rad));
    GpiSetColor(hps, colour);
    GpiMove(hps, pptlCentre);
    GpiLine(hps, &ptlEnd);
}
