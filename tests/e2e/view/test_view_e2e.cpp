// The book viewer on a machine made by `vyr new`: a test book compiled by helpc, opened by
// path, by name on BOOKSHELF and through a variable that lists books; its contents and topics
// against golden screens, links, the search, back and forward, a plain text file, help, and
// the one line for a book that cannot be opened.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

namespace fs = std::filesystem;

// The order of the panels matters to the tests: the contents list them as they stand here, so
// three steps down from Getting Started pass 110 and 200 and stop at Messages. The links in panel
// 100 are counted too, the second being the one to panel 200. The word "message" stands in panels
// 100, 200 and 210 but not in 110, which gives the search its three topics. A change of wording
// here also changes the golden screens.
const char kBookSource[] =
    "# A small book for the viewer's tests.\n"
    ".panel 100 Getting Started\n"
    "This book shows how the viewer works. Read [[110|the first section]] or go on to\n"
    "[[200|the chapter on windows]].\n"
    "\n"
    "- An item with [[210|a link to messages]] inside it.\n"
    ".panel 110 The First Section\n"
    "Sections stand indented in the contents. Go [[100|back to the start]].\n"
    ".panel 200 Windows\n"
    "Windows receive messages, and a window procedure answers them.\n"
    ".panel 210 Messages\n"
    "Every message has a number and two parameters.\n"
    "|  Paint     draw the window\n"
    "|  Close     end it\n";

// Its panel has the number 100 on purpose, the same as the first panel of the other book, so that
// a link resolved in the wrong book shows up.
const char kOtherSource[] =
    ".panel 100 Second Book\n"
    "A second book on the same shelf, with its own [[100|panel 100]].\n";

// A file that cannot be opened gives an empty string, not an error; ExpectGolden relies on this to
// notice a snapshot that was never taken.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes one shell word of any string. A quote inside closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'. An empty string becomes '', so the program still gets an
// argument, though an empty one.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What one run of the viewer left behind: its exit code and all it wrote to standard error.
struct Viewed {
    int code = -1;
    std::string err;
};

// Each test gets a machine of its own in a fresh directory, so one may change CONFIG.SYS or delete
// the help library without touching another. Tests prepare files on C: first and then call View,
// which starts a new viewer each time.
class ViewE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/brv-view-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        ASSERT_TRUE(::mkdtemp(tmpl));
        base_ = tmpl;
        machine_ = base_ / "m";
        ASSERT_EQ(Shell(Quote(brv::test::BuildProgram("vyr")) + " new " + Quote(machine_.string()) + " >/dev/null"), 0);
        // A failed assertion inside Compile returns only from Compile, so the second book is still
        // tried; googletest then skips the test body because the failure was fatal.
        Compile(kBookSource, "BOOKS/TEST.INF");
        Compile(kOtherSource, "BOOKS/OTHER.INF");
    }
    void TearDown() override {
        std::error_code ec;
        // The variable counts as soon as it is set, whatever its value. The error code keeps a
        // failed removal from throwing out of the teardown.
        if (!std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base_, ec);
    }
    static int Shell(const std::string& cmd) { return brv::test::RunShell(cmd, std::chrono::seconds(60)).code; }
    // Compiles a book source with helpc onto drive C: (a host path below the drive).
    void Compile(const char* source, const std::string& onC) {
        const fs::path src = base_ / "book.txt";
        // The stream is a temporary, closed at the end of this statement, so the whole source is
        // on disk before helpc reads it.
        std::ofstream(src, std::ios::binary) << source;
        fs::create_directories((C() / onC).parent_path());
        ASSERT_EQ(Shell(Quote(brv::test::BuildProgram("helpc")) + " " + Quote(src.string()) + " " +
                        Quote((C() / onC).string()) + " >/dev/null"),
                  0);
    }
    fs::path C() const { return machine_ / "drives" / "c"; }
    // Appends, so the settings already there stay. The caller supplies the CR LF line ends, which
    // binary mode leaves alone.
    void AddToConfig(const std::string& lines) {
        std::ofstream(C() / "CONFIG.SYS", std::ios::app | std::ios::binary) << lines;
    }
    // Runs the viewer with ARG under a scenario; snapshots land in base_.
    Viewed View(const std::string& arg, const std::string& scenario) {
        // Both names are the same for every run, so a second View in a test overwrites the first
        // one's scenario and error output; the returned Viewed holds its own copy.
        const fs::path scn = base_ / "test.scn", err = base_ / "stderr.txt";
        std::ofstream(scn, std::ios::binary) << scenario;
        // The settings before the program's name hold for this one command only. Standard error
        // goes to a file of its own, so that a test can compare it whole.
        const std::string cmd = "VYR_DISPLAY=headless VYR_SCENARIO=" + Quote(scn.string()) + " VYR_SNAPSHOT_DIR=" +
                                Quote(base_.string()) + " " + Quote(brv::test::BuildProgram("vyr")) + " run " +
                                Quote(machine_.string()) + " 'C:\\VYR\\VIEW.EXE' " + Quote(arg) + " </dev/null >/dev/null 2>" +
                                Quote(err.string());
        brv::test::ShellResult r = brv::test::RunShell(cmd, std::chrono::seconds(60));
        EXPECT_FALSE(r.timedOut) << "the viewer still ran after 60 s";
        return Viewed{r.code, Slurp(err)};
    }
    // The snapshot against tests/e2e/view/golden/NAME (BRENVIK_UPDATE_SNAPSHOTS=1 rewrites it).
    void ExpectGolden(const std::string& name) {
        const std::string screen = Slurp(base_ / name);
        // Comes before the update below, so that a snapshot that was not taken cannot replace a
        // golden file with an empty one.
        ASSERT_FALSE(screen.empty()) << name;
        const fs::path golden = fs::path(BRENVIK_SOURCE_DIR) / "tests/e2e/view/golden" / name;
        // After a rewrite the comparison reads back the file just written, so an update run passes
        // with whatever the screen showed.
        if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(golden, std::ios::binary) << screen;
        EXPECT_EQ(screen, Slurp(golden)) << name;
    }
    std::string Snap(const std::string& name) { return Slurp(base_ / name); }

    fs::path base_, machine_;
};

