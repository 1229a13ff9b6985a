// The scenario parser: every step form, and the faults it reports with their lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/display/display.h"
#include "platform/window/display/scenario.h"
#include "platform/window/gx.h"

using namespace gx;
using namespace gx::detail;

namespace {

// The headless display runs a program only where someone drives it: a scenario, or the program's
// own code when VYR_DISPLAY=headless asks for it by name. A program that a scenario-driven
// program started runs only with the scenario its parent named for it.
TEST(DisplayChoice, HeadlessRunsOnlyWithAScenarioOrWhenAskedFor) {
    const std::string none = "P: no terminal to show its windows on and no scenario to drive it: run it in a terminal, "
                             "or give it VYR_SCENARIO=FILE";
    const std::string noChild = "P: started by a program that the scenario /t/desk.scn drives, and no scenario was "
                                "named for it (a child-scenario step does): nobody would press its keys, so it ends";
    struct Case {
        const char* asked;
        const char* scenario;
        const char* parent;
        std::string why;
    } cases[] = {
        {"", "steps.scn", "", ""},
        {"headless", "", "", ""},
        {"headless", "steps.scn", "", ""},
        {"", "", "", none},           // no terminal, no scenario
        {"terminal", "", "", none},   // the terminal could not be set up
        {"", "/t/view.scn", "/t/desk.scn", ""},
        {"headless", "/t/view.scn", "/t/desk.scn", ""},
        {"", "", "/t/desk.scn", noChild},
        {"headless", "", "/t/desk.scn", noChild},   // VYR_DISPLAY came from the parent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asked) + "|" + c.scenario + "|" + c.parent);
        EXPECT_EQ(gx::detail::WhyNotHeadless("P", c.asked, c.scenario, c.parent), c.why);
    }
}

// The terminal's status line names a larger size when the screen is smaller than the one the
// program suggests, before the diskette status.
TEST(StatusLine, SaysWhenTheScreenIsSmallerThanTheProgramSuggests) {
    const std::string disk = "A: VYR BRVK 1  Ctrl+F4 changes";
    // The suggestion is in pixels and the screen in characters, at 8 by 16 pixels a cell: 800 / 8
    // = 100 columns and 480 / 16 = 30 rows.
    EXPECT_EQ(gx::detail::StatusLine(disk, 80, 30, 800, 480), "best seen at 100 \u00d7 30 or larger  " + disk);
    EXPECT_EQ(gx::detail::StatusLine(disk, 100, 30, 800, 480), disk);
    // Only the rows fall short here. Each dimension names the larger of screen and suggestion, so
    // the text asks for the 128 columns already there and not for 100.
    EXPECT_EQ(gx::detail::StatusLine(disk, 128, 24, 800, 480), "best seen at 128 \u00d7 30 or larger  " + disk);
    EXPECT_EQ(gx::detail::StatusLine(disk, 80, 30, 0, 0), disk);   // no suggestion
    // A part of a cell counts as a whole one: 801 / 8 rounds up to 101. With no diskette text the
    // two separating spaces are left out as well.
    EXPECT_EQ(gx::detail::StatusLine("", 80, 30, 801, 480), "best seen at 101 \u00d7 30 or larger");
}

TEST(ScenarioParse, EveryStepForm) {
    const char* text =
        "# a comment\n"
        "timeout 5\n"
        "end-timeout 2.5\n"
        "\n"
        "key F3 Alt+F7 Ctrl+- Shift+Tab Enter\n"
        "type \"ab c\"\n"
        "click \"~OK\"\n"
        "dblclick #230\n"
        "menu \"~Options\" \"Set drives...\"\n"
        "pick #210 \"D\"\n"
        "insert a: BRVK2\n"
        "eject A:\n"
        "wait window 100 30\n"
        "wait gone \"Brenvik Drive Selection\"\n"
        "wait text #270 contains \"Updating\" 60\n"
        "wait msgbox\n"
        "expect #260 \"Transferring SAMPLE.C to\"\n"
        "expect msgbox contains \"diskette 2\"\n"
        "expect checked \"Sample Programs  (8.1MB)\"\n"
        "expect disabled 210\n"
        "snapshot main.txt\n"
        "close 1\r\n";
    // The 22 steps come from 18 step lines, because the key line makes one step for each of its
    // five keys. Comments, blank lines and the two timeout settings make none. A new line in the
    // text therefore shifts the indices below, and a second key shifts them again.
    Scenario s;
    std::string err;
    ASSERT_TRUE(ParseScenario(text, "t.scn", s, err)) << err;
    // Times are written in seconds, fractions allowed, and kept in milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(s.timeoutMs, 5000);
    EXPECT_EQ(s.endTimeoutMs, 2500);
    ASSERT_EQ(s.steps.size(), 22u);
    EXPECT_EQ(s.steps[0].kind, StepKind::Key);
    EXPECT_EQ(s.steps[0].vkey, key::F3);
    EXPECT_EQ(s.steps[0].line, 5);
    EXPECT_EQ(s.steps[1].flags, keyflag::VirtualKey | keyflag::Alt);
    EXPECT_EQ(s.steps[1].vkey, key::F7);
    // A key that is a plain character goes into ch with the Char flag, not into vkey. The second
    // sign in "Ctrl+-" is the key itself.
    EXPECT_EQ(s.steps[2].ch, U'-');
    EXPECT_EQ(s.steps[2].flags, keyflag::Char | keyflag::Ctrl);
    // Shift+Tab turns into a key of its own, Backtab.
    EXPECT_EQ(s.steps[3].vkey, key::Backtab);
    EXPECT_EQ(s.steps[4].vkey, key::Enter);
    EXPECT_EQ(s.steps[5].text, "ab c");
    EXPECT_FALSE(s.steps[6].target.byId);
    EXPECT_EQ(s.steps[6].target.text, "~OK");
    EXPECT_TRUE(s.steps[7].target.byId);
    EXPECT_EQ(s.steps[7].target.id, 230u);
    EXPECT_EQ(s.steps[8].path, (std::vector<std::string>{"~Options", "Set drives..."}));
    EXPECT_EQ(s.steps[9].text, "D");
    // The drive letter is written in lower case in the text and stored in upper case.
    EXPECT_EQ(s.steps[10].drive, 'A');
    EXPECT_EQ(s.steps[10].text, "BRVK2");
    EXPECT_EQ(s.steps[11].kind, StepKind::Eject);
    EXPECT_EQ(s.steps[12].timeoutMs, 30000);
    // A wait without seconds of its own carries -1, which keeps it apart from a given time such as
    // the 30000 above.
    EXPECT_EQ(s.steps[13].timeoutMs, -1);
    EXPECT_EQ(s.steps[13].target.text, "Brenvik Drive Selection");
    EXPECT_TRUE(s.steps[14].contains);
    EXPECT_EQ(s.steps[14].timeoutMs, 60000);
    EXPECT_EQ(s.steps[15].kind, StepKind::WaitMsgBox);
    EXPECT_FALSE(s.steps[16].contains);
    EXPECT_EQ(s.steps[17].kind, StepKind::ExpectMsgBox);
    EXPECT_TRUE(s.steps[17].contains);
    EXPECT_TRUE(s.steps[18].state);
    EXPECT_EQ(s.steps[19].kind, StepKind::ExpectItem);
    // One state flag serves both words: "checked" sets it and "disabled" clears it.
    EXPECT_FALSE(s.steps[19].state);
    EXPECT_EQ(s.steps[20].kind, StepKind::Snapshot);
    EXPECT_EQ(s.steps[20].text, "main.txt");
    EXPECT_EQ(s.steps[21].kind, StepKind::Close);
    // This last line ends in a carriage return and a line feed, and the number must still read as
    // 1.
    EXPECT_EQ(s.steps[21].target.id, 1u);
}

TEST(ScenarioParse, EscapesInTexts) {
    Scenario s;
    std::string err;
    ASSERT_TRUE(ParseScenario("expect msgbox \"a\\n b\\\\ \\\"q\\\"\\r\\t\"\n", "t", s, err)) << err;
    // The C++ literal doubles the backslashes. The parser sees the escapes for line feed,
    // backslash, quote, carriage return and tab, and each becomes one character.
    EXPECT_EQ(s.steps[0].text, "a\n b\\ \"q\"\r\t");
}

// A faulty scenario and the complete message expected for it, with file name and line.
struct Bad {
    const char* text;
    const char* message;
};
class ScenarioFaults : public ::testing::TestWithParam<Bad> {};

TEST_P(ScenarioFaults, AreReportedWithTheirLine) {
    Scenario s;
    std::string err;
    EXPECT_FALSE(ParseScenario(GetParam().text, "f.scn", s, err));
    EXPECT_EQ(err, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    All, ScenarioFaults,
    ::testing::Values(Bad{"jump 3\n", "f.scn:1: unknown step \"jump\""},
                      Bad{"key\n", "f.scn:1: key names at least one key"},
                      Bad{"\nkey Hyper+X\n", "f.scn:2: unknown key \"Hyper+X\""},
                      Bad{"key F13\n", "f.scn:1: unknown key \"F13\""},
                      Bad{"click \"OK\n", "f.scn:1: a quoted text is not closed"},
                      Bad{"expect #1 \"a\\q\"\n", "f.scn:1: unknown escape \\q"},
                      Bad{"wait window\n", "f.scn:1: wait window takes a window number or \"title\" and optional seconds"},
                      Bad{"wait window 1 soon\n", "f.scn:1: wait window takes a window number or \"title\" and optional seconds"},
                      Bad{"wait window 1 99999\n", "f.scn:1: wait window takes a window number or \"title\" and optional seconds"},
                      Bad{"click #70000\n", "f.scn:1: click takes a control: \"text\" or #number"},
                      Bad{"insert 1: X\n", "f.scn:1: insert takes a drive letter and a medium name"},
                      Bad{"menu Options\n", "f.scn:1: menu item texts are quoted"},
                      Bad{"expect #5 unquoted\n", "f.scn:1: expect takes one quoted text"},
                      Bad{"timeout -1\n", "f.scn:1: timeout takes a number of seconds"},
                      Bad{"\"click\"\n", "f.scn:1: a step starts with its verb, not with a quoted text"},
                      Bad{"snapshot\n", "f.scn:1: snapshot takes a file name"},
                      Bad{"child-scenario\n", "f.scn:1: child-scenario takes a scenario file"},
                      Bad{"child-scenario a.scn b.scn\n", "f.scn:1: child-scenario takes a scenario file"}));

// A child scenario's path is relative to the directory of the scenario that names it.
TEST(ScenarioParse, AChildScenarioIsFoundBesideItsParent) {
    struct Case {
        const char* file;
        const char* step;
        const char* path;
    } cases[] = {
        {"/t/desk.scn", "child-scenario view.scn", "/t/view.scn"},
        {"/t/desk.scn", "child-scenario \"sub dir/view.scn\"", "/t/sub dir/view.scn"},
        {"/t/a/desk.scn", "child-scenario ../view.scn", "/t/view.scn"},
        {"/t/desk.scn", "child-scenario /elsewhere/v.scn", "/elsewhere/v.scn"},
        {"desk.scn", "CHILD-SCENARIO view.scn", "view.scn"},
        {"rel/desk.scn", "child-scenario view.scn", "rel/view.scn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Scenario s;
        std::string err;
        ASSERT_TRUE(ParseScenario(std::string(c.step) + "\n", c.file, s, err)) << err;
        ASSERT_EQ(s.steps.size(), 1u);
        EXPECT_EQ(s.steps[0].kind, StepKind::ChildScenario);
        EXPECT_EQ(s.steps[0].text, c.path);
    }
}

// A scenario is loaded with the scenarios it names for its children: a fault in any of them,
// a child that leads back to a parent, and two scenarios that write the same snapshot are told
// before the program starts.
TEST(ScenarioParse, ChildScenariosAreCheckedWithTheirParent) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/brv-childscn-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    const fs::path dir = tmpl;
    const std::string snaps = (dir / "snaps").string();
    struct File {
        const char* name;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<File> files;   // the first is the one loaded
        std::string error;         // "" when it loads; DIR stands for the test's directory
    } cases[] = {
        {"parent and child write apart",
         {{"p.scn", "snapshot desk.txt\nchild-scenario c.scn\nsnapshot after.txt\n"},
          {"c.scn", "snapshot view.txt\nchild-scenario sub/g.scn\n"},
          {"sub/g.scn", "snapshot /tmp/elsewhere.txt\n"}},
         ""},
        {"a scenario may write its own snapshot twice", {{"p.scn", "snapshot a.txt\nsnapshot a.txt\n"}}, ""},
        {"the child writes the parent's snapshot",
         {{"p.scn", "snapshot desk.txt\nchild-scenario c.scn\n"}, {"c.scn", "key F3\nsnapshot ./desk.txt\n"}},
         "DIR/c.scn:2: the snapshot DIR/snaps/desk.txt is written by DIR/p.scn:1 too (a child's snapshots go "
         "where its parent's do: give them names of their own)"},
        {"one child scenario played twice",
         {{"p.scn", "child-scenario c.scn\nchild-scenario c.scn\n"}, {"c.scn", "snapshot view.txt\n"}},
         "DIR/c.scn:1: the snapshot DIR/snaps/view.txt is written by DIR/c.scn:1 too (a child's snapshots go "
         "where its parent's do: give them names of their own)"},
        {"a grandchild and an absolute path",
         {{"p.scn", "snapshot DIR/snaps/x.txt\nchild-scenario c.scn\n"},
          {"c.scn", "child-scenario g.scn\n"},
          {"g.scn", "snapshot x.txt\n"}},
         "DIR/g.scn:1: the snapshot DIR/snaps/x.txt is written by DIR/p.scn:1 too (a child's snapshots go "
         "where its parent's do: give them names of their own)"},
        {"a missing child", {{"p.scn", "key Enter\nchild-scenario gone.scn\n"}},
         "DIR/p.scn:2: cannot read the scenario DIR/gone.scn"},
        {"a fault in a child", {{"p.scn", "child-scenario c.scn\n"}, {"c.scn", "key\n"}},
         "DIR/c.scn:1: key names at least one key"},
        {"a child that leads back",
         {{"p.scn", "child-scenario c.scn\n"}, {"c.scn", "child-scenario p.scn\n"}},
         "DIR/c.scn:1: the child scenario DIR/p.scn is one of the scenarios that lead to it"},
        {"a scenario that names itself", {{"p.scn", "child-scenario ./p.scn\n"}},
         "DIR/p.scn:1: the child scenario DIR/p.scn is one of the scenarios that lead to it"},
    };
    auto withDir = [&](std::string t) {
        for (std::size_t at; (at = t.find("DIR")) != std::string::npos;) t.replace(at, 3, dir.string());
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const File& f : c.files) {
            fs::create_directories((dir / f.name).parent_path());
            std::ofstream(dir / f.name, std::ios::binary) << withDir(f.text);
        }
        Scenario s;
        std::string err;
        const bool ok = LoadScenarioTree((dir / c.files[0].name).string(), snaps, s, err);
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(err, withDir(c.error));
        for (const File& f : c.files) fs::remove(dir / f.name);
    }
    // The loaded scenario names its child by an absolute path, right wherever the child runs.
    {
        std::ofstream(dir / "p.scn") << "child-scenario sub/../c.scn\n";
        std::ofstream(dir / "c.scn") << "key F3\n";
        Scenario s;
        std::string err;
        ASSERT_TRUE(LoadScenarioTree((dir / "p.scn").string(), snaps, s, err)) << err;
        EXPECT_EQ(s.steps[0].text, (dir / "c.scn").string());
    }
    // Nesting has a limit: a chain of nine scenarios, each naming the next.
    for (int i = 0; i < 9; ++i)
        std::ofstream(dir / ("n" + std::to_string(i) + ".scn")) << "child-scenario n" << i + 1 << ".scn\n";
    std::ofstream(dir / "n9.scn") << "key F3\n";
    Scenario s;
    std::string err;
    EXPECT_FALSE(LoadScenarioTree((dir / "n0.scn").string(), snaps, s, err));
    EXPECT_EQ(err, dir.string() + "/n7.scn:1: child scenarios nest at most 8 deep");
    fs::remove_all(dir);
}

TEST(ScenarioParse, SizeLimits) {
    Scenario s;
    std::string err;
    // With the verb and the quotes the line has 5007 characters, well over the 4096 allowed.
    std::string longLine = "type \"" + std::string(5000, 'x') + "\"\n";
    EXPECT_FALSE(ParseScenario(longLine, "f", s, err));
    EXPECT_EQ(err, "f:1: the line is longer than 4096 characters");
    // One byte over 1 MiB, all on a single line. That line would break the line limit too, so the
    // expected message also shows that the total size is checked first. It names no line because
    // it concerns the whole text.
    std::string huge((1 << 20) + 1, '#');
    EXPECT_FALSE(ParseScenario(huge, "f", s, err));
    EXPECT_EQ(err, "f: the scenario is larger than 1 MiB");
}

TEST(ScenarioParse, KeyNames) {
    std::uint16_t v, f;
    char32_t c;
    // Modifier names are accepted in lower case, and the character keeps the case it was written
    // in.
    ASSERT_TRUE(ParseKeyName("alt+o", v, c, f));
    EXPECT_EQ(c, U'o');
    EXPECT_EQ(f, keyflag::Char | keyflag::Alt);
    // Space fills both the virtual key and the character, unlike the keys that have only one of
    // them.
    ASSERT_TRUE(ParseKeyName("Space", v, c, f));
    EXPECT_EQ(v, key::Space);
    EXPECT_EQ(c, U' ');
    ASSERT_TRUE(ParseKeyName("F12", v, c, f));
    EXPECT_EQ(v, key::F12);
    ASSERT_TRUE(ParseKeyName("Ctrl+F4", v, c, f));
    EXPECT_EQ(f, keyflag::VirtualKey | keyflag::Ctrl);
    // Refused are an empty name, a modifier with no key after it, and two letters that form no key
    // name.
    EXPECT_FALSE(ParseKeyName("", v, c, f));
    EXPECT_FALSE(ParseKeyName("Alt+", v, c, f));
    EXPECT_FALSE(ParseKeyName("ab", v, c, f));
}

}  // namespace
