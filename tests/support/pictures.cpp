// Pictures in tests and the X server of the pixel display's tests.
#include "tests/support/pictures.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "tests/support/waits.h"

// Last: the X headers define names (None, Status) that other headers use otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace brv::test {

// Answers an empty string on success and the reason otherwise. `out` is left alone until the
// header has been read and its row format checked; after a failure in the pixel data it may hold a
// partly filled picture.
std::string ReadPng(const std::string& path, Picture& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot open " + path;
    // Closes the file on every return below, so the error paths have only the PNG structures to
    // free.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "the PNG library cannot start";
    }
    // libpng reports its errors by a longjmp to this point, where setjmp then answers non-zero. It
    // must come before the first call that reads the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return path + " is not a readable PNG file";
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // These four settings bring palette, grey, 16-bit and alpha pictures to one form, 8-bit RGB,
    // so that Compare can work on plain bytes. The update call after them must come before the row
    // size is asked for, or it would describe the file's own format.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info)), h = static_cast<int>(png_get_image_height(png, info));
    // A row must take exactly three bytes per pixel, 1920 for a width of 640; a longer one would
    // be written past its place in the buffer.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return path + ": not an RGB picture";
    }
    out.width = w;
    out.height = h;
    out.rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    // The rows point straight into the picture's buffer, so it must not be resized until the image
    // has been read.
    for (int y = 0; y < h; ++y) rows[static_cast<std::size_t>(y)] = &out.rgb[static_cast<std::size_t>(y) * w * 3];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return "";
}

// Expects `rgb` to hold width * height * 3 bytes, rows from top to bottom without padding. Answers
// like ReadPng: empty on success, else the reason.
std::string WritePng(const std::string& path, const Picture& p) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot write " + path;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The order matters: setjmp needs the jump buffer inside `png` and is reached only when both
    // structures exist. Later libpng errors, a failed write among them, return here too.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "cannot encode " + path;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&p.rgb[static_cast<std::size_t>(y) * p.width * 3]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return "";
}

namespace {
// `i` is the byte offset of the pixel's red value, and both pictures must have the same size. A
// channel that is off by exactly the tolerance still agrees.
bool PixelDiffers(const Picture& a, const Picture& b, std::size_t i) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(static_cast<int>(a.rgb[i + c]) - static_cast<int>(b.rgb[i + c])) > kPixelTolerance) return true;
    return false;
}
}  // namespace

PictureDifference Compare(const Picture& actual, const Picture& golden) {
    PictureDifference d;
    d.sameSize = actual.width == golden.width && actual.height == golden.height;
    d.pixels = static_cast<long>(actual.width) * actual.height;
    // With different sizes the same offset is another pixel and may lie beyond the end of the
    // golden one, so nothing is counted.
    if (!d.sameSize) return d;
    for (std::size_t i = 0; i < actual.rgb.size(); i += 3)
        if (PixelDiffers(actual, golden, i)) ++d.differing;
    return d;
}

// The actual picture faded towards white, with the differing pixels in pure red. When the sizes
// differ there is no red at all, only the faded picture.
Picture DifferenceImage(const Picture& actual, const Picture& golden) {
    Picture out = actual;
    const bool same = actual.width == golden.width && actual.height == golden.height;
    for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
        if (same && PixelDiffers(actual, golden, i)) {
            out.rgb[i] = 255;
            out.rgb[i + 1] = 0;
            out.rgb[i + 2] = 0;
        } else {
            // Maps 0..255 to 160..255: black becomes 160, 128 becomes 207 and white stays 255, so
            // the picture remains recognisable behind the red.
            for (int c = 0; c < 3; ++c) out.rgb[i + c] = static_cast<std::uint8_t>(160 + out.rgb[i + c] * 95 / 255);
        }
    }
    return out;
}

// Answers whether the pictures agree and reports each mismatch as a test failure itself; the
// caller needs the result only to decide whether to go on.
bool ExpectPicture(const std::string& actualPng, const std::string& goldenPng) {
    Picture actual, golden;
    const std::string bad = ReadPng(actualPng, actual);
    if (!bad.empty()) {
        ADD_FAILURE() << bad;
        return false;
    }
    // The copy is made before the golden file is read, so an updating run compares the picture
    // with itself. If the copy fails, that is reported and the old golden file, if there is one,
    // is still compared.
    if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) {
        std::error_code ec;
        fs::copy_file(actualPng, goldenPng, fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << "cannot rewrite " << goldenPng << ": " << ec.message();
    }
    const std::string noGolden = ReadPng(goldenPng, golden);
    if (!noGolden.empty()) {
        ADD_FAILURE() << noGolden << " (BRENVIK_UPDATE_SNAPSHOTS=1 writes it from " << actualPng << ")";
        return false;
    }
    const PictureDifference d = Compare(actual, golden);
    if (d.Agree()) return true;
    // Kept where a person finds them: beside the build's test output.
    const char* build = std::getenv("BRENVIK_BUILD");
    // An unset or empty BRENVIK_BUILD falls back to the system's temporary directory.
    const fs::path dir = fs::path(build && *build ? build : fs::temp_directory_path().string()) / "Testing" / "pictures";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Both kept files are named after the golden one: main.png gives main.actual.png and
    // main.diff.png.
    const std::string stem = fs::path(goldenPng).stem().string();
    const std::string kept = (dir / (stem + ".actual.png")).string(), diff = (dir / (stem + ".diff.png")).string();
    fs::copy_file(actualPng, kept, fs::copy_options::overwrite_existing, ec);
    WritePng(diff, DifferenceImage(actual, golden));
    if (!d.sameSize)
        ADD_FAILURE() << goldenPng << ": the picture is " << actual.width << "x" << actual.height << ", the golden one "
                      << golden.width << "x" << golden.height << "; the picture: " << kept;
    else
        ADD_FAILURE() << goldenPng << ": " << d.differing << " of " << d.pixels << " pixels differ; the picture: " << kept
                      << ", the differences in red: " << diff;
    return false;
}

