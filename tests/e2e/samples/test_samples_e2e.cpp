// Every program object of the desktop a real install leaves, started as the user starts it:
// the installer puts all three groups on C: from the kit's fixed-disk copy (headless, by
// scenario), the test reads the program objects with `vyr desk DIR --json` and opens each
// with `vyr desk DIR open ID` on the headless display, each run with its own time limit.
// Each either shows its window (a snapshot of it), runs to its end in text mode, or says in
// one line why it cannot run on this machine; none crashes, none hangs (the book objects are
// opened by the viewer's own whole-program test, with books of its own). The calculator's
// screen is checked whole (BRENVIK_UPDATE_SNAPSHOTS=1 rewrites it in golden/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/desktop/deskjson.h"
#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"

namespace fs = std::filesystem;
using brv::test::ReadHost;
using desk_e2e::DeskImage;
using desk_e2e::DeskObject;

namespace {

enum class Outcome {
    Window,      // shows its window: the scenario's snapshot has it, and it ends with 0
    Text,        // a text-mode program: runs to its end with 0 and prints what it shows
    CannotRun,   // says in one line why it cannot run here, and ends with 1
    Book,        // the book viewer shows the object's book (tested with the viewer)
};

struct Expected {
    const char* objectId;
    Outcome outcome;
    const char* shows;      // in the snapshot (Window) or in the output (Text, CannotRun)
    const char* scenario;   // what the user does in its window; "" for the usual look and F3
};

// Every program object of the installed desktop, in the order of the kit's catalogue.
const Expected kObjects[] = {
    {"<BK_BEEP>", Outcome::Text, "Beep: 880 Hz for 150 ms", ""},
    {"<BK_RXBACKUP>", Outcome::CannotRun, "BACKUP.CMD is a REXX script", ""},
    {"<BK_RXDIRLIST>", Outcome::CannotRun, "DIRLIST.CMD is a REXX script", ""},
    {"<BK_RXSYSINFO>", Outcome::CannotRun, "SYSINFO.CMD is a REXX script", ""},
    {"<BK_SEMAPH>", Outcome::CannotRun, "SEMAPH.EXE is a sample that comes built", ""},
    {"<BK_PIPES>", Outcome::CannotRun, "PIPES.EXE is a sample that comes built", ""},
    {"<BK_QUEUES>", Outcome::CannotRun, "QUEUES.EXE is a sample that comes built", ""},
    {"<BK_HELLO>", Outcome::Window, "Hello from VYR!", ""},
    {"<BK_CLOCK>", Outcome::Window, "Clock", ""},
    {"<BK_THREADS>", Outcome::Window, "Click to start the worker thread.", ""},
    {"<BK_FILEDLG>", Outcome::Window, "Choose a file",
     "snapshot shown.txt\n"
     "key Enter\n"
     "wait msgbox\n"
     "expect msgbox contains \"bytes, written\"\n"
     "key Enter\n"},
    {"<BK_TEMPLATE>", Outcome::CannotRun, "TEMPLATE.EXE is a sample that comes built", ""},
    {"<BK_PAINT>", Outcome::CannotRun, "PAINT.EXE is a sample that comes built", ""},
    {"<BK_CALC>", Outcome::Window, "│ 42 ",
     "type \"6*7=\"\n"
     "snapshot shown.txt\n"
     "key F3\n"},
    {"<BK_EDIT>", Outcome::CannotRun, "EDIT.EXE is a sample that comes built", ""},
    {"<BK_PUZZLE>", Outcome::CannotRun, "PUZZLE.EXE is a sample that comes built", ""},
    {"<BK_SCROLL>", Outcome::CannotRun, "SCROLL.EXE is a sample that comes built", ""},
    {"<BK_DRAW>", Outcome::CannotRun, "DRAW.EXE is a sample that comes built", ""},
    {"<BK_MOUSE>", Outcome::CannotRun, "MOUSE.EXE is a sample that comes built", ""},
    {"<BK_KEYS>", Outcome::CannotRun, "KEYS.EXE is a sample that comes built", ""},
    {"<BK_TIMER>", Outcome::CannotRun, "TIMER.EXE is a sample that comes built", ""},
    {"<BK_PRINT>", Outcome::CannotRun, "PRINT.EXE is a sample that comes built", ""},
    {"<BK_FONTS>", Outcome::CannotRun, "FONTS.EXE is a sample that comes built", ""},
    {"<BK_MENUS>", Outcome::CannotRun, "MENUS.EXE is a sample that comes built", ""},
    {"<BK_CLIPBRD>", Outcome::CannotRun, "CLIPBRD.EXE is a sample that comes built", ""},
    {"<BK_DRAGDROP>", Outcome::CannotRun, "DRAGDROP.EXE is a sample that comes built", ""},
    {"<BK_SHAPES>", Outcome::Window, "┌──────────┐", "key Right\nsnapshot shown.txt\nkey F3\n"},
    {"<BK_LIST>", Outcome::Text, "LIST.EXE", ""},
    {"<BK_SAMPBOOK>", Outcome::Book, "", ""},
    {"<BK_PROGREF>", Outcome::Book, "", ""},
    {"<BK_LIBRARY>", Outcome::Book, "", ""},
    {"<BK_KRNREF>", Outcome::Book, "", ""},
    {"<BK_GXREF>", Outcome::Book, "", ""},
    {"<BK_QZREF>", Outcome::Book, "", ""},
    {"<BK_TOOLSREF>", Outcome::Book, "", ""},
    {"<BK_CREF>", Outcome::Book, "", ""},
    {"<BK_RAPIDEX>", Outcome::CannotRun, "RAPIDEX.EXE is the quick reference", ""},
    {"<BK_RCOMP>", Outcome::CannotRun, "RCOMP.EXE is a tool of the kit", ""},
    {"<BK_DLGEDIT>", Outcome::CannotRun, "DLGEDIT.EXE is a tool of the kit", ""},
    {"<BK_ICONEDIT>", Outcome::CannotRun, "ICONEDIT.EXE is a tool of the kit", ""},
};

// The object ids of every program object in the tree below `o`.
void ProgramObjects(const DeskObject& o, std::vector<std::string>& out) {
    if (o.className == "QZProgram") out.push_back(o.objectId);
    for (const DeskObject& c : o.contents) ProgramObjects(c, out);
}

class SamplesE2E : public brv::test::InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(Run(brv::test::kStart + brv::test::kTickAll +
                          "menu \"Options\" \"Install\"\n"
                          "wait text #12 \"- Install successful on drive C\"\n"
                          "expect #10 \"- Install successful on drive C\"\n"
                          "expect #11 \"- Install successful on drive C\"\n" +
                          brv::test::kExitWithRestartNotice,
                      "E:\\KIT\\INSTALL.EXE"),
                  0)
            << Output();
        goldenDir_ = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/samples/golden";
    }

    struct Opened {
        int code = 0;
        std::string output, snapshot;
    };

    // Opens a desktop object as the user does, on the headless display with the scenario (or
    // the usual one: a snapshot, then F3), within its own time limit.
    Opened Open(const std::string& objectId, const std::string& scenario) {
        const std::string file = base_ + "/object.scn", output = base_ + "/object.txt";
        std::ofstream(file, std::ios::binary) << (scenario.empty() ? "snapshot shown.txt\nkey F3\n" : scenario);
        fs::remove(snapshots_ + "/shown.txt");
        pid_t pid = brv::test::StartHeadless({vyr_, "desk", dir_, "open", objectId}, file, snapshots_, output);
        Opened o;
        o.code = brv::test::WaitForExit(pid, 30);
        o.output = ReadHost(output);
        if (fs::exists(snapshots_ + "/shown.txt")) o.snapshot = Snap("shown.txt");
        return o;
    }
};

