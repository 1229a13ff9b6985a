/* CLOCK.C - a clock with hands.
 *
 * A timer ticks once a second and asks for a repaint; painting draws the face (a circle and
 * the hours 12, 3, 6 and 9), the three hands from the time the kernel's clock reads, and the
 * time in digits below the face.
 */
#include <vyrgx.h>
#include <vyrkrn.h>
#include <math.h>
#include <stdio.h>

#define SECOND_TIMER    1
#define PI              3.14159265358979

/* A point at a distance from the centre, angle in degrees clockwise from twelve o'clock. */
static VyrPoint OnFace(VyrPoint centre, double angle, VyrInt32 length)
{
    VyrPoint p;

    p.x = centre.x + (VyrInt32)(length * sin(angle * PI / 180.0));
    p.y = centre.y + (VyrInt32)(length * cos(angle * PI / 180.0));
    return p;
}

static void DrawHand(VyrCanvas canvas, VyrPoint centre, double angle, VyrInt32 length,
                     VyrColour colour)
{
    GxLine(canvas, centre, OnFace(centre, angle, length), colour);
}

static void DrawHour(VyrCanvas canvas, VyrPoint centre, int hour, VyrInt32 radius)
{
    VyrPoint at = OnFace(centre, hour * 30.0, radius);
    VyrRect  cell;
    char     text[4];

    sprintf(text, "%d", hour);
    cell.left = at.x - 16;
    cell.right = at.x + 16;
    cell.bottom = at.y - 8;
    cell.top = at.y + 8;
    GxText(canvas, &cell, text, VYR_BLUE, VYR_TEXT_CENTRE);
}

static void PaintClock(VyrWindow window)
{
    VyrCanvas canvas = GxBeginDrawing(window);
    VyrRect   area, below;
    VyrPoint  centre;
    VyrInt32  radius;
    KrnClock  now;
    char      digits[16];

    GxGetArea(window, &area);
    GxFill(canvas, &area, VYR_WHITE);
    KrnReadClock(&now);

    centre.x = area.right / 2;
    centre.y = (area.top + 16) / 2;
    radius = centre.x < centre.y - 16 ? centre.x : centre.y - 16;
    GxCircle(canvas, centre, radius, VYR_GREY);
    DrawHour(canvas, centre, 12, radius - 16);
    DrawHour(canvas, centre, 3, radius - 16);
    DrawHour(canvas, centre, 6, radius - 16);
    DrawHour(canvas, centre, 9, radius - 16);
    DrawHand(canvas, centre, (now.hour % 12 + now.minute / 60.0) * 30.0, radius / 2, VYR_BLACK);
    DrawHand(canvas, centre, now.minute * 6.0, radius * 3 / 4, VYR_BLACK);
    DrawHand(canvas, centre, now.second * 6.0, radius * 3 / 4, VYR_RED);

    sprintf(digits, "%02u:%02u:%02u", now.hour, now.minute, now.second);
    below = area;
    below.top = 16;
    GxText(canvas, &below, digits, VYR_BLACK, VYR_TEXT_CENTRE);
    GxEndDrawing(canvas);
}

static VyrReply ClockHandler(VyrWindow window, const VyrMessage *message)
{
    switch (message->id) {
    case VYR_MSG_CREATED:
        GxStartTicking(window, SECOND_TIMER, 1000);
        return 0;

    case VYR_MSG_TICK:
        GxRepaint(window);
        return 0;

    case VYR_MSG_PAINT:
        PaintClock(window);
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

    if (!app)
        return 1;
    GxDefineClass(app, "Clock", ClockHandler, 0);

    setup.className  = "Clock";
    setup.title      = "Clock";
    setup.frameParts = VYR_FRAME_USUAL;
    window = GxCreateMainWindow(app, &setup);

    exitCode = GxRunMessageLoop(app);

    GxDestroyWindow(GxFrameOf(window));
    GxDisconnect(app);
    return exitCode;
}