// The checks inside the scenario follow the history step by step; the viewer's exit code reports
// on them, and the golden screens are compared once it has ended.
TEST_F(ViewE2E, ABookShowsItsContentsAndTopicsAndFollowsLinks) {
    Viewed r = View("C:\\BOOKS\\TEST.INF",
                 "wait window 1\n"
                 "expect #20 \"Getting Started\"\n"
                 "expect disabled 150\n"
                 "expect disabled 160\n"
                 "snapshot contents.txt\n"
                 // The contents: Down to a section, Enter shows it in the topic pane.
                 "key Down\n"
                 "key Down\n"
                 "key Down\n"
                 "key Enter\n"
                 "expect #20 \"Messages\"\n"
                 "snapshot topic.txt\n"
                 // Back to the first topic, then its second link.
                 "key Alt+Left\n"
                 "expect #20 \"Getting Started\"\n"
                 "key Tab\n"
                 "key Tab\n"
                 "snapshot link.txt\n"
                 "key Enter\n"
                 "expect #20 \"Windows\"\n"
                 // Back and forward again.
                 "key Backspace\n"
                 "expect #20 \"Getting Started\"\n"
                 "key Alt+Right\n"
                 "expect #20 \"Windows\"\n"
                 // The Go menu does the same; Forward is there only after a step back.
                 "expect disabled 160\n"
                 "menu \"Go\" \"Back\"\n"
                 "expect #20 \"Getting Started\"\n"
                 "expect enabled 160\n"
                 "menu \"Go\" \"Forward\"\n"
                 "expect #20 \"Windows\"\n"
                 "key F3\n");
    EXPECT_EQ(r.code, 0) << r.err;
    ExpectGolden("contents.txt");
    ExpectGolden("topic.txt");
    // The chosen link is named in the line of keys.
    EXPECT_NE(Snap("link.txt").find("Enter: go to \"Windows\""), std::string::npos) << Snap("link.txt");
}

// The first result is chosen when the list appears, so two steps down reach the third, Messages.
// The doubled escapes leave \" in the scenario, a quote inside a quoted text.
TEST_F(ViewE2E, TheSearchListsTheTopicsThatHoldAWord) {
    Viewed r = View("C:\\BOOKS\\TEST.INF",
                 "wait window 1\n"
                 "key Ctrl+f\n"
                 "wait window 300\n"
                 "type \"message\"\n"
                 "expect #310 \"message\"\n"
                 "snapshot search.txt\n"
                 "key Enter\n"
                 "wait gone 300\n"
                 "expect #10 \"Search \\\"message\\\": 3 topics\"\n"
                 "snapshot results.txt\n"
                 "key Down\n"
                 "key Down\n"
                 "key Enter\n"
                 "expect #20 \"Messages\"\n"
                 // A word no topic holds is told in a box.
                 "key Ctrl+f\n"
                 "wait window 300\n"
                 "type \"zebra\"\n"
                 "key Enter\n"
                 "wait msgbox\n"
                 "expect msgbox \"No topic holds \\\"zebra\\\".\"\n"
                 "key Enter\n"
                 "key F2\n"
                 "expect #10 \"Contents\"\n"
                 "key F3\n");
    EXPECT_EQ(r.code, 0) << r.err;
    ExpectGolden("search.txt");
    ExpectGolden("results.txt");
}

