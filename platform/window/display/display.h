// Display drivers: they show the frame buffer and feed input back into the window system.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/gx.h"

namespace gx::detail {

class Display {
public:
    virtual ~Display() = default;
    virtual const char* Name() const = 0;
    // Called with the window-system lock held: must only note the change and wake its thread.
    virtual void Changed() = 0;
    virtual void Bell() = 0;
    // Stops the driver's threads and gives the terminal back (lock not held).
    virtual void Stop() = 0;
    // The same when a signal ends the process: the end was asked for from outside, so a driver
    // playing a scenario does not count it as the program ending before its steps.
    virtual void StopForSignal() { Stop(); }
    // Lends the screen and the keys to another program until TakeBack (lock not held): answers
    // false when the driver has nothing another program could use.
    virtual bool Lend() { return false; }
    virtual void TakeBack() {}
};

// The terminal driver (ncursesw). Answers nullptr when the terminal cannot be set up.
std::unique_ptr<Display> StartTerminalDisplay(std::string& error);
// The pixel driver: a window on the host's desktop (SDL), with the scenario player when a
// scenario file is given. Answers nullptr and sets `error` (one line) when no display server is
// reachable or the window, its font or the scenario cannot be had.
std::unique_ptr<Display> StartPixelDisplay(const std::string& scenarioFile, std::string& error);
// The headless driver; with a scenario file it plays the scenario against the program.
// Answers nullptr and sets `error` when the scenario cannot be read.
std::unique_ptr<Display> StartHeadlessDisplay(const std::string& scenarioFile, std::string& error);
// Why a program cannot run on the headless display, "" when it can: it can with a scenario
// (VYR_SCENARIO), or when VYR_DISPLAY=headless asks for it (a program driven from its own
// code, as the tests are). Without either nobody would press a key. A program started by one
// that a scenario drives (`parentScenario`, VYR_PARENT_SCENARIO) runs only with a scenario
// that its parent's named for it, since it got VYR_DISPLAY from that parent, not from
// someone who drives it. The answer is the line to end with.
std::string WhyNotHeadless(std::string_view programName, std::string_view askedDisplay, std::string_view scenario,
                           std::string_view parentScenario);

// Input as the drivers deliver it (lock not held).
void InjectKey(std::uint16_t vkey, char32_t ch, std::uint16_t flags);   // keyflag:: flags
void InjectClick(int x, int y, bool doubleClick);                       // screen pixels
// A new screen size (a terminal that was resized): maximized frames fill it, and other frames
// are moved by KeepTopOnScreen.
void SetScreenSize(int cols, int rows);
// The same in pixels, for a display that is not made of cells.
void SetScreenPixels(int width, int height);

// A top-level frame taken by the pointer on a pixel display: moved by its title bar, or sized
// by the edges of its sizing border it was taken by (edge:: bits). Its placement when taken.
namespace edge {
inline constexpr int Left = 1, Right = 2, Bottom = 4, Top = 8;
}
struct FrameGrab {
    Window frame{};   // none: nothing to take there
    bool move = false;
    int edges = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
// What the pointer takes at a screen pixel (origin at the bottom left): a frame's title bar
// outside its buttons, or its sizing border. Frames under a modal dialog are not taken.
FrameGrab GrabFrameAt(int x, int y);
// Where a taken frame goes when the pointer has moved by (dx, dy) pixels (y up); a frame sized
// keeps at least 12 x 3 cells, its opposite edges staying where they are.
Placement DraggedPlacement(const FrameGrab& grab, int dx, int dy);
// Places the frame there (lock not held).
void DragFrame(const FrameGrab& grab, int dx, int dy);
// Whether the wheel goes to a list: a drop-down list's list is open, or one has the focus.
bool WheelGoesToList();
// The frame the host window's close box closes: the active window, else the topmost visible
// frame.
Window CloseBoxTarget();
// Where a top-level window of the given size goes on a screen of `screenW` x `screenH` pixels
// (origin at the bottom left): down just enough that its top edge, with the title bar and menu
// bar, is on the screen, and left just enough that its right edge is, as far as its left edge
// stays on the screen. What no longer fits is cut at the bottom and the right.
void KeepTopOnScreen(std::int32_t& x, std::int32_t& y, std::int32_t width, std::int32_t height,
                     std::int32_t screenW, std::int32_t screenH);
// A top-level frame's place across screen sizes: where it stands and, while a smaller screen
// keeps it away from it, its own place (where the program or the user last put it).
struct ScreenPlace {
    std::int32_t x = 0, y = 0;
    bool away = false;
    std::int32_t ownX = 0, ownY = 0;
};
// Where a frame of the given size stands on a screen of `screenW` x `screenH`: its own place,
// moved by KeepTopOnScreen where that screen needs it. A screen that shrinks and grows again
// so brings a frame back to its own place.
ScreenPlace PlaceOnScreen(const ScreenPlace& now, std::int32_t width, std::int32_t height, std::int32_t screenW,
                          std::int32_t screenH);

// The terminal's status line: a note that the program is best seen on a larger terminal when
// the screen (`cols` x `rows` cells) is smaller than the one it suggests (pixels, 0: any), then
// the diskette status.
std::string StatusLine(std::string_view diskette, int cols, int rows, std::int32_t suggestedW,
                       std::int32_t suggestedH);

// Puts the next medium of the first removable drive in (after the last: none). Answers a
// line for the status bar.
std::string NextDiskette();
// The medium in the first removable drive, and, when `requestDrive` is that drive, `request`
// (what the program waits for in it): "A: VYR BRVK 3 — diskette 2 is asked for".
std::string DisketteStatus(char requestDrive = 0, std::string_view request = {});

}  // namespace gx::detail
