// Pixel-display benchmarks, on the installer's main window at 1024 x 768 in this process.
//
//   BM_FullRepaint    the whole screen taken from the windows and painted in pixels, against
//                     the terminal display's composition of the same screen in cells, in turn;
//                     counter "ratio" = pixels / cells (goal: <= 128, the pixels of a cell: no
//                     more work a pixel than the cells take a cell), and <= 16.7 ms (a frame)
//   BM_KeyToPixels    a space bar on the focused check box until its pixels have changed on
//                     the window as the X server shows it; counter "ms" (goal: <= 50)
//   BM_IdleDisplay    the display idle for ten seconds; counter "cpu_percent" (goal: < 1)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/sidebyside.h"
#include "bench/support/spawn.h"
#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/startup.h"
#include "install/state.h"
#include "platform/window/display/display.h"
#include "platform/window/display/pixelfont.h"
#include "platform/window/display/pixelpaint.h"
#include "platform/window/display/pixelscene.h"
#include "platform/window/internal.h"
#include "tests/support/pictures.h"
#include "tests/support/testmachine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Pump() {
    gx::Message m;
    while (gx::PollMessage(AnchorBlock, &m, {}, 0, 0, true)) gx::Dispatch(AnchorBlock, &m);
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The installer's main window with its controls, on the pixel display of a 1024 x 768 screen.
struct Screen {
    std::string x, failure;
    unsigned long window = 0;
    gx::detail::pixel::Font font;

    Screen() {
        x = brv::test::TestXDisplay(failure);
        if (x.empty()) return;
        const fs::path machine = fs::temp_directory_path() / ("bench-pixel-" + std::to_string(::getpid()));
        if (brv::bench::Run({brv::test::BuildProgram("vyr"), "new", machine.string()}) != 0) {
            failure = "vyr new failed";
            return;
        }
        ::setenv("VYR_MACHINE", machine.c_str(), 1);
        ::setenv("VYR_DISPLAY", "window", 1);
        ::setenv("VYR_SCREEN", "1024x768", 1);
        ::unsetenv("VYR_SCENARIO");
        if (!font.Open(failure)) return;
        RegisterInstallResources();
        AnchorBlock = gx::Initialize();
        MessageQueue = gx::CreateQueue(AnchorBlock, 0);
        gx::RegisterWindowClass(AnchorBlock, MainWindowClass, MAINWNDPROC, gx::classstyle::SizeRedraw, 0);
        for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
        std::uint32_t flags = gx::frameflag::TitleBar | gx::frameflag::SystemMenu | gx::frameflag::Menu |
                              gx::frameflag::SizeBorder | gx::frameflag::MinMax | gx::frameflag::ShellPosition |
                              gx::frameflag::Icon | gx::frameflag::KeyTable;
        MainFrame = gx::CreateFrame(gx::kDesktop, 0, &flags, MainWindowClass, "Brenvik Installation", 0, nullptr,
                                    MainResources, &MainClient);
        // The creation asked for the start-up box; the benchmark shows the window without it.
        gx::Message q;
        while (gx::PollMessage(AnchorBlock, &q, {}, 0, 0, true)) {
        }
        StartupAbout = 0;
        gx::PlaceWindow(MainFrame, {}, 0, 0, 795, 512, gx::place::Size | gx::place::Show | gx::place::Activate);
        gx::Send(MainClient, MsgCreateControls, 0, 0);
        Pump();
        // The window, by the process that owns it.
        const std::string ids = (machine / "window.id").string();
        const std::string cmd = "xdotool search --sync --pid " + std::to_string(::getpid()) + " >'" + ids + "'";
        if (std::system(cmd.c_str()) != 0) {
            failure = "the window is not found (xdotool)";
            return;
        }
        if (std::FILE* f = std::fopen(ids.c_str(), "r")) {
            if (std::fscanf(f, "%lu", &window) != 1) window = 0;
            std::fclose(f);
        }
        if (!window) failure = "the window is not found";
    }
};

Screen& TheScreen() {
    static Screen s;
    return s;
}

void BM_FullRepaint(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.failure.empty()) {
        brv::bench::Failure("full repaint", s.failure);
        state.SkipWithError(s.failure.c_str());
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    gx::detail::FrameBuffer cells;
    brv::bench::Timings t;
    for (auto _ : state) {
        t = brv::bench::Interleave(
            brv::bench::Runs(200), [] {},
            [&] {
                gx::detail::pixel::Paint(gx::detail::pixel::CaptureScene(), surface, s.font);
                return true;
            },
            [] {},
            [&] {
                gx::detail::Compose(cells, true);
                return cells.Cols() == 128;
            });
    }
    SDL_FreeSurface(surface);
    state.counters["pixels_ms"] = t.Ours() * 1e3;
    state.counters["cells_ms"] = t.Theirs() * 1e3;
    state.counters["ratio"] = t.Ratio();
    brv::bench::Verdict("full repaint of the main window at 1024x768, ms in pixels", t.Ours() * 1e3, brv::bench::AtMost,
                        16.7, !t.ok);
    brv::bench::Verdict("full repaint at 1024x768: pixels vs the terminal's cells", t.Ratio(), brv::bench::AtMost, 128.0,
                        !t.ok);
}
BENCHMARK(BM_FullRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_KeyToPixels(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.failure.empty()) {
        brv::bench::Failure("key to pixels", s.failure);
        state.SkipWithError(s.failure.c_str());
        return;
    }
    // The check box of the first group: its square at client (96, 296), the client 8 pixels in
    // from the frame's left and below its title and menu bars.
    gx::Placement f{};
    gx::GetPlacement(MainFrame, &f);
    const int left = f.x + 8 + 96, top = 768 - (f.y + f.height) + 32 + (512 - 48 - 296 - 18);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < brv::bench::Runs(40); ++i) {
            brv::test::Picture before, now;
            brv::test::CaptureXWindow(s.x, s.window, before, left, top, 16, 18);
            const auto t0 = Clock::now();
            gx::detail::InjectKey(gx::key::Space, U' ', gx::keyflag::VirtualKey | gx::keyflag::Char);
            bool changed = false;
            while (!changed && Clock::now() - t0 < std::chrono::seconds(5)) {
                Pump();
                changed = brv::test::CaptureXWindow(s.x, s.window, now, left, top, 16, 18).empty() && now.rgb != before.rgb;
            }
            if (!changed) {
                brv::bench::Failure("key to pixels", "the check box's pixels did not change within 5 s");
                return;
            }
            times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    const double ms = brv::bench::Median(times) * 1e3;
    state.counters["ms"] = ms;
    brv::bench::Verdict("key press to the changed pixels on the window, ms", ms, brv::bench::AtMost, 50.0);
}
BENCHMARK(BM_KeyToPixels)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleDisplay(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.failure.empty()) {
        brv::bench::Failure("idle display", s.failure);
        state.SkipWithError(s.failure.c_str());
        return;
    }
    for (auto _ : state) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));   // settle
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = CpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        brv::bench::Verdict("idle pixel display over 10 s, CPU percent", 100.0 * cpu / wall, brv::bench::AtMost, 1.0);
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_IdleDisplay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
