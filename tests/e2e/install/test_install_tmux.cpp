// The installer in a real terminal, as a person runs it: `vyr run` inside a tmux session of its
// own, keys typed into the session, the screen read back from it. A termination signal must
// end the installer through its exit routines (the copies on the boot drive removed) with no
// key pressed, after an error was retried as much as at the error dialog itself; closing the
// terminal (the session killed: a hang-up) as well.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/installrun.h"
#include "tests/support/tmuxterminal.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;

namespace {

using namespace brv::test;

constexpr std::chrono::milliseconds kStepLimit{kStepSeconds * 1000};

class InstallInTerminal : public InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (RunShell("command -v tmux >/dev/null").code != 0) GTEST_SKIP() << "tmux is not installed";
        term_.Use(base_ + "/tmux.sock");
        // Online Information meets a read-only file of its own in the way on C:.
        blocker_ = dir_ + "/drives/c/BRENVK21/BOOK/CREF.INF";
        fs::create_directories(fs::path(blocker_).parent_path());
        std::ofstream(blocker_) << "an older book\n";
        ASSERT_EQ(Shell("attrib +r C:\\BRENVK21\\BOOK\\CREF.INF"), 0);
    }
    void TearDown() override {
        term_.End();
        InstallRun::TearDown();
    }

    std::string Tmux() const { return term_.Tmux(); }
    int Shell(const std::string& line) const {
        return RunShell("'" + vyr_ + "' shell '" + dir_ + "' '" + line + "' >/dev/null 2>&1").code;
    }
    // Starts the installer from the kit's copy in a terminal of 100 x 32; its exit code goes to
    // `exit`, its standard error to `stderr`.
    // `env` sets more of the installer's environment (NAME=VALUE ...).
    void Open(const std::string& program = "E:\\KIT\\INSTALL.EXE", const std::string& env = "") {
        const std::string command = "env -u VYR_DISPLAY -u VYR_SCENARIO -u VYR_SNAPSHOT_DIR " + env + " '" + vyr_ + "' run '" + dir_ +
                                    "' '" + program + "' 2>'" + base_ + "/stderr'; echo $? >'" + base_ +
                                    "/exit.tmp' && mv '" + base_ + "/exit.tmp' '" + base_ + "/exit'";
        ASSERT_EQ(term_.Start(command, 100, 32), 0);
    }
    std::string Screen() const { return term_.Screen(); }
    // Waits until the terminal shows `text`.
    void Until(const std::string& text) { ASSERT_TRUE(term_.Shows(text, kStepLimit)); }
    void Keys(const std::string& keys) { ASSERT_EQ(term_.Keys(keys), 0); }
    void Insert(const std::string& medium) {
        ASSERT_EQ(RunShell("'" + vyr_ + "' insert '" + dir_ + "' A: " + medium + " >/dev/null").code, 0);
    }
    // The whole terminal against its golden file.
    void ExpectScreen(const std::string& golden) {
        std::ofstream(snapshots_ + "/" + golden, std::ios::binary) << Screen();
        ExpectGolden(golden, golden);
    }

    // The installer up to the error dialog: the missing help library reported, the product
    // information dismissed, Online Information ticked, Options, Install.
    void UpToTheErrorDialog() {
        Open();
        ASSERT_NO_FATAL_FAILURE(Until("Error copying help file from the source drive."));
        Keys("Enter");
        ASSERT_NO_FATAL_FAILURE(Until("Version 2.1"));
        Keys("Enter");
        ASSERT_NO_FATAL_FAILURE(Until("[ ] Online Information  (7.4MB)"));
        Keys("Tab Space");
        ASSERT_NO_FATAL_FAILURE(Until("[x] Online Information  (7.4MB)"));
        Keys("M-o");
        ASSERT_NO_FATAL_FAILURE(Until("Set drives..."));
        Keys("i");
        ASSERT_NO_FATAL_FAILURE(Until("Brenvik Installation Error"));
        EXPECT_NE(Screen().find("SYS0005: Access is denied."), std::string::npos) << Screen();
        ASSERT_TRUE(fs::exists(Utility()));
    }
    // The file made writable from a shell, Yes, and the install completing.
    void RetriedToTheEnd() {
        ASSERT_NO_FATAL_FAILURE(UpToTheErrorDialog());
        ASSERT_EQ(Shell("attrib -r C:\\BRENVK21\\BOOK\\CREF.INF"), 0);
        Keys("Enter");   // Yes is the default button
        ASSERT_NO_FATAL_FAILURE(Until("- Install successful on drive C"));
    }

    std::string Utility() const { return dir_ + "/drives/c/BKXFER.EXE"; }
    pid_t Installer() const {
        const auto pids = ProcessesOf(kit_ + "/INSTALL.EXE");
        return pids.size() == 1 ? pids[0] : 0;
    }
    static bool Alive(pid_t pid) {
        const std::string stat = ReadHost("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }
    // Waits for the shell in the session to record the installer's exit code; reports how
    // long the end took from `since`.
    int ExitCode(std::chrono::steady_clock::time_point since) {
        const std::string file = base_ + "/exit";
        if (!WaitForPath(file)) return -1;
        RecordProperty("ended_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - since)
                                                        .count()));
        return std::stoi(ReadHost(file));
    }

    TmuxTerminal term_;
    std::string blocker_;
};

