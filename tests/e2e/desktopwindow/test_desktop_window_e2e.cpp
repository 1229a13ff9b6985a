// The desktop window (`vyr desktop DIR`, C:\VYR\DESKTOP.EXE) on a machine after a whole
// headless install of the three groups on C:, D: and E:, driven by scenarios: its screens
// against golden snapshots (BRENVIK_UPDATE_SNAPSHOTS=1 rewrites them), programs it starts,
// a change made by `vyr desk` while it runs, and the windowed programs it opens (a sample, a
// book, the read-me), each driven by the scenario its parent's names for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/help/library.h"
#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;

namespace {

const std::string kInstallCDE =
    "click \"Sample Programs  (8.1MB)\"\n"
    "click \"Online Information  (7.4MB)\"\n"
    "click \"Development Tools  (9.9MB)\"\n"
    "menu \"Options\" \"Set drives...\"\n"
    "wait window 100\n"
    "pick #210 \"C\"\n"
    "pick #211 \"D\"\n"
    "pick #212 \"E\"\n"
    "click \"OK\"\n"
    "wait gone 100\n"
    "menu \"Options\" \"Install\"\n"
    "wait text #10 \"- Install successful on drive C\" 120\n"
    "wait text #11 \"- Install successful on drive D\" 120\n"
    "wait text #12 \"- Install successful on drive E\" 120\n";

// The desktop window, then the kit's folder opened from it.
const std::string kOpenKitFolder =
    "wait window \"Desktop\"\n"
    "dblclick \"Brenvik 2.1\"\n"
    "wait window \"Brenvik 2.1\"\n";

class DesktopWindowE2E : public brv::test::InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        goldenDir_ = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/desktopwindow/golden";
        ASSERT_EQ(Run(brv::test::kStart + kInstallCDE + brv::test::kExitWithRestartNotice, "E:\\KIT\\INSTALL.EXE"), 0)
            << Output();
    }

    // Starts `vyr desktop DIR` with the scenario; its output goes to DesktopOutput().
    pid_t StartDesktop(const std::string& scenario) {
        const std::string file = base_ + "/desktop.scn";
        std::ofstream(file) << "timeout " << brv::test::kStepSeconds << "\n" << scenario;
        return brv::test::StartHeadless({vyr_, "desktop", dir_}, file, snapshots_, base_ + "/desktop-output.txt");
    }
    int RunDesktop(const std::string& scenario) { return Wait(StartDesktop(scenario)); }
    std::string DesktopOutput() const { return brv::test::ReadHost(base_ + "/desktop-output.txt"); }

    // Writes a scenario for a program the desktop starts, beside the desktop's own.
    void ChildScenario(const std::string& name, const std::string& scenario) {
        std::ofstream(base_ + "/" + name) << "timeout " << brv::test::kStepSeconds << "\n" << scenario;
    }

    int Desk(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {vyr_, "desk", dir_};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        const int code = brv::test::RunCapture(argv, out);
        EXPECT_EQ(code, 0) << out;
        return code;
    }
};

TEST_F(DesktopWindowE2E, TheDesktopOpensTheKitsFolderAndItsSampleFolder) {
    ASSERT_EQ(RunDesktop("wait window \"Desktop\"\n"
                         "snapshot desktop.txt\n"
                         "dblclick \"Brenvik 2.1\"\n"
                         "wait window \"Brenvik 2.1\"\n"
                         "snapshot kit.txt\n"
                         "key Enter\n"   // the first object, the samples folder
                         "wait window \"Sample Programs\"\n"
                         "key Down\n"
                         "key Right\n"
                         "snapshot samples.txt\n"
                         // F3 closes the folder windows one by one, the last one the desktop.
                         "key F3\n"
                         "wait gone \"Sample Programs\"\n"
                         "key F3\n"
                         "wait gone \"Brenvik 2.1\"\n"
                         "key F3\n"),
              0)
        << DesktopOutput();
    ExpectGolden("desktop.txt", "desktop.txt");
    ExpectGolden("kit.txt", "kit.txt");
    ExpectGolden("samples.txt", "samples.txt");
}