namespace {

// Owns the started server process. The one instance is static, so its destructor ends and reaps
// the server at the normal exit of the test program; a `pid` of 0 means that none was started.
struct OwnXServer {
    pid_t pid = 0;
    std::string display;
    ~OwnXServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int st = 0;
            ::waitpid(pid, &st, 0);
        }
    }
};

}  // namespace

// An X server named by DISPLAY is used as it is; otherwise one Xvfb is started and shared by the
// whole test program. On failure it answers an empty string with the reason in `why`, and the next
// call tries again.
std::string TestXDisplay(std::string& why) {
    if (const char* d = std::getenv("DISPLAY"); d && *d) return d;
    static std::mutex mu;
    static OwnXServer server;
    std::lock_guard lk(mu);
    // For a caller that read DISPLAY before it was set and then waited for the lock while another
    // thread started the server.
    if (!server.display.empty()) return server.display;
    // Xvfb picks a free display number and writes it to the descriptor it is given.
    int fds[2];
    // A plain pipe without close-on-exec: Xvfb has to inherit the write end, whose number it gets
    // as an argument.
    if (::pipe(fds) != 0) {
        why = "no pipe for Xvfb";
        return "";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    // The parent has closed its write end, so when Xvfb cannot be started the child's exit ends
    // the pipe, the read answers 0 and `number` stays empty.
    if (pid > 0 && WaitReadable(fds[0])) {
        char buf[32];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
            number.append(buf, static_cast<std::size_t>(n));
            // The number may arrive in pieces; the newline marks it complete. Xvfb keeps running,
            // so waiting for the end of the pipe instead could block.
            if (number.find('\n') != std::string::npos) break;
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (pid <= 0 || number.empty()) {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        why = "no X server: DISPLAY is not set and Xvfb (Debian package xvfb) cannot be started";
        return "";
    }
    server.pid = pid;
    // The number 99 becomes the display name ":99". Exporting it lets programs started later, and
    // later calls of this function, find the same server.
    server.display = ":" + number;
    ::setenv("DISPLAY", server.display.c_str(), 1);
    return server.display;
}

namespace {
// An error of a request (a window that has gone) is answered by the failed call; the default
// handler would end the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

// Takes the part of the window that starts at x0, y0 with size rw by rh; unless both sizes are
// positive, the window's own size is used. Answers an empty string on success, and fills `out`
// only then.
std::string CaptureXWindow(const std::string& display, unsigned long window, Picture& out, int x0, int y0, int rw,
                           int rh) {
    // One connection for the test program: a wait takes many pictures.
    static std::mutex mu;
    static std::string opened;
    static Display* d = nullptr;
    std::lock_guard lk(mu);
    // A change of display closes the old connection first. The lock covers the whole capture, as
    // all callers share this connection.
    if (d && opened != display) {
        XCloseDisplay(d);
        d = nullptr;
    }
    if (!d) {
        // The handler holds for the whole process, not for one connection. With it, a window that
        // closes between two calls makes the call fail and answer a reason.
        XSetErrorHandler(IgnoreXError);
        d = XOpenDisplay(display.c_str());
        if (!d) return "cannot open the X display " + display;
        opened = display;
    }
    XWindowAttributes a{};
    std::string why;
    // Also asked when a part is given, because it tells whether the window still exists.
    if (!XGetWindowAttributes(d, window, &a)) {
        why = "no such X window";
    } else if (rw > 0 && rh > 0) {
        a.width = rw;
        a.height = rh;
    }
    // The empty branch skips the capture once a reason is known, so that reason is not replaced by
    // the one at the end of the chain.
    if (!why.empty()) {
    } else if (XImage* img = XGetImage(d, window, x0, y0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                       AllPlanes, ZPixmap)) {
        out.width = a.width;
        out.height = a.height;
        out.rgb.resize(static_cast<std::size_t>(a.width) * a.height * 3);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                std::uint8_t* o = &out.rgb[(static_cast<std::size_t>(y) * a.width + x) * 3];
                // Each mask selects a channel and the count of its trailing zero bits moves it
                // down: with masks ff0000, ff00 and ff the pixel 336699 gives 33, 66 and 99
                // (hexadecimal). The values are not scaled, so this counts on channels of 8 bits.
                o[0] = static_cast<std::uint8_t>((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
                o[1] = static_cast<std::uint8_t>((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
                o[2] = static_cast<std::uint8_t>((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
            }
        XDestroyImage(img);
    } else {
        why = "the window's pixels cannot be read";
    }
    return why;
}

// Asks the program to close its window, as a window manager does for its close button, instead of
// destroying the window. It uses a connection of its own, apart from the one CaptureXWindow keeps.
std::string CloseXWindow(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return "cannot open the X display " + display;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 makes the data an array of longs, which is how the two values below are stored.
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    const Status sent = XSendEvent(d, window, False, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
    // Success means that the request was sent; whether and when the window closes is up to the
    // program, so a test has to wait for that itself.
    return sent ? "" : "the close request cannot be sent";
}

}  // namespace brv::test
