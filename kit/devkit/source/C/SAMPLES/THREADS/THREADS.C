/* THREADS.C - a worker thread that reports to the window thread.
 *
 * The window thread must never wait long, or the whole desktop waits with it.
 * Long work therefore runs on a second thread, which posts WM_USER_PROGRESS to
 * the client window after every step and WM_USER_DONE at the end.  The worker
 * has no message queue of its own: posting needs none.
 */
#define INCL_GXWIN
#define INCL_KRNPROCESS
#define INCL_KRNSEMAPHORES
#include <vyr.h>
#include <stdio.h>

#define WM_USER_PROGRESS   (WM_USER + 1)
#define WM_USER_DONE       (WM_USER + 2)
#define STEPS              20

static HWND hwndClient;
static HEV  hevStart;

static void _Optlink Worker(void *arg)
{
    ULONG i, posts;

    KrnWaitEventSem(hevStart, SEM_INDEFINITE_WAIT);
    KrnResetEventSem(hevStart, &posts);
    for (i = 1; i <= STEPS; i++) {
        KrnSleep(250);                       /* stands for real work */
        GxPostMsg(hwndClient, WM_USER_PROGRESS, MPFROMLONG(i), 0);
    }
    GxPostMsg(hwndClient, WM_USER_DONE, 0, 0);
}

static MRESULT GXENTRY ClientWndProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2)
{
    static ULONG ulStep;
    char szText[64];

    switch (msg) {
    case WM_BUTTON1CLICK:
        KrnPostEventSem(hevStart);
        return (MRESULT)TRUE;
    case WM_USER_PROGRESS:
        ulStep = LONGFROMMP(mp1);
        GxInvalidateRect(hwnd, NULL, FALSE);
        return 0;
    case WM_USER_DONE:
        ulStep = STEPS + 1;
        GxInvalidateRect(hwnd, NULL, FALSE);
        return 0;
    case WM_PAINT: {
        RECTL rcl;
        HPS hps = GxBeginPaint(hwnd, (HPS)0, NULL);
        GxQueryWindowRect(hwnd, &rcl);
        if (ulStep == 0)
            sprintf(szText, "Click to start the worker thread.");
        else if (ulStep > STEPS)
            sprintf(szText, "Done.");
        else
            sprintf(szText, "Step %lu of %d", ulStep, STEPS);
        GxDrawText(hps, -1, szText, &rcl, CLR_BLACK, CLR_WHITE,
                   DT_CENTER | DT_VCENTER | DT_ERASERECT);
        GxEndPaint(hps);
        return 0;
    }
    }
    return GxDefWindowProc(hwnd, msg, mp1, mp2);
}

int main(void)
{
    HAB  hab = GxInitialize(0);
    HMQ  hmq = GxCreateMsgQueue(hab, 0);
    HWND hwndFrame;
    QMSG qmsg;
    TID  tid;
    ULONG flFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION;

    KrnCreateEventSem(NULL, &hevStart, 0, FALSE);
    GxRegisterClass(hab, "Threads", ClientWndProc, CS_SIZEREDRAW, 0);
    hwndFrame = GxCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flFrame, "Threads",
                                  "Threads", 0L, (HMODULE)0, 1, &hwndClient);
    KrnCreateThread(&tid, Worker, 0, 0, 16384);

    while (GxGetMsg(hab, &qmsg, (HWND)0, 0, 0))
        GxDispatchMsg(hab, &qmsg);

    GxDestroyWindow(hwndFrame);
    GxDestroyMsgQueue(hmq);
    GxTerminate(hab);
    return 0;
}