TEST_F(DesktopWindowE2E, TheClassListShowsTheRegisteredClassesAndHelpSaysTheKeys) {
    ASSERT_EQ(RunDesktop(kOpenKitFolder +
                         "dblclick \"GX Development Tools\"\n"
                         "wait window \"GX Development Tools\"\n"
                         "dblclick \"QZ Class List\"\n"
                         "wait window \"QZ Class List\"\n"
                         "snapshot classes.txt\n"
                         "key F1\n"
                         "wait msgbox\n"
                         "expect msgbox contains \"Enter or a double click opens it\"\n"
                         "key Enter\n"
                         "close \"Desktop\"\n"),
              0)
        << DesktopOutput();
    ExpectGolden("classes.txt", "classes.txt");
}

TEST_F(DesktopWindowE2E, TheBeepSampleRunsInItsDirectoryAndTheWindowSaysHowItEnded) {
    ASSERT_EQ(RunDesktop(kOpenKitFolder +
                         "dblclick \"Sample Programs\"\n"
                         "wait window \"Sample Programs\"\n"
                         "dblclick \"Beep (Assembler)\"\n"
                         "wait text #900 \"Beep (Assembler) ended with code 0.\"\n"
                         "close \"Desktop\"\n"),
              0)
        << DesktopOutput();
    EXPECT_NE(DesktopOutput().find("\aBeep: 880 Hz for 150 ms"), std::string::npos) << DesktopOutput();
}

TEST_F(DesktopWindowE2E, TheReadMeShadowOpensReadMeInTheViewerAndAMissingProgramSaysSo) {
    // A stand-in for the viewer says what it was started with.
    Put(brv::test::BuildProgram("desktop_showargs_helper"), fs::path(dir_) / "drives/c/VYR/VIEW.EXE");
    Desk({"create", "QZProgram", "Missing Tool", "EXENAME=D:\\NOWHERE\\GONE.EXE;OBJECTID=<GONE>", "<BK_BRENVIK>"});
    ASSERT_EQ(RunDesktop(kOpenKitFolder +
                         "dblclick \"Brenvik Read Me\"\n"
                         // The stand-in exits with the number of its arguments.
                         "wait text #900 \"Brenvik Read Me ended with code 1.\"\n"
                         "dblclick \"Missing Tool\"\n"
                         "wait msgbox\n"
                         "snapshot missing.txt\n"
                         "key Enter\n"
                         "close \"Desktop\"\n"),
              0)
        << DesktopOutput();
    // The shadow of the last group installed points at its drive's READ.ME.
    const std::string out = DesktopOutput();
    EXPECT_NE(out.find("program C:\\VYR\\VIEW.EXE\narg E:\\BRENVK21\\READ.ME\n"), std::string::npos) << out;
    ExpectGolden("missing.txt", "missing.txt");
}

TEST_F(DesktopWindowE2E, AChangeMadeByAnotherProgramShowsWhileTheWindowIsOpen) {
    const pid_t pid = StartDesktop(kOpenKitFolder +
                                   "dblclick \"Sample Programs\"\n"
                                   "wait window \"Sample Programs\"\n"
                                   "snapshot before.txt\n"
                                   // The samples folder goes and a tool comes, made from the host.
                                   "wait gone \"Sample Programs\"\n"
                                   "wait text \"New Tool\" \"New Tool\"\n"
                                   "snapshot after.txt\n"
                                   "close \"Desktop\"\n");
    ASSERT_TRUE(brv::test::WaitForPath(snapshots_ + "/before.txt", std::chrono::seconds(brv::test::kStepSeconds)))
        << DesktopOutput();
    Desk({"destroy", "<BK_CSAMPLE>"});
    Desk({"create", "QZProgram", "New Tool", "EXENAME=C:\\VYR\\VYRSH.EXE;OBJECTID=<NEWTOOL>", "<BK_BRENVIK>"});
    ASSERT_EQ(Wait(pid), 0) << DesktopOutput();
    ExpectGolden("after.txt", "after.txt");
}

// The Hello sample, built from the kit's source against its binding, opened from its folder.
TEST_F(DesktopWindowE2E, ASampleOpenedFromItsFolderShowsItsOwnWindow) {
    ChildScenario("hello.scn",
                  "wait window \"Hello\"\n"
                  "snapshot hello.txt\n"
                  "key F3\n");
    ASSERT_EQ(RunDesktop(kOpenKitFolder +
                         "dblclick \"Sample Programs\"\n"
                         "wait window \"Sample Programs\"\n"
                         "snapshot folder.txt\n"
                         "child-scenario hello.scn\n"
                         "dblclick \"Hello\"\n"
                         // The desktop waits for the sample; it says how it ended.
                         "wait text #900 \"Hello ended with code 0.\"\n"
                         "close \"Desktop\"\n"),
              0)
        << DesktopOutput();
    ExpectGolden("hello.txt", "hello.txt");
    // The sample played its own scenario, not the desktop's: the desktop's screens are its own.
    EXPECT_NE(Snap("folder.txt").find("active: #1 \"Sample Programs\""), std::string::npos) << Snap("folder.txt");
}

