// The desktop window in a real terminal (tmux), after a whole headless install: a program
// started from it has the terminal until it ends (a text-mode one until Enter after it), and
// the desktop's windows come back drawn whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"
#include "tests/support/tmuxterminal.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;

namespace {

using namespace brv::test;

// Runs the desktop inside a tmux terminal on an installed machine and reads the screen as a user
// would see it. The fixture installs one group headless, then Open starts the desktop in the
// terminal; from there the test alternates Keys with Until, which polls for a text up to this
// limit. The exit code and stderr come back through files under base_.
constexpr std::chrono::milliseconds kStepLimit{kStepSeconds * 1000};

class DesktopInTerminal : public InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the install runs.
        if (IsSkipped() || HasFatalFailure()) return;
        if (RunShell("command -v tmux >/dev/null").code != 0) GTEST_SKIP() << "tmux is not installed";
        term_.Use(base_ + "/tmux.sock");
        // Development Tools alone, on C:.
        ASSERT_EQ(Run(kStart +
                          "click \"Development Tools  (9.9MB)\"\n"
                          "menu \"Options\" \"Install\"\n"
                          "wait text #12 \"- Install successful on drive C\" 120\n" +
                          kExitWithRestartNotice,
                      "E:\\KIT\\INSTALL.EXE"),
                  0)
            << Output();
    }
    void TearDown() override {
        // The terminal ends before the base teardown, because its socket and the desktop in it use
        // paths under base_ and dir_.
        term_.End();
        InstallRun::TearDown();
    }

    // Unsets the headless display variables so that the desktop draws on the real terminal. The
    // exit code is written to exit.tmp and then renamed, so whoever waits for the file "exit"
    // never finds it empty.
    void Open() {
        const std::string command = "env -u VYR_DISPLAY -u VYR_SCENARIO -u VYR_SNAPSHOT_DIR '" + vyr_ + "' desktop '" +
                                    dir_ + "' 2>'" + base_ + "/stderr'; echo $? >'" + base_ + "/exit.tmp' && mv '" +
                                    base_ + "/exit.tmp' '" + base_ + "/exit'";
        ASSERT_EQ(term_.Start(command, 80, 31), 0);
    }
    std::string Screen() const { return term_.Screen(); }
    // A failed assertion here leaves only this helper; callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test.
    void Until(const std::string& text) { ASSERT_TRUE(term_.Shows(text, kStepLimit)); }
    void Keys(const std::string& keys) { ASSERT_EQ(term_.Keys(keys), 0); }

    TmuxTerminal term_;
};

TEST_F(DesktopInTerminal, AStartedProgramHasTheTerminalUntilItEnds) {
    // A program of the window system on the desktop itself, put there from the host.
    Put(BuildProgram("gxdemo"), fs::path(dir_) / "drives/c/GXDEMO.EXE");
    std::string out;
    ASSERT_EQ(RunCapture({vyr_, "desk", dir_, "create", "QZProgram", "Gx Demo", "PROGTYPE=GX;EXENAME=C:\\GXDEMO.EXE",
                          "<QZ_DESKTOP>"},
                         out),
              0)
        << out;
    // A text-mode program: the command shell running one line.
    ASSERT_EQ(RunCapture({vyr_, "desk", dir_, "create", "QZProgram", "Listing",
                          "PROGTYPE=FULLSCREEN;EXENAME=C:\\VYR\\VYRSH.EXE;PARAMETERS=/c dir C:\\VYR",
                          "<QZ_DESKTOP>"},
                         out),
              0)
        << out;
    ASSERT_NO_FATAL_FAILURE(Open());
    // The two programs created above and the kit's folder make three.
    ASSERT_NO_FATAL_FAILURE(Until("3 objects"));
    // End goes to the last object, Listing.
    Keys("End Enter");
    ASSERT_NO_FATAL_FAILURE(Until("Listing ended with code 0. Press Enter to return to the desktop."));
    // The listing must still be readable while the prompt waits for Enter.
    EXPECT_NE(Screen().find("QMS001"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("Brenvik 2.1"), std::string::npos) << "the desktop drew on a lent terminal\n" << Screen();
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(Until("Listing ended with code 0."));
    EXPECT_NE(Screen().find("▤ Brenvik 2.1"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("QMS001"), std::string::npos) << Screen();

    // One up from Listing is Gx Demo.
    Keys("Up Enter");
    ASSERT_NO_FATAL_FAILURE(Until("Tick the options, then choose File > Start worker:"));
    EXPECT_EQ(Screen().find("Brenvik 2.1"), std::string::npos) << Screen();
    Keys("F3");
    ASSERT_NO_FATAL_FAILURE(Until("Do you really want to exit?"));
    Keys("Enter");
    // A windowed program needs no Enter after it ends: the desktop returns with the mark still on
    // its object.
    ASSERT_NO_FATAL_FAILURE(Until("► Gx Demo"));
    EXPECT_EQ(Screen().find("Tick the options"), std::string::npos) << Screen();
    Keys("F3");
    ASSERT_TRUE(WaitForPath(base_ + "/exit", kStepLimit)) << Screen();
    EXPECT_EQ(ReadHost(base_ + "/exit"), "0\n") << ReadHost(base_ + "/stderr");
}

}  // namespace
