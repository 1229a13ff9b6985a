/* CLOCK.C - an analogue clock.
 *
 * A timer ticks once a second and asks for a repaint; painting stretches the clock face
 * from the bitmap in BITMAPS over the window and draws the three hands from the time the
 * kernel's clock reads.
 */
#include <vyrgx.h>
#include <vyrkrn.h>
#include <math.h>
#include "clock.h"

#define SECOND_TIMER    1
#define PI              3.14159265358979

/* The window's own data: the face, loaded once per window. */
typedef struct ClockData {
    VyrBitmap face;
} ClockData;

/* Draws one hand from the centre, angle in degrees clockwise from twelve o'clock. */
static void DrawHand(VyrCanvas canvas, VyrPoint centre, double angle, VyrInt32 length,
                     VyrColour colour)
{
    VyrPoint tip;

    tip.x = centre.x + (VyrInt32)(length * sin(angle * PI / 180.0));
    tip.y = centre.y + (VyrInt32)(length * cos(angle * PI / 180.0));
    GxLine(canvas, centre, tip, colour);
}

static void PaintClock(VyrWindow window, const ClockData *data)
{
    VyrCanvas canvas = GxBeginDrawing(window);
    VyrRect   area;
    VyrPoint  centre;
    VyrInt32  radius;
    KrnClock  now;

    GxGetArea(window, &area);
    GxDrawBitmap(canvas, data->face, &area);
    KrnReadClock(&now);

    centre.x = area.right / 2;
    centre.y = area.top / 2;
    radius = (centre.x < centre.y ? centre.x : centre.y) * 9 / 10;
    DrawHand(canvas, centre, (now.hour % 12 + now.minute / 60.0) * 30.0, radius / 2, VYR_BLACK);
    DrawHand(canvas, centre, now.minute * 6.0, radius * 3 / 4, VYR_BLACK);
    DrawHand(canvas, centre, now.second * 6.0, radius, VYR_RED);
    GxEndDrawing(canvas);
}

static VyrReply ClockHandler(VyrWindow window, const VyrMessage *message)
{
    ClockData *data = (ClockData *)GxWindowData(window);

    switch (message->id) {
    case VYR_MSG_CREATED:
        data->face = GxLoadBitmap(NULL, ID_FACE);
        GxStartTicking(window, SECOND_TIMER, 1000);
        return 0;

    case VYR_MSG_TICK:
        GxRepaint(window);
        return 0;

    case VYR_MSG_PAINT:
        PaintClock(window, data);
        return 0;

    case VYR_MSG_DESTROYING:
        GxStopTicking(window, SECOND_TIMER);
        GxFreeBitmap(data->face);
        return 0;
    }
    return GxDefaultHandler(window, message);
}

int main(void)
{
    VyrApp            app = GxConnect();
    VyrWindow         window;
    VyrMainWindowSetup setup;
    int               exitCode;

    GxDefineClass(app, "Clock", ClockHandler, sizeof(ClockData));

    setup.className  = "Clock";
    setup.title      = "Clock";
    setup.frameParts = VYR_FRAME_USUAL | VYR_FRAME_ICON;
    setup.resourceId = ID_CLOCK;
    window = GxCreateMainWindow(app, &setup);

    exitCode = GxRunMessageLoop(app);

    GxDestroyWindow(GxFrameOf(window));
    GxDisconnect(app);
    return exitCode;
}
