/* THREADS.C - a worker thread that reports to the window thread.
 *
 * The window thread must never wait long, or every window of the program stops
 * answering.  Long work therefore runs on a second thread, which posts MSG_PROGRESS to
 * the window after every step and MSG_DONE at the end.  The worker needs no connection
 * to GX of its own: posting needs none.  A click on the window starts the work.
 */
#include <vyrgx.h>
#include <vyrkrn.h>
#include <stdio.h>

#define MSG_PROGRESS    (VYR_MSG_PROGRAM_FIRST + 1)     /* first: the step just done */
#define MSG_DONE        (VYR_MSG_PROGRAM_FIRST + 2)
#define STEPS           20

static VyrWindow theWindow;     /* written before the worker starts, read by it */
static KrnEvent  startWork;     /* posted by a click, waited for by the worker */

static void Worker(void *argument)
{
    VyrUInt32 step;

    (void)argument;
    for (;;) {
        KrnWaitEvent(startWork, KRN_WAIT_FOREVER);
        KrnResetEvent(startWork);
        for (step = 1; step <= STEPS; step++) {
            KrnSleep(250);                      /* stands for real work */
            GxPostMessage(theWindow, MSG_PROGRESS, step, 0);
        }
        GxPostMessage(theWindow, MSG_DONE, 0, 0);
    }
}

static VyrReply ThreadsHandler(VyrWindow window, const VyrMessage *message)
{
    static VyrUInt32 step;          /* 0: not started; STEPS + 1: done */
    static VyrBool   working;

    switch (message->id) {
    case VYR_MSG_MOUSE_CLICK:
        if (!working) {
            working = VYR_TRUE;
            KrnPostEvent(startWork);
        }
        return VYR_TRUE;

    case MSG_PROGRESS:
        step = message->first;
        GxRepaint(window);
        return 0;

    case MSG_DONE:
        step = STEPS + 1;
        working = VYR_FALSE;
        GxRepaint(window);
        return 0;

    case VYR_MSG_PAINT: {
        VyrCanvas canvas = GxBeginDrawing(window);
        VyrRect   area;
        char      text[64];

        if (step == 0)
            sprintf(text, "Click to start the worker thread.");
        else if (step > STEPS)
            sprintf(text, "Done.  Click to start again.");
        else
            sprintf(text, "Step %u of %d", step, STEPS);
        GxGetArea(window, &area);
        GxFill(canvas, &area, VYR_WHITE);
        GxText(canvas, &area, text, VYR_BLACK, VYR_TEXT_CENTRE);
        GxEndDrawing(canvas);
        return 0;
    }
    }
    return GxDefaultHandler(window, message);
}

int main(void)
{
    VyrApp            app = GxConnect();
    VyrMainWindowSetup setup;
    KrnThreadId       worker;
    int               exitCode;

    KrnCreateEvent(VYR_FALSE, &startWork);
    GxDefineClass(app, "Threads", ThreadsHandler, 0);

    setup.className  = "Threads";
    setup.title      = "Threads";
    setup.frameParts = VYR_FRAME_USUAL;
    theWindow = GxCreateMainWindow(app, &setup);
    KrnStartThread(Worker, NULL, 16384, &worker);

    exitCode = GxRunMessageLoop(app);

    GxDestroyWindow(GxFrameOf(theWindow));
    GxDisconnect(app);
    KrnCloseEvent(startWork);
    return exitCode;            /* ending the program ends the worker too */
}
