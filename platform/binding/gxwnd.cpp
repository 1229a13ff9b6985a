// The kit's C++ classes over the window system (the kit's GXWND.HPP), written on the kit's
// own C interface only, as a program of the kit could write them.
#include <gxwnd.hpp>

namespace {

// The window a GxMainWindow is creating: its VYR_MSG_CREATED binds the two.
thread_local GxMainWindow* t_creating = 0;

const char kClassName[] = "GxMainWindow";

}  // namespace

void GxPainter::fill(const VyrRect& area, VyrColour colour) { GxFill(canvas_, &area, colour); }

void GxPainter::outline(long left, long bottom, long right, long top, VyrColour colour) {
    VyrRect r = {static_cast<VyrInt32>(left), static_cast<VyrInt32>(bottom), static_cast<VyrInt32>(right),
                 static_cast<VyrInt32>(top)};
    GxOutline(canvas_, &r, colour);
}

void GxPainter::circle(long x, long y, long radius, VyrColour colour) {
    VyrPoint centre = {static_cast<VyrInt32>(x), static_cast<VyrInt32>(y)};
    GxCircle(canvas_, centre, static_cast<VyrInt32>(radius), colour);
}

void GxPainter::text(const VyrRect& area, const char* text, VyrColour colour) {
    GxText(canvas_, &area, text, colour, VYR_TEXT_LEFT_TOP);
}

GxApplication::GxApplication() : app_(GxConnect()) {}

GxApplication::~GxApplication() { GxDisconnect(app_); }

int GxApplication::run() { return GxRunMessageLoop(app_); }

GxMainWindow::GxMainWindow(GxApplication& app, const char* title) : window_(0) {
    GxDefineClass(app.handle(), kClassName, &GxMainWindow::handler, sizeof(GxMainWindow*));
    VyrMainWindowSetup setup = {kClassName, title, VYR_FRAME_USUAL};
    GxMainWindow* outer = t_creating;
    t_creating = this;
    window_ = GxCreateMainWindow(app.handle(), &setup);
    t_creating = outer;
}

GxMainWindow::~GxMainWindow() {
    if (!window_) return;
    if (GxMainWindow** self = static_cast<GxMainWindow**>(GxWindowData(window_))) *self = 0;
    GxDestroyWindow(GxFrameOf(window_));
}

void GxMainWindow::show() {
    if (window_) GxShowWindow(window_, VYR_TRUE);
}

VyrReply GxMainWindow::handler(VyrWindow window, const VyrMessage* message) {
    GxMainWindow** self = static_cast<GxMainWindow**>(GxWindowData(window));
    if (message->id == VYR_MSG_CREATED && self) *self = t_creating;
    GxMainWindow* w = self ? *self : 0;
    if (w) {
        if (message->id == VYR_MSG_PAINT) {
            VyrCanvas canvas = GxBeginDrawing(window);
            VyrRect area;
            GxGetArea(window, &area);
            GxPainter painter(canvas);
            w->paint(painter, area);
            GxEndDrawing(canvas);
            return 0;
        }
        if (message->id == VYR_MSG_KEY && w->key(GxKeyPress(*message))) return VYR_TRUE;
    }
    return GxDefaultHandler(window, message);
}
