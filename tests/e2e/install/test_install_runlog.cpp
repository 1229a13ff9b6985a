// The installer's run log, seen as a person would look for it after an install: the whole
// log of a good install and of one with an error, against golden files (times and host paths
// masked), and the log of an install killed at its error dialog, which holds every step up to
// the refused file.
#include <signal.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/install/runlogtext.h"
#include "tests/support/installrun.h"
#include "tests/support/waits.h"

namespace {

namespace fs = std::filesystem;
using namespace brv::test;

class InstallRunLog : public InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        if (IsSkipped()) return;
        // Lines of a run without a drive go to the host's state directory: this test's own.
        ::setenv("XDG_STATE_HOME", (base_ + "/state").c_str(), 1);
    }

    std::string Log(bool maskExitCodes = false) const {
        return MaskedRunLog(ReadHost(dir_ + "/drives/c/BRENVK21/INSTALL.LOG"), dir_, maskExitCodes);
    }

    void ExpectGoldenLog(const std::string& log, const std::string& golden) const {
        const std::string file = goldenDir_ + "/" + golden;
        ASSERT_FALSE(log.empty()) << Output();
        if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << log;
        EXPECT_EQ(log, ReadHost(file)) << golden;
    }

    // A read-only file of Sample Programs in the way of the install: HELLO.C of the Hello sample.
    void LayReadOnlyFile() {
        victim_ = fs::path(dir_) / "drives/c/BRENVK21/C/SAMPLES/HELLO/HELLO.C";
        fs::create_directories(victim_.parent_path());
        std::ofstream(victim_) << "old";
        ASSERT_EQ(::setxattr(victim_.c_str(), "user.DOSATTRIB", "0x1", 3, 0), 0);
    }

    static std::string UpToFirstLineStarting(const std::string& log, const std::string& text) {
        std::istringstream in(log);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            out += line + "\n";
            if (line.rfind("<time> " + text, 0) == 0) return out;
        }
        return "";
    }

    const std::string kScenarioToError = kStart +
                                         "click \"Sample Programs  (8.1MB)\"\n"
                                         "menu \"Options\" \"Install\"\n"
                                         "wait window 103\n"
                                         "expect #290 contains \"SYS0005: Access is denied.\"\n"
                                         "snapshot error.txt\n";
    fs::path victim_;
};

TEST_F(InstallRunLog, AWholeInstallLogsEveryStep) {
    const int rc = Run(kStart + kTickAll +
                           "menu \"Options\" \"Install\"\n"
                           "wait text #12 \"- Install successful on drive C\"\n" +
                           kExitWithRestartNotice,
                       "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    ExpectGoldenLog(Log(), "runlog_whole_install.txt");
    // An install that began logs on its boot drive only.
    EXPECT_FALSE(fs::exists(base_ + "/state/brenvik/install.log"));
}

// From diskettes: each diskette asked for with what the drive holds at that moment (the
// first, a wrong one, none), and each seen; the passes counted. The number of diskettes
// depends on the build, so the lines are worked out here rather than kept in a golden file.
TEST_F(InstallRunLog, EachDisketteAskedForAndSeenIsLogged) {
    const int count = DisketteCount();
    ASSERT_GE(count, 2);
    const int rc = Run(kStart + kTickAll +
                           "menu \"Options\" \"Install\"\n"
                           "wait msgbox\n"
                           "key Enter\n"   // diskette 1 still in the drive
                           "wait msgbox\n"
                           "eject A:\n"
                           "key Enter\n"   // none
                           "wait msgbox\n"
                           "insert A: BRVK2\n"
                           "key Enter\n" +
                           DiskettePrompts(3) + "wait text #12 \"- Install successful on drive C\"\n" +
                           kExitWithRestartNotice);
    ASSERT_EQ(rc, 0) << Output();
    std::string expected;
    auto label = [](int n) { return "\"VYR BRVK " + std::to_string(n) + "\""; };
    auto asked = [&](int n, const std::string& holds) {
        expected += "<time> diskette " + std::to_string(n) + " " + label(n) + " asked for in A:, which holds " + holds + "\n";
    };
    auto seen = [&](int n) { expected += "<time> diskette " + std::to_string(n) + " " + label(n) + " seen in A:\n"; };
    auto pass = [&](int n) { expected += "<time> pass " + std::to_string(n) + " of " + std::to_string(count) + "\n"; };
    seen(1);
    pass(1);
    asked(2, label(1));
    asked(2, label(1));
    asked(2, "no diskette");
    seen(2);
    pass(2);
    for (int n = 3; n <= count; ++n) {
        asked(n, label(n - 1));
        seen(n);
        pass(n);
    }
    std::string got;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);)
        if (line.rfind("<time> diskette ", 0) == 0 || line.rfind("<time> pass ", 0) == 0) got += line + "\n";
    EXPECT_EQ(got, expected);
}

TEST_F(InstallRunLog, AnErrorNamesTheFileItsHostPathAndTheSystemsAnswer) {
    LayReadOnlyFile();
    const int rc = Run(kScenarioToError +
                           "click \"Yes\"\n"
                           "wait window 103\n"
                           "click \"No\"\n"
                           "wait text #10 \"- Install failed on drive C\"\n" +
                           kExit,
                       "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    const std::string log = Log(true);
    ExpectGoldenLog(log, "runlog_error.txt");
    // The line a person looks for: the file, where it is on the host, what the system said.
    EXPECT_NE(log.find("refused C:\\BRENVK21\\C\\SAMPLES\\HELLO\\HELLO.C (host <machine>/drives/c/BRENVK21/C/SAMPLES/"
                       "HELLO/HELLO.C): SYS0005: Access is denied.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadHost(victim_), "old");
}

TEST_F(InstallRunLog, AnInstallKilledAtItsErrorDialogLeavesItsLogUpToTheRefusedFile) {
    LayReadOnlyFile();
    // The dialog stays open: nothing answers it until the installer is killed.
    const pid_t run = Start(kScenarioToError + "wait gone 103 " + std::to_string(kRunSeconds) + "\n",
                            "E:\\KIT\\INSTALL.EXE");
    ASSERT_TRUE(brv::test::WaitForPath(snapshots_ + "/error.txt", std::chrono::seconds(kRunSeconds)))
        << Output();
    const auto installers = ProcessesOf(kit_ + "/INSTALL.EXE");
    ASSERT_FALSE(installers.empty());
    for (pid_t pid : installers) ::kill(pid, SIGKILL);
    Wait(run);
    // Every step up to the error is there, with the refused file as its last line: the error
    // dialog's answer never came.
    const std::string whole = UpToFirstLineStarting(ReadHost(goldenDir_ + "/runlog_error.txt"), "refused ");
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(Log(true), whole);
}

}  // namespace
