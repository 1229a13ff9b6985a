// GXWND.HPP - small C++ classes over the GX window system (GXCPP.LIB).
//
// A program makes one GxApplication, derives its main window from GxMainWindow and
// overrides the events it cares about; run() dispatches messages until the window closes.
#ifndef GXWND_HPP
#define GXWND_HPP
#include <vyrgx.h>

// Drawing into a window while it paints.
class GxPainter {
public:
    explicit GxPainter(VyrCanvas canvas) : canvas_(canvas) {}
    void fill(const VyrRect& area, VyrColour colour);
    void outline(long left, long bottom, long right, long top, VyrColour colour = VYR_BLACK);
    void circle(long x, long y, long radius, VyrColour colour = VYR_BLACK);
    void text(const VyrRect& area, const char* text, VyrColour colour = VYR_BLACK);
    VyrCanvas canvas() const { return canvas_; }
private:
    VyrCanvas canvas_;
};

// A key press, taken apart from its VYR_MSG_KEY message.
class GxKeyPress {
public:
    explicit GxKeyPress(const VyrMessage& m)
        : flags_(VYR_KEY_FLAGS(&m)), character_(VYR_KEY_CHAR(&m)), virtualKey_(VYR_KEY_VIRTUAL(&m)) {}
    bool released() const { return (flags_ & VYR_KEYFLAG_RELEASED) != 0; }
    unsigned short character() const { return (flags_ & VYR_KEYFLAG_CHAR) ? character_ : 0; }
    unsigned short virtualKey() const { return virtualKey_; }   // 0: none
private:
    unsigned short flags_, character_, virtualKey_;
};

class GxApplication {
public:
    GxApplication();                // connects this thread to GX
    ~GxApplication();
    int run();                      // the message loop; answers the exit code
    VyrApp handle() const { return app_; }
private:
    GxApplication(const GxApplication&);
    GxApplication& operator=(const GxApplication&);
    VyrApp app_;
};

class GxMainWindow {
public:
    GxMainWindow(GxApplication& app, const char* title);
    virtual ~GxMainWindow();
    void show();
    void repaint() { GxRepaint(window_); }
    VyrWindow handle() const { return window_; }
protected:
    virtual void paint(GxPainter& painter, const VyrRect& area) = 0;
    virtual bool key(const GxKeyPress&) { return false; }   // true: handled
private:
    GxMainWindow(const GxMainWindow&);
    GxMainWindow& operator=(const GxMainWindow&);
    static VyrReply handler(VyrWindow window, const VyrMessage* message);
    VyrWindow window_;
};
#endif