TEST_F(DesktopWindowE2E, ABookObjectShowsItsBookInTheViewerWithLinksAndTheSearch) {
    // The kit's books may still be filler: the installed file is replaced by a test book.
    std::ofstream(fs::path(dir_) / "drives/d/BRENVK21/BOOK/GXREF.INF", std::ios::binary | std::ios::trunc)
        << help::CompileLibrary(".panel 100 Windows and Messages\n"
                                "A window receives messages. See [[110|how a message is sent]] or\n"
                                "[[200|the frame window]].\n"
                                ".panel 110 Sending a Message\n"
                                "A message sent waits for its answer; a message posted does not.\n"
                                ".panel 200 The Frame Window\n"
                                "A frame holds the title bar, the menu and the client window.\n");
    ChildScenario("book.scn",
                  "wait window \"Windows and Messages\"\n"
                  "expect #20 \"Windows and Messages\"\n"
                  "snapshot book.txt\n"
                  // F6 goes to the topic, Tab to its first link.
                  "key F6\n"
                  "key Tab\n"
                  "key Enter\n"
                  "expect #20 \"Sending a Message\"\n"
                  "snapshot booklink.txt\n"
                  // The search finds the topics that hold the word.
                  "key Ctrl+f\n"
                  "wait window 300\n"
                  "type \"frame\"\n"
                  "key Enter\n"
                  "wait gone 300\n"
                  "expect #10 \"Search \\\"frame\\\": 2 topics\"\n"
                  "snapshot booksearch.txt\n"
                  "key F3\n");
    ASSERT_EQ(RunDesktop(kOpenKitFolder +
                         "dblclick \"Brenvik Information\"\n"
                         "wait window \"Brenvik Information\"\n"
                         "child-scenario book.scn\n"
                         "dblclick \"GX Window System Reference\"\n"
                         "wait text #900 \"GX Window System Reference ended with code 0.\"\n"
                         "close \"Desktop\"\n"),
              0)
        << DesktopOutput();
    ExpectGolden("book.txt", "book.txt");
    ExpectGolden("booklink.txt", "booklink.txt");
    ExpectGolden("booksearch.txt", "booksearch.txt");
}

// The read-me shadow opens READ.ME in the viewer. Without a scenario named for it, the viewer
// started under the desktop's scenario ends at once and says why; a scenario named for the next
// program that none takes fails the desktop's.
TEST_F(DesktopWindowE2E, TheReadMeShadowShowsReadMeAndAViewerWithoutAScenarioEndsAtOnce) {
    ChildScenario("readme.scn",
                  "wait window \"READ.ME\"\n"
                  "snapshot readme.txt\n"
                  "key F3\n");
    ASSERT_EQ(RunDesktop(kOpenKitFolder +
                         "dblclick \"Brenvik Read Me\"\n"
                         "wait text #900 \"Brenvik Read Me ended with code 2.\"\n"
                         "child-scenario readme.scn\n"
                         "dblclick \"Brenvik Read Me\"\n"
                         "wait text #900 \"Brenvik Read Me ended with code 0.\"\n"
                         "close \"Desktop\"\n"),
              0)
        << DesktopOutput();
    ExpectGolden("readme.txt", "readme.txt");
    EXPECT_NE(DesktopOutput().find("view: started by a program that the scenario " + base_ +
                                   "/desktop.scn drives, and no scenario was named for it (a child-scenario step "
                                   "does): nobody would press its keys, so it ends\n"),
              std::string::npos)
        << DesktopOutput();

    ASSERT_EQ(RunDesktop(kOpenKitFolder + "child-scenario readme.scn\nclose \"Desktop\"\n"), 3) << DesktopOutput();
    EXPECT_NE(DesktopOutput().find("child-scenario readme.scn\n  no program was started after this step to play it\n"),
              std::string::npos)
        << DesktopOutput();
}

}  // namespace