TEST_F(ViewE2E, BooksAreFoundOnTheBookshelfAndThroughAVariable) {
    // TEST.INF is named with its extension and OTHER without, so the list covers both forms. The
    // books lie in the second directory of BOOKSHELF, so the search has to go past the first.
    AddToConfig("SET BOOKSHELF=C:\\VYR\\BOOK;C:\\BOOKS;\r\nSET MYBOOKS=TEST.INF+OTHER\r\n");
    Viewed r = View("TEST", "wait window \"Getting Started\"\nkey F3\n");
    EXPECT_EQ(r.code, 0) << r.err;
    // End goes to the last entry of the joined contents, the second book's only panel. Following
    // its link must leave that title in place; the first book's panel 100 would show Getting
    // Started.
    r = View("MYBOOKS",
             "wait window \"Getting Started and 1 more book\"\n"
             "key End\n"
             "key Enter\n"
             "expect #20 \"Second Book\"\n"
             // Its link leads to its own panel 100, not the first book's.
             "key Tab\n"
             "key Enter\n"
             "expect #20 \"Second Book\"\n"
             "snapshot shelf.txt\n"
             "key F3\n");
    EXPECT_EQ(r.code, 0) << r.err;
    ExpectGolden("shelf.txt");
}

TEST_F(ViewE2E, APlainTextFileOpensAsOneTopic) {
    // The text holds what a book would treat differently, a link in brackets, and a tab, whose
    // spacing the golden screen fixes.
    std::ofstream(C() / "READ.ME", std::ios::binary)
        << "Brenvik Read Me\r\n===============\r\n\r\nThis file is plain text; [[1|brackets]] are no link here.\r\n"
           "\tA tab stands for eight columns.\r\n";
    Viewed r = View("C:\\READ.ME", "wait window \"READ.ME\"\nexpect #20 \"READ.ME\"\nsnapshot readme.txt\nkey F3\n");
    EXPECT_EQ(r.code, 0) << r.err;
    ExpectGolden("readme.txt");
}

TEST_F(ViewE2E, HelpComesFromTheViewersOwnLibrary) {
    Viewed r = View("C:\\BOOKS\\TEST.INF",
                 "wait window 1\n"
                 "key F1\n"
                 "wait window \"Book Viewer Help\"\n"
                 "snapshot help.txt\n"
                 "key Tab\n"
                 "key Enter\n"
                 "key Esc\n"
                 "key Esc\n"
                 "wait gone \"Book Viewer Help\"\n"
                 "menu \"Help\" \"Keys help\"\n"
                 "wait window \"Book Viewer Help\"\n"
                 "snapshot keys.txt\n"
                 "key Esc\n"
                 "key F3\n");
    EXPECT_EQ(r.code, 0) << r.err;
    // F1 in the contents gives the contents' panel.
    EXPECT_NE(Snap("help.txt").find("The contents list every topic of the book in order."), std::string::npos)
        << Snap("help.txt");

    EXPECT_NE(Snap("keys.txt").find("Tab, Shift+Tab  choose the next or the previous link"), std::string::npos)
        << Snap("keys.txt");

    // Without its library the viewer still shows books, and the Help menu says why it has none.
    fs::remove(C() / "VYR" / "HELP" / "VIEW.HLP");
    // This run has to come last, as the library is gone from the machine by now. Four backslashes
    // here are two in the scenario and one in the box.
    r = View("C:\\BOOKS\\TEST.INF",
             "wait window 1\n"
             "menu \"Help\" \"General help\"\n"
             "wait msgbox\n"
             "expect msgbox \"Help is not available: C:\\\\VYR\\\\HELP\\\\VIEW.HLP cannot be read.\"\n"
             "key Enter\n"
             "key F3\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(ViewE2E, ABookThatCannotBeOpenedIsOneLineAndExitCodeOne) {
    // The length is given because the text holds zero bytes: without it the string would end after
    // the first seven characters.
    std::ofstream(C() / "BOOKS" / "BAD.INF", std::ios::binary) << std::string("BRVHLP1\0\x02\0\0\0\0\0\0\0abcd", 20);
    struct Case {
        const char* arg;
        const char* line;
    };
    // The lines are compared whole, line end included, so any further output on standard error
    // fails the case. A bare name is reported with .INF added and the places searched, a path just
    // as it was given.
    const Case cases[] = {
        {"NOSUCH", "view: cannot find the book NOSUCH.INF in the directories of BOOKSHELF or in the current directory\n"},
        {"C:\\BOOKS\\GONE.INF", "view: cannot find the book C:\\BOOKS\\GONE.INF\n"},
        {"C:\\BOOKS\\BAD.INF", "view: C:\\BOOKS\\BAD.INF is not a valid book: the help library is cut short\n"},
        {"C:\\VYR\\GXDD.SYS", "view: C:\\VYR\\GXDD.SYS is neither a book nor a text file\n"},
        {"", "view: no book named: VIEW BOOK (a book's path, a book name or a variable listing books)\n"},
    };
    for (const Case& c : cases) {
        // The scenario waits for a window that these arguments never bring up; the viewer is
        // expected to end by itself with code 1.
        Viewed r = View(c.arg, "wait window 1\n");
        EXPECT_EQ(r.code, 1) << c.arg;
        EXPECT_EQ(r.err, c.line) << c.arg;
    }
}

}  // namespace
