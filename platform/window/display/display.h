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
// The headless driver; with a scenario file it plays the scenario against the program.
// Answers nullptr and sets `error` when the scenario cannot be read.
std::unique_ptr<Display> StartHeadlessDisplay(const std::string& scenarioFile, std::string& error);
// Whether a program may run on the headless display: with a scenario (VYR_SCENARIO), or when
// VYR_DISPLAY=headless asks for it (a program driven from its own code, as the tests are).
// Without either, nobody would press a key, and the program ends with a message instead.
bool MayRunHeadless(std::string_view askedDisplay, std::string_view scenario);

// Input as the drivers deliver it (lock not held).
void InjectKey(std::uint16_t vkey, char32_t ch, std::uint16_t flags);   // keyflag:: flags
void InjectClick(int x, int y, bool doubleClick);                       // screen pixels
// A new screen size (a terminal that was resized): maximized frames fill it, and other frames
// are moved by KeepTopOnScreen.
void SetScreenSize(int cols, int rows);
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
