/* HELLO.C - the smallest GX program of the Brenvik kit.
 *
 * Creates a standard frame window with a client area and paints a greeting
 * in the middle of it.  Shows the shape of every GX program: anchor, message
 * queue, window class, frame, message loop, clean-up.
 */
#define INCL_GXWIN
#include <vyr.h>
#include "hello.h"

static char szClientClass[] = "HelloClient";

static MRESULT GXENTRY ClientWndProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);

int main(void)
{
    HAB   hab;
    HMQ   hmq;
    HWND  hwndFrame, hwndClient;
    QMSG  qmsg;
    ULONG flFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER |
                    FCF_MINMAX | FCF_SHELLPOSITION | FCF_TASKLIST;

    hab = GxInitialize(0);
    hmq = GxCreateMsgQueue(hab, 0);

    GxRegisterClass(hab, szClientClass, ClientWndProc, CS_SIZEREDRAW, 0);

    hwndFrame = GxCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flFrame,
                                  szClientClass, "Hello", 0L,
                                  (HMODULE)0, ID_HELLO, &hwndClient);

    while (GxGetMsg(hab, &qmsg, (HWND)0, 0, 0))
        GxDispatchMsg(hab, &qmsg);

    GxDestroyWindow(hwndFrame);
    GxDestroyMsgQueue(hmq);
    GxTerminate(hab);
    return 0;
}

static MRESULT GXENTRY ClientWndProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_PAINT: {
        RECTL rcl;
        HPS   hps = GxBeginPaint(hwnd, (HPS)0, &rcl);
        GxQueryWindowRect(hwnd, &rcl);
        GxDrawText(hps, -1, "Hello from VYR!", &rcl, CLR_BLACK, CLR_WHITE,
                   DT_CENTER | DT_VCENTER | DT_ERASERECT);
        GxEndPaint(hps);
        return 0;
    }
    case WM_CHAR:
        if (SHORT1FROMMP(mp1) & KC_VIRTUALKEY && SHORT2FROMMP(mp2) == VK_F3) {
            GxPostMsg(hwnd, WM_QUIT, 0, 0);
            return (MRESULT)TRUE;
        }
        break;
    }
    return GxDefWindowProc(hwnd, msg, mp1, mp2);
}
