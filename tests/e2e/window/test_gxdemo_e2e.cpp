// The demo program run whole on the headless display with scenarios, on a throw-away machine.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/machine.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

// The code stays -1 until Play copies in what the shell run reports; err is the program's whole
// standard error, read back once the run is over.
struct Outcome {
    int code = -1;
    std::string err;
};

// A file that cannot be opened gives an empty string, so a snapshot that was never written shows
// up as a failed search in the caller.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class GxDemoE2E : public ::testing::Test {
protected:
    // The names DISK1 and DISK2 are what the scenarios' insert steps refer to. The machine's root
    // also serves as the directory for the scenario, the error file and the snapshots.
    void SetUp() override {
        m.Medium("DISK1", "VYR BRVK 1").Medium("DISK2", "VYR BRVK 2").Open();
        dir = m.Root();
    }
    // Runs gxdemo with a scenario given as text (or a file of the source tree).
    Outcome Play(const std::string& scenario, bool isFile = false) {
        // Tests look for "test.scn:2:" in the errors, so this name must stay as it is.
        std::string file = isFile ? scenario : dir + "/test.scn";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the shell starts the program.
        if (!isFile) std::ofstream(file, std::ios::binary) << scenario;
        std::string errFile = dir + "/stderr.txt";
        // The variables are set for this one command only. Paths stand in single quotes, so none
        // may contain one.
        std::string cmd = "VYR_DISPLAY=headless VYR_SCENARIO='" + file + "' VYR_SNAPSHOT_DIR='" + dir + "' '" +
                          brv::test::BuildProgram("gxdemo") + "' </dev/null >/dev/null 2>'" + errFile + "'";
        brv::test::ShellResult run = brv::test::RunShell(cmd, std::chrono::seconds(60));
        Outcome r;
        r.code = run.code;
        r.err = Slurp(errFile);
        // An ASSERT cannot be used here, as it returns without a value; after a timeout the caller
        // still gets the outcome.
        EXPECT_FALSE(run.timedOut) << "the program still ran after 60 s\n" << r.err;
        return r;
    }
    brv::test::TestMachine m;
    std::string dir;
};

// Without a terminal and without a scenario nobody could press a key: the program says so in one
// line and ends at once, instead of waiting for ever.
TEST_F(GxDemoE2E, WithoutATerminalOrAScenarioItSaysSoAndEnds) {
    const std::string errFile = dir + "/stderr.txt";
    // env -u drops both variables, so that settings in the tester's own environment cannot supply
    // a display or a scenario.
    const std::string cmd = "env -u VYR_DISPLAY -u VYR_SCENARIO '" + brv::test::BuildProgram("gxdemo") +
                            "' </dev/null >/dev/null 2>'" + errFile + "'";
    // It ends in milliseconds; the limit only tells a wait for ever from that.
    brv::test::ShellResult run = brv::test::RunShell(cmd, std::chrono::seconds(5));
    ASSERT_FALSE(run.timedOut) << "gxdemo waited with nobody at the keys";
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(Slurp(errFile),
              "gxdemo: no terminal to show its windows on and no scenario to drive it: run it in a terminal, or "
              "give it VYR_SCENARIO=FILE\n");
}

TEST_F(GxDemoE2E, TheDemoScenarioPlaysThroughFrameDialogAndWorker) {
    // The scenario is played where it lies in the source tree, but its snapshots still land in dir
    // through VYR_SNAPSHOT_DIR.
    std::string src = GX_SOURCE_DIR;
    Outcome r = Play(src + "/tests/e2e/window/demo.scn", true);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string snap = Slurp(dir + "/settings.txt");
    EXPECT_NE(snap.find("Gx Demo Settings"), std::string::npos) << snap;
    EXPECT_NE(snap.find("[x] Verbose output"), std::string::npos) << snap;
    EXPECT_NE(snap.find("focus: #52 \"Verbose output\""), std::string::npos) << snap;
}

TEST_F(GxDemoE2E, AFailedExpectationEndsTheProgramWithTheLineAndTheScreen) {
    Outcome r = Play("wait window 1\nexpect #20 \"Not this\"\n");
    // Exit code 3 marks a step that failed while playing; a scenario refused beforehand gives 2.
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("test.scn:2: expect #20 \"Not this\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("expected \"Not this\", found \"Idle.\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--- screen ---"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Count quickly"), std::string::npos) << r.err;
}

TEST_F(GxDemoE2E, AWaitThatTimesOutFails) {
    // The last number is the step's own limit in seconds, far below the 60 of Play, so the program
    // reports the timeout itself.
    Outcome r = Play("wait window 999 0.5\n");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("no window #999 appeared within 0.5 s"), std::string::npos) << r.err;
}

// A picture needs a display of pixels: the headless one fails the step and names that display,
// and writes nothing.
TEST_F(GxDemoE2E, APictureSnapshotOnTheHeadlessDisplayFails) {
    Outcome r = Play("wait window 1\nsnapshot screen.png\n");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("test.scn:2: snapshot screen.png\n  this display shows no pixels: a .png snapshot needs "
                         "VYR_DISPLAY=window"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::ifstream(dir + "/screen.png").good());
}

TEST_F(GxDemoE2E, ABadScenarioIsRefusedBeforeTheProgramRuns) {
    Outcome r = Play("wait window 1\njump 3\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("test.scn:2: unknown step \"jump\""), std::string::npos) << r.err;
}

TEST_F(GxDemoE2E, AProgramEndingBeforeTheLastStepFails) {
    // F3 and then Enter in the message box end the program, so the fifth line has nothing left to
    // check.
    Outcome r = Play("wait window 1\nkey F3\nwait msgbox\nkey Enter\nexpect #20 \"Idle.\"\n");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("test.scn:5:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the program ended before this step"), std::string::npos) << r.err;
}

TEST_F(GxDemoE2E, DisketteStepsChangeTheMachine) {
    Outcome r = Play("wait window 1\ninsert A: DISK2\nexpect #20 \"Idle.\"\neject a:\ninsert A: DISK1\n"
                 "key F3\nwait msgbox\nkey Enter\n");
    EXPECT_EQ(r.code, 0) << r.err;
    // The steps ran in gxdemo's process and this asks from the test's, so the change has to be
    // kept in the machine itself.
    EXPECT_EQ(krn::InsertedMedium('A'), "DISK1");
    Outcome bad = Play("wait window 1\ninsert A: NOSUCH\n");
    EXPECT_EQ(bad.code, 3);
    EXPECT_NE(bad.err.find("the drive or medium is unknown"), std::string::npos) << bad.err;
}

}  // namespace