const std::string kRestartNotice =
    "Changes have been made to your system configuration that will allow you to use the Brenvik component(s) you "
    "have installed. You must perform a shutdown for these changes to take effect.\n";

TEST_F(InstallInTerminal, SigtermAfterARetriedErrorEndsItWithNoKey) {
    ASSERT_NO_FATAL_FAILURE(RetriedToTheEnd());
    const pid_t pid = Installer();
    ASSERT_GT(pid, 0);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(ExitCode(sent), 128 + SIGTERM) << Screen();
    EXPECT_FALSE(fs::exists(Utility())) << "the exit routine did not run";
    // The notice the restart asks for waits for nobody: it is a line once the screen is back.
    EXPECT_EQ(ReadHost(base_ + "/stderr"), kRestartNotice);
    const char drives[3] = {0, 'C', 0};
    ExpectInstalled(drives);
}

TEST_F(InstallInTerminal, ClosingTheTerminalAfterARetriedErrorEndsIt) {
    ASSERT_NO_FATAL_FAILURE(RetriedToTheEnd());
    const pid_t pid = Installer();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(RunShell(Tmux() + " kill-session -t t").code, 0);
    EXPECT_TRUE(WaitProcessEnd(pid)) << "the installer outlived its terminal";
    EXPECT_TRUE(WaitForChange(fs::path(Utility()).parent_path().string(), [&] { return !fs::exists(Utility()); }))
        << "the exit routine did not run";
}

TEST_F(InstallInTerminal, CtrlCAtTheErrorDialogEndsIt) {
    ASSERT_NO_FATAL_FAILURE(UpToTheErrorDialog());
    const auto sent = std::chrono::steady_clock::now();
    Keys("C-c");
    EXPECT_EQ(ExitCode(sent), 128 + SIGINT) << Screen();
    EXPECT_FALSE(fs::exists(Utility())) << "the exit routine did not run";
    EXPECT_EQ(ReadHost(base_ + "/stderr"), "");   // nothing was installed: no restart to ask for
    EXPECT_TRUE(fs::exists(blocker_));
}

