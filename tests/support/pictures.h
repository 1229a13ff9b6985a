// Pictures in tests: PNG files read and compared with a golden picture, a small tolerance for
// the anti-aliasing of text, and a picture of the differences written when they differ, so a
// person can look at what changed; and the X server the pixel display's tests run against.
//
//   ExpectPicture(actualPng, goldenPng)   the two agree; else a failure naming the diff image
//                                         (BRENVIK_UPDATE_SNAPSHOTS=1 rewrites the golden)
//   TestXDisplay()                        DISPLAY when set, else an Xvfb of the test's own
//   CaptureXWindow(display, id, picture)  the window's pixels as the X server has them
//   CloseXWindow(display, id)             the window asked to close, as by its close box
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace brv::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;   // 3 bytes a pixel, rows from the top
};

// Reads an 8-bit RGB or RGBA PNG; answers "" or what is wrong.
std::string ReadPng(const std::string& path, Picture& out);
std::string WritePng(const std::string& path, const Picture& picture);

// How two pictures differ: pixels with a channel more than `kPixelTolerance` apart. They agree
// when they have the same size and at most `kDifferentShare` of their pixels differ (the
// edges of anti-aliased glyphs).
inline constexpr int kPixelTolerance = 48;
inline constexpr double kDifferentShare = 0.002;
struct PictureDifference {
    bool sameSize = false;
    long differing = 0;
    long pixels = 0;
    bool Agree() const { return sameSize && differing <= static_cast<long>(pixels * kDifferentShare); }
};
PictureDifference Compare(const Picture& actual, const Picture& golden);
// The actual picture faded, with its differing pixels in red.
Picture DifferenceImage(const Picture& actual, const Picture& golden);

// Compares the picture in `actualPng` with `goldenPng`: a failure says how many pixels differ
// and where the actual picture and the difference image were written. Answers whether they
// agree.
bool ExpectPicture(const std::string& actualPng, const std::string& goldenPng);

// The X display the tests use: $DISPLAY when set, else an Xvfb started once for this test
// program (on a display number it picks, ended when the program ends). Empty, with `why` set,
// when there is neither.
std::string TestXDisplay(std::string& why);

// The pixels of a top-level X window, or of the rectangle of it given (w, h > 0); answers "" or
// what went wrong.
std::string CaptureXWindow(const std::string& display, unsigned long window, Picture& out, int x = 0, int y = 0,
                           int w = 0, int h = 0);

// Asks a top-level X window to close, as a window manager's close box does (the
// WM_DELETE_WINDOW protocol); answers "" or what went wrong.
std::string CloseXWindow(const std::string& display, unsigned long window);

}  // namespace brv::test