TEST_F(SamplesE2E, EveryProgramObjectShowsItsWindowOrSaysWhyItCannotRun) {
    std::string json;
    ASSERT_EQ(brv::test::RunCapture({vyr_, "desk", dir_, "--json"}, json), 0) << json;
    DeskImage desk;
    std::string error;
    ASSERT_TRUE(desk_e2e::ParseDeskJson(json, desk, error)) << error;
    std::vector<std::string> onDesktop;
    ProgramObjects(desk.desktop, onDesktop);
    std::vector<std::string> listed;
    for (const Expected& e : kObjects) listed.push_back(e.objectId);
    // The table holds every program object of the desktop, and nothing else.
    EXPECT_EQ(std::set<std::string>(onDesktop.begin(), onDesktop.end()), std::set<std::string>(listed.begin(), listed.end()));
    EXPECT_EQ(onDesktop.size(), 40u);

    for (const Expected& e : kObjects) {
        SCOPED_TRACE(e.objectId);
        // The book objects open their books in the viewer: tests/e2e/view/test_book_objects.cpp
        // opens each with books of its own.
        if (e.outcome == Outcome::Book) continue;
        Opened o = Open(e.objectId, e.scenario);
        ASSERT_NE(o.code, -1) << "still running after its time limit\n" << o.output;
        EXPECT_LT(o.code, 128) << "ended by a signal\n" << o.output;
        switch (e.outcome) {
        case Outcome::Window:
        case Outcome::Book:
            EXPECT_EQ(o.code, 0) << o.output;
            EXPECT_FALSE(o.snapshot.empty()) << o.output;
            EXPECT_NE(o.snapshot.find(e.shows), std::string::npos) << o.snapshot;
            break;
        case Outcome::Text:
            EXPECT_EQ(o.code, 0) << o.output;
            EXPECT_TRUE(o.snapshot.empty()) << o.snapshot;
            EXPECT_NE(o.output.find(e.shows), std::string::npos) << o.output;
            break;
        case Outcome::CannotRun:
            EXPECT_EQ(o.code, 1) << o.output;
            EXPECT_TRUE(o.snapshot.empty()) << o.snapshot;
            // One line, saying which program and why.
            EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << o.output;
            EXPECT_EQ(o.output.rfind(e.shows, 0), 0u) << o.output;
            EXPECT_NE(o.output.find("cannot run here"), std::string::npos) << o.output;
            break;
        }
    }
}

TEST_F(SamplesE2E, TheCalculatorCalculatesInItsWindow) {
    Opened o = Open("<BK_CALC>",
                    "type \"12+30=\"\n"
                    "snapshot sum.txt\n"
                    "type \"*2=\"\n"
                    "key Backspace\n"
                    "type \"/0=\"\n"
                    "snapshot zero.txt\n"
                    "key Esc\n"
                    "type \"7.5-0.25=\"\n"
                    "snapshot shown.txt\n"
                    "key F3\n");
    ASSERT_EQ(o.code, 0) << o.output;
    ExpectGolden("sum.txt", "calculator.txt");
    EXPECT_NE(Snap("zero.txt").find("│ Cannot divide by zero"), std::string::npos) << Snap("zero.txt");
    EXPECT_NE(o.snapshot.find("│ 7.25 "), std::string::npos) << o.snapshot;
}

}  // namespace