// From the diskettes: the prompt for diskette 2 with diskette 3 put in instead. Enter shows the
// same box again (its one button, no way to cancel), and the status line says what is in the
// drive and what is asked for; with diskette 2 in, the next prompt asks for diskette 3.
TEST_F(InstallInTerminal, TheStatusLineSaysWhichDisketteIsInAndWhichIsAskedFor) {
    if (DisketteCount() < 3) GTEST_SKIP() << "the kit fits on fewer than three diskettes";
    Open("A:\\INSTALL.EXE");
    ASSERT_NO_FATAL_FAILURE(Until("Error copying help file from the source drive."));
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(Until("Version 2.1"));
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(Until("[ ] Sample Programs  (8.1MB)"));
    Keys("Space");
    ASSERT_NO_FATAL_FAILURE(Until("[x] Sample Programs  (8.1MB)"));
    Keys("M-o");
    ASSERT_NO_FATAL_FAILURE(Until("Set drives..."));
    Keys("i");
    ASSERT_NO_FATAL_FAILURE(Until("A: VYR BRVK 1 \u2014 diskette 2 is asked for  Ctrl+F4 changes"));
    EXPECT_NE(Screen().find("Insert VYR Brenvik diskette 2 into drive A."), std::string::npos) << Screen();
    Insert("BRVK3");
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(Until("A: VYR BRVK 3 \u2014 diskette 2 is asked for  Ctrl+F4 changes"));
    ExpectScreen("tmux_wrong_diskette.txt");
    Insert("BRVK2");
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(Until("A: VYR BRVK 2 \u2014 diskette 3 is asked for  Ctrl+F4 changes"));
    EXPECT_NE(Screen().find("Insert VYR Brenvik diskette 3 into drive A."), std::string::npos) << Screen();
    const auto sent = std::chrono::steady_clock::now();
    Keys("C-c");
    EXPECT_EQ(ExitCode(sent), 128 + SIGINT) << Screen();
}

// Shrinking the terminal keeps the main window's title and menu bars on it; enlarging it again
// brings the window back to its place, the screen as it was. The terminal here keeps what was
// drawn when a program ends (no second screen): the program's end leaves it empty.
TEST_F(InstallInTerminal, AResizedTerminalGetsTheWindowBackAndNothingIsLeftAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Open("E:\\KIT\\INSTALL.EXE", "TERM=vt100"));
    ASSERT_EQ(RunShell(Tmux() + " set-option -t t remain-on-exit on").code, 0);
    ASSERT_NO_FATAL_FAILURE(Until("Error copying help file from the source drive."));
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(Until("Version 2.1"));
    Keys("Enter");
    ASSERT_NO_FATAL_FAILURE(Until("[ ] Sample Programs  (8.1MB)"));
    const std::string before = Screen();
    ASSERT_EQ(RunShell(Tmux() + " resize-window -t t -x 80 -y 20").code, 0);
    ASSERT_NO_FATAL_FAILURE(Until("best seen at 100 \u00d7 30 or larger"));
    EXPECT_EQ(Screen().rfind("  \u250c[\u2261]", 0), 0u) << "the title bar left the top:\n" << Screen();
    ASSERT_EQ(RunShell(Tmux() + " resize-window -t t -x 100 -y 32").code, 0);
    EXPECT_TRUE(WaitFor([&] { return Screen() == before; }, kStepLimit)) << "before:\n"
                                                                          << before << "after:\n"
                                                                          << Screen();
    ExpectScreen("tmux_after_resize.txt");
    Keys("M-o");
    ASSERT_NO_FATAL_FAILURE(Until("Set drives..."));
    Keys("x");
    ASSERT_NO_FATAL_FAILURE(Until("Do you really want to exit?"));
    const auto sent = std::chrono::steady_clock::now();
    Keys("Enter");
    EXPECT_EQ(ExitCode(sent), 0) << Screen();
    const auto dead = [&] {
        std::string out;
        RunCapture({"tmux", "-S", term_.Socket(), "display-message", "-p", "-t", "t", "#{pane_dead}"}, out);
        return out == "1\n";
    };
    ASSERT_TRUE(WaitFor(dead, kStepLimit)) << Screen();
    const std::string after = Screen();
    for (const char* piece : {"Brenvik", "Sample Programs", "\u2502", "\u2551", "\u2500", "Ctrl+F4"})
        EXPECT_EQ(after.find(piece), std::string::npos) << piece << " is left:\n" << after;
}

}  // namespace
