// The installer in a real window, on the pixel display under an X server: the screens of an
// install as pictures compared with golden ones, made unattended by a scenario; and input as
// real X events (xdotool) checked on the window's own pixels as the X server shows them.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/installrun.h"
#include "tests/support/pictures.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;
using namespace brv::test;

namespace {

const std::string kPictures = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/install/golden/pixels/";

class InstallPixels : public InstallRun {
protected:
    void SetUp() override {
        std::string why;
        x_ = TestXDisplay(why);
        ASSERT_FALSE(x_.empty()) << why;
        InstallRun::SetUp();
        display_ = "window";
        screen_ = "640x480";
    }

    // The first run of the unpack utility stops before it starts (its process id in
    // utility.pid); the later ones run at once.
    void StopFirstUtilityRun() {
        const std::string script = kit_ + "/BKXFER.EXE";
        std::ofstream(script, std::ios::trunc)
            << "#!/bin/sh\n"
               "if [ ! -e '" << base_ << "/utility.pid' ]; then\n"
               "  echo $$ >'" << base_ << "/utility.tmp' && mv '" << base_ << "/utility.tmp' '" << base_ << "/utility.pid'\n"
               "  kill -STOP $$\n"
               "fi\n"
               "exec '" << unpack_ << "' \"$@\"\n";
        fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
    }
    pid_t StoppedUtility() {
        if (!WaitForPath(base_ + "/utility.pid", std::chrono::seconds(kStepSeconds))) return 0;
        const pid_t pid = std::stoi(ReadHost(base_ + "/utility.pid"));
        const bool stopped = WaitFor([&] {
            const std::string stat = ReadHost("/proc/" + std::to_string(pid) + "/stat");
            const std::size_t paren = stat.rfind(')');
            return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
        });
        return stopped ? pid : 0;
    }
    // D: with room for a little more than it holds.
    void SmallDriveD() {
        std::uint64_t used = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_ + "/drives/d"))
            if (e.is_regular_file()) used += e.file_size();
        std::string ini = ReadHost(dir_ + "/machine.ini");
        ini = std::regex_replace(ini, std::regex("cap = 104857600"), "cap = " + std::to_string(used + 20000));
        std::ofstream(dir_ + "/machine.ini", std::ios::binary) << ini;
    }

    // The installer's X window (the only one on the display while these tests run).
    unsigned long Window() {
        const std::string out = base_ + "/window.id";
        ShellResult r = RunShell("xdotool search --sync --name '^install' >'" + out + "' 2>/dev/null");
        if (r.code != 0) return 0;
        return std::stoul(ReadHost(out));
    }
    // The window's title.
    std::string Title(unsigned long window) {
        const std::string out = base_ + "/window.title";
        if (RunShell("xdotool getwindowname " + std::to_string(window) + " >'" + out + "' 2>/dev/null").code != 0) return "";
        return ReadHost(out);
    }
    // Runs xdotool with `args`; answers whether it succeeded.
    bool X(const std::string& args) { return RunShell("xdotool " + args + " >/dev/null 2>&1").code == 0; }
    // The window shows the golden picture within the wait's limit; else the last picture taken
    // goes to the failure with its differences.
    void ExpectWindowShows(unsigned long window, const std::string& golden) {
        const std::string shot = base_ + "/" + golden;
        Picture want, seen;
        const bool haveGolden = ReadPng(kPictures + golden, want).empty() && !std::getenv("BRENVIK_UPDATE_SNAPSHOTS");
        std::string why;
        // Without a golden picture (or rewriting it): until the window has stayed the same for
        // a while.
        Picture last;
        int same = 0;
        WaitFor([&] {
            why = CaptureXWindow(x_, window, seen);
            if (!why.empty()) return false;
            if (haveGolden) return Compare(seen, want).Agree();
            same = seen.rgb == last.rgb ? same + 1 : 0;
            last = seen;
            return same >= 100;
        });
        ASSERT_EQ(why, "");
        ASSERT_EQ(WritePng(shot, seen), "");
        ExpectPicture(shot, kPictures + golden);
    }

    std::string x_;
};

