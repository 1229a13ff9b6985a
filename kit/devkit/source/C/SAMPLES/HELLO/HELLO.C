/* HELLO.C - the smallest GX program of the Brenvik kit.
 *
 * A main window that paints a greeting in its middle.  It has the shape of every GX
 * program: connect, define the window class, create the main window, run the message
 * loop, disconnect.  F3 ends it, as does the close box.
 */
#include <vyrgx.h>

static VyrReply HelloHandler(VyrWindow window, const VyrMessage *message)
{
    switch (message->id) {
    case VYR_MSG_PAINT: {
        VyrCanvas canvas = GxBeginDrawing(window);
        VyrRect   area;

        GxGetArea(window, &area);
        GxFill(canvas, &area, VYR_WHITE);
        GxText(canvas, &area, "Hello from VYR!", VYR_BLACK, VYR_TEXT_CENTRE);
        GxEndDrawing(canvas);
        return 0;
    }
    case VYR_MSG_KEY:
        if (VYR_KEY_VIRTUAL(message) == VYR_KEY_F3) {
            GxQuit(GxAppOf(window), 0);
            return VYR_TRUE;
        }
        break;
    }
    return GxDefaultHandler(window, message);
}

int main(void)
{
    VyrApp            app = GxConnect();
    VyrWindow         window;
    VyrMainWindowSetup setup;
    int               exitCode;

    GxDefineClass(app, "Hello", HelloHandler, 0);

    setup.className  = "Hello";
    setup.title      = "Hello";
    setup.frameParts = VYR_FRAME_USUAL;
    window = GxCreateMainWindow(app, &setup);

    exitCode = GxRunMessageLoop(app);

    GxDestroyWindow(GxFrameOf(window));
    GxDisconnect(app);
    return exitCode;
}
