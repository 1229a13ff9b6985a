// The desktop window on the pixel display under an X server, after a headless install of the
// samples: the kit folder's icon shows its icon file's picture (every second pixel of the
// 32 x 32 file in a row of the window), as the snapshot of the screen has it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/iconfile.h"
#include "tests/support/installrun.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using namespace brv::test;

namespace {

// Whether the picture, shrunk to every second pixel, stands somewhere in the snapshot with
// every pixel that shows in its own colour.
bool Shows(const Picture& screen, const gx::IconPicture& icon) {
    const int w = icon.width / 2, h = icon.height / 2;
    for (int top = 0; top + h <= screen.height; ++top)
        for (int left = 0; left + w <= screen.width; ++left) {
            bool all = true;
            for (int y = 0; y < h && all; ++y)
                for (int x = 0; x < w && all; ++x) {
                    const std::size_t at = static_cast<std::size_t>(2 * y * icon.width + 2 * x);
                    if (!icon.shows[at]) continue;
                    const std::uint8_t* p = &screen.rgb[3 * static_cast<std::size_t>((top + y) * screen.width + left + x)];
                    all = (static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]) == icon.rgb[at];
                }
            if (all) return true;
        }
    return false;
}

class DesktopPixels : public InstallRun {
protected:
    void SetUp() override {
        std::string why;
        x_ = TestXDisplay(why);
        ASSERT_FALSE(x_.empty()) << why;
        InstallRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(Run(kStart +
                          "click \"Sample Programs  (8.1MB)\"\n"
                          "menu \"Options\" \"Install\"\n"
                          "wait text #10 \"- Install successful on drive C\" 120\n" +
                          kExitWithRestartNotice,
                      "E:\\KIT\\INSTALL.EXE"),
                  0)
            << Output();
    }
    std::string x_;
};

TEST_F(DesktopPixels, TheKitFoldersIconShowsItsIconFilesPicture) {
    const std::string file = base_ + "/desktop.scn";
    std::ofstream(file) << "timeout " << kStepSeconds << "\n"
                        << "wait window \"Desktop\"\n"
                           "snapshot desktop.png\n"
                           "key F3\n";
    const pid_t pid = StartHeadless({vyr_, "desktop", dir_}, file, snapshots_, base_ + "/desktop-output.txt", "640x480", {},
                                    "window");
    ASSERT_EQ(Wait(pid), 0) << ReadHost(base_ + "/desktop-output.txt");
    Picture screen;
    ASSERT_EQ(ReadPng(snapshots_ + "/desktop.png", screen), "");
    // The icon files the install put on the machine; the kit folder's is one of them.
    std::vector<gx::IconPicture> icons;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        if (e.is_regular_file() && e.path().extension() == ".ICO")
            if (auto p = gx::ReadIconPicture(ReadHost(e.path().string()))) icons.push_back(*p);
    ASSERT_FALSE(icons.empty());
    bool shown = false;
    for (const gx::IconPicture& icon : icons) shown = shown || Shows(screen, icon);
    EXPECT_TRUE(shown);
}

}  // namespace
