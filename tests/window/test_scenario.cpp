// The scenario parser: every step form, and the faults it reports with their lines.
#include <gtest/gtest.h>

#include "platform/window/display/display.h"
#include "platform/window/display/scenario.h"
#include "platform/window/gx.h"

using namespace gx;
using namespace gx::detail;

namespace {

// The headless display runs a program only where someone drives it: a scenario, or the program's
// own code when VYR_DISPLAY=headless asks for it by name.
TEST(DisplayChoice, HeadlessRunsOnlyWithAScenarioOrWhenAskedFor) {
    // The first argument is the display asked for by name and the second the scenario path. Either
    // one is enough by itself, and neither a missing name nor the name "terminal" permits a
    // headless run without a scenario.
    EXPECT_TRUE(gx::detail::MayRunHeadless("", "steps.scn"));
    EXPECT_TRUE(gx::detail::MayRunHeadless("headless", ""));
    EXPECT_TRUE(gx::detail::MayRunHeadless("headless", "steps.scn"));
    EXPECT_FALSE(gx::detail::MayRunHeadless("", ""));           // no terminal, no scenario
    EXPECT_FALSE(gx::detail::MayRunHeadless("terminal", ""));   // the terminal could not be set up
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

// The messages are compared whole, so a change of wording in the parser must be repeated here. The
// Hyper+X row starts with an empty line to show that the line is counted and not fixed at 1. The
// rows with 99999 and 70000 are proper numbers refused for their size.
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
                      Bad{"snapshot\n", "f.scn:1: snapshot takes a file name"}));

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