// The screens of an install: the product box, the main window with two groups ticked, the drives
// dialog, the transfer dialog, the error dialog of a full drive and the restart notice.
TEST_F(InstallPixels, TheScreensOfAnInstallAsPictures) {
    SmallDriveD();
    StopFirstUtilityRun();
    const pid_t run = Start("wait msgbox\n"
                            "expect msgbox \"Error copying help file from the source drive.\"\n"
                            "key Enter\n"
                            "wait window 101\n"
                            "snapshot product.png\n"
                            "key Enter\n"
                            "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                            "click \"Sample Programs  (8.1MB)\"\n"
                            "click \"Development Tools  (9.9MB)\"\n"
                            "snapshot main.png\n"
                            "menu \"Options\" \"Set drives...\"\n"
                            "wait window 100\n"
                            "snapshot drives.png\n"
                            "pick #210 \"D\"\n"
                            "click \"OK\"\n"
                            "wait msgbox\n"
                            "expect msgbox contains \"on the D: drive.\"\n"
                            "click \"Yes\"\n"
                            "wait gone 100\n"
                            "menu \"Options\" \"Install\"\n"
                            "wait window 102\n"
                            "wait window 103 " + std::to_string(kRunSeconds) + "\n"
                            "snapshot error.png\n"
                            "click \"No\"\n"
                            "wait text #12 \"- Install successful on drive C\" " + std::to_string(kRunSeconds) + "\n" +
                                kExit +
                                "wait msgbox\n"
                                "expect msgbox contains \"You must perform a shutdown for these changes to take effect.\"\n"
                                "snapshot restart.png\n"
                                "key Enter\n",
                            "E:\\KIT\\INSTALL.EXE");
    // The transfer dialog while the first run of the utility waits: taken from the X server.
    const pid_t utility = StoppedUtility();
    ASSERT_GT(utility, 0) << Output();
    const unsigned long window = Window();
    ASSERT_NE(window, 0u);
    ExpectWindowShows(window, "transfer.png");
    ::kill(utility, SIGCONT);
    ASSERT_EQ(Wait(run), 0) << Output();
    for (const char* name : {"product.png", "main.png", "drives.png", "error.png", "restart.png"}) {
        SCOPED_TRACE(name);
        ExpectPicture(snapshots_ + "/" + name, kPictures + name);
    }
}

// A click on a check box, the menu by Alt+O, a drop-down pick by the pointer and the wheel, a
// drag of a dialog by its title bar and the host window's close box, all as X events; each
// screen checked on the window's pixels.
TEST_F(InstallPixels, PointerAndKeysAsXEvents) {
    const pid_t run = Start("end-timeout " + std::to_string(kRunSeconds) + "\n" + kStart + "snapshot ready.txt\n");
    ASSERT_TRUE(WaitForPath(snapshots_ + "/ready.txt", std::chrono::seconds(kStepSeconds))) << Output();
    const unsigned long window = Window();
    ASSERT_NE(window, 0u);
    const std::string w = std::to_string(window);
    ASSERT_TRUE(X("windowfocus --sync " + w));
    // The title tells the diskette in the drive; Ctrl+F4 puts the next one in.
    EXPECT_EQ(Title(window), "install - A: VYR BRVK 1  Ctrl+F4 changes\n");
    ASSERT_TRUE(X("key ctrl+F4"));
    EXPECT_TRUE(WaitFor([&] { return Title(window) == "install - A: VYR BRVK 2  Ctrl+F4 changes\n"; })) << Title(window);
    EXPECT_EQ(ReadHost(dir_ + "/inserted/A"), "BRVK2\n");
    // The check box of Sample Programs: its square at (91, 158) in the 640 x 480 window.
    ASSERT_TRUE(X("mousemove --sync --window " + w + " 91 158 click 1"));
    ExpectWindowShows(window, "x_ticked.png");
    ASSERT_TRUE(X("key alt+o"));
    ExpectWindowShows(window, "x_menu.png");
    // Set drives... by its mnemonic; its first list's button at (417, 138).
    ASSERT_TRUE(X("key s"));
    ExpectWindowShows(window, "x_drives.png");
    ASSERT_TRUE(X("mousemove --sync --window " + w + " 417 138 click 1"));
    ExpectWindowShows(window, "x_list.png");
    // The wheel moves the highlight down the open list, to D.
    ASSERT_TRUE(X("click 5"));
    ExpectWindowShows(window, "x_wheel.png");
    // The list's rows are 16 pixels high below the field; D is the second.
    ASSERT_TRUE(X("mousemove --sync --window " + w + " 390 174 click 1"));
    ExpectWindowShows(window, "x_picked.png");
    // The dialog by its title bar, 40 pixels right and 30 down.
    ASSERT_TRUE(X("mousemove --sync --window " + w + " 300 24 mousedown 1 mousemove --sync --window " + w +
                  " 320 40 mousemove --sync --window " + w + " 340 54 mouseup 1"));
    ExpectWindowShows(window, "x_dragged.png");
    // Cancel, and leave by the host window's close box: the program's own question first; No
    // keeps it, F3 asks again and Enter answers Yes.
    ASSERT_TRUE(X("key Escape"));
    ExpectWindowShows(window, "x_ticked.png");
    ASSERT_EQ(CloseXWindow(x_, window), "");
    ExpectWindowShows(window, "x_exit.png");
    ASSERT_TRUE(X("key n"));
    ExpectWindowShows(window, "x_ticked.png");
    ASSERT_TRUE(X("key F3"));
    ExpectWindowShows(window, "x_exit.png");
    ASSERT_TRUE(X("key Return"));
    EXPECT_EQ(Wait(run), 0) << Output();
}

// Asked for a window with no display server to open it on: one line, exit code 2, and no
// window thread left waiting.
class InstallWithoutDisplay : public InstallRun {};
TEST_F(InstallWithoutDisplay, SaysSoInOneLineAndEndsWithTwo) {
    const char* had = std::getenv("DISPLAY");
    const std::string kept = had ? had : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("VYR_DISPLAY", "window", 1);
    std::string output;
    const int rc = RunCapture({vyr_, "run", dir_, "A:\\INSTALL.EXE"}, output);
    ::unsetenv("VYR_DISPLAY");
    if (had) ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(rc, 2) << output;
    EXPECT_EQ(output, "install: cannot open a window: no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
}

}  // namespace
