// The program frame: command line, start-up, menu loop, statuses and the summary, run in this
// process on a throw-away machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kelmora/kelmora.h"
#include "tests/kelmora/exeimage.h"
#include "tests/kelmora/support.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
using kelmtest::HasSequence;
using Lines = std::vector<std::string>;

namespace {

// Builds an executable image whose description carries the signature of level 2.45. A directory
// source is searched by that level with the dot turned into an underscore, which is why Prepare
// puts the debug kernel under 2_45.
std::string RetailKernel() {
    kelmtest::ExeLayout s;
    s.description = "@#Brenvik:2.45#@VYR Kernel";
    return kelmtest::MakeExe(s);
}

// Counts the characters of UTF-8 text.
std::size_t Characters(const std::string& s) {
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx, so masking with 0xC0 leaves 0x80 for
    // them and they are skipped. The frame character ║ takes three bytes but has one leading byte,
    // so it counts as 1.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Runs the whole program in this process. The program keeps its state in globals, such as the
// statuses in MasterMenu, so ResetRun is called on both sides of each test. A test calls Prepare,
// inserts a medium if it wants one, calls Run and then looks at output, lines and the log.
class KelmoraRun : public ::testing::Test {
protected:
    void SetUp() override {
        kelmtest::ResetRun();
        // Both media are declared before Prepare opens the machine, because media belong to the
        // machine description written at that point. Declaring a medium does not put it in a
        // drive; a test does that with Insert.
        m.Removable('B').Medium("DEBUG1", "VYR DEBUG 1").Medium("DEBUG2", "VYR DEBUG 2");
    }
    void TearDown() override { kelmtest::ResetRun(); }

    // A bootable install drive C: with the retail kernel, and a directory source D:\DEBUG.
    void Prepare(const char* codepage = "utf-8") {
        m.CodePage(codepage);
        m.Open();
        // The three attributes are set on purpose: the start-up has to clear them, and ExitAtOnce
        // checks that on VYRLDR.MSG.
        m.File("C:\\VYRKRNL", RetailKernel(), krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly);
        m.File("C:\\VYRLDR", "retail loader", krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly);
        m.File("C:\\VYRLDR.MSG", "messages", krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly);
        m.File("D:\\DEBUG\\2_45\\VYRKRNLD", RetailKernel());
        // KELMORA.DOC is what the start-up looks for in drives A: and B: to find the diskettes.
        // With neither medium inserted the run warns and falls back to A:.
        m.File("DEBUG1:\\KELMORA.DOC", "notes");
        m.File("DEBUG2:\\KELMORA.DOC", "notes");
    }

    // Calls the program's entry point with the given arguments and keys, and returns its result.
    // The observed results are 0 for success, 1 when nothing was completed, 2 for errors or a
    // refused command line and 3 when the start-up level check fails.
    std::uint32_t Run(std::vector<std::string> args, const std::string& keys) {
        args.insert(args.begin(), "kelmora");
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so the program name has to be inserted
        // before this loop; a later insertion could move the strings and leave argv dangling. The
        // closing null pointer is not part of the count passed as argc.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        char* envp[] = {nullptr};
        // The feed has to exist before the program starts reading and stay in scope until it
        // returns. A test may give fewer keys than the program asks for, since the end of input at
        // the menu counts as E.
        kelmtest::KeyFeed feed(keys);
        kelmtest::StartCapture();
        std::uint32_t result = InstallDebugVersion(static_cast<int>(args.size()), argv.data(), envp);
        output = kelmtest::EndCapture();
        // The split lines come without the '[KELMORA]  ' prefix that the raw output carries. Tests
        // compare whole messages with lines, and use output where the prefix or the exact bytes
        // matter.
        lines = kelmtest::Lines(output);
        return result;
    }
    // Counts lines equal to the whole text, so a line that merely contains it does not count.
    std::size_t Count(const std::string& line) const { return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line)); }
    std::string Log() const { return TestMachine::Slurp(m.Host("C:\\kelmora.log")); }

    TestMachine m;
    // Holds the raw console bytes of the latest Run; the next Run replaces it together with lines,
    // so a test that compares two runs has to keep its own copy.
    std::string output;
    Lines lines;
};

// Compared with the raw output byte for byte, prefix included, so a change to the spacing of the
// usage text has to be made here too.
const char* const kUsage =
    "[KELMORA]   {kelmora}        D E B U G   I N S T A L L       {v 2.000}\n"
    "[KELMORA]\n"
    "[KELMORA]  Error:  Drive letter not supplied ...\n"
    "[KELMORA]\n"
    "[KELMORA]       Usage:      kelmora    x\n"
    "[KELMORA]\n"
    "[KELMORA}  (where  x is the install drive letter)\n";

TEST_F(KelmoraRun, UsageWithoutADriveLetter) {
    Prepare();
    EXPECT_EQ(Run({}, ""), 2u);
    EXPECT_EQ(output, kUsage);
    // None of these gives a drive letter: a digit, an option letter that is not known, and a
    // source path introduced by a slash instead of a dash. They also add nothing to the usage
    // text.
    EXPECT_EQ(Run({"1", "-x", "/Sd:\\debug"}, ""), 2u);
    EXPECT_EQ(output, kUsage);
    // The first letter after the dash decides, and the rest of the word is ignored: '-vERBOSE'
    // works as '-v'.
    EXPECT_EQ(Run({"-vERBOSE"}, ""), 2u);
    EXPECT_EQ(output, std::string(kUsage) + "[KELMORA]  Verbose output mode selected\n");
    // The log goes to the install drive, so without a drive letter there is no place for it, and
    // three runs leave none behind.
    EXPECT_FALSE(TestMachine::Exists(m.Host("C:\\kelmora.log")));
}

TEST_F(KelmoraRun, ExitAtOnce) {
    Prepare();
    m.Insert('A', "DEBUG1");
    // The first argument that is a letter becomes the drive: '1' is passed over, C is taken and
    // the later D has no effect, as the menu row and the place of the log show. Leaving with no
    // option completed gives 1.
    EXPECT_EQ(Run({"1", "C", "D"}, "E"), 1u);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "VYR Brenvik Debug Kernel Installation Utility");
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // What follows the version number is left open.
    EXPECT_EQ(lines[1].rfind("   kelmora : Version 2.000 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("   dbugutil: Version 2.000 ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "   {kelmora}        D E B U G   I N S T A L L       {v 2.000}");
    EXPECT_TRUE(HasSequence(lines, {"", "Installation aborted by user.", "", "*** Remember to make any necessary 'config.sys' changes ***"}));
    EXPECT_EQ(Count("Please input your selection:"), 1u);
    EXPECT_NE(output.find("│   C:  │"), std::string::npos);
    // Every line went to the log too, in the same form.
    EXPECT_EQ(Log(), output);
    // The start-up reset made the system files visible to the scripts' tests.
    std::uint32_t attributes = 0;
    ASSERT_EQ(krn::QueryPathAttributes("C:\\VYRLDR.MSG", attributes), 0u);
    EXPECT_EQ(attributes & (krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly), 0u);
}

TEST_F(KelmoraRun, InvalidKeysAndLowerCaseDrive) {
    Prepare();
    m.Insert('A', "DEBUG1");
    // The drive argument may carry a colon and a backslash, and its case is kept for display. Each
    // of the four keys is refused with its own message, the newline included, which gives the
    // count of 4 below.
    EXPECT_EQ(Run({"c:\\"}, "06x\n"), 1u);   // input ends after the keys: taken as E
    EXPECT_EQ(Count("Invalid option, please make another selection:"), 4u);
    EXPECT_TRUE(HasSequence(lines, {"Invalid option, please make another selection:", "", "Invalid option, please make another selection:"}));
    EXPECT_EQ(Count("Please input your selection:"), 1u);   // not redrawn after an invalid key
    EXPECT_NE(output.find("  ║    1   │ Install utilities / symbols   │   c:  │           ║"), std::string::npos);
    EXPECT_TRUE(TestMachine::Exists(m.Host("C:\\kelmora.log")));
}

TEST_F(KelmoraRun, MenuFrame) {
    Prepare();
    m.Insert('A', "DEBUG1");
    EXPECT_EQ(Run({"C"}, "E"), 1u);
    const Lines frame = {
        "",
        "  ╔════════╤═══════════════════════════════╤═══════╤═══════════╗",
        "  ║ Option │           Description         │ Drive │  Status   ║",
        "  ╠════════╪═══════════════════════════════╪═══════╪═══════════╣",
        "  ║    1   │ Install utilities / symbols   │   C:  │           ║",
        "  ║    2   │ Install debug  kernel         │   C:  │           ║",
        "  ║    3   │ Install debug  GX             │   C:  │           ║",
        "  ╟────────┼───────────────────────────────┼───────┼───────────╢",
        "  ║    4   │ Restore retail kernel         │   C:  │           ║",
        "  ║    5   │ Restore retail GX             │   C:  │           ║",
        "  ╟────────┼───────────────────────────────┴───────┴───────────╢",
        "  ║    E   │  Exit                                             ║",
        "  ╚════════╧═══════════════════════════════════════════════════╝",
        "",
        "Please input your selection:",
    };
    EXPECT_TRUE(HasSequence(lines, frame));
    // Leaves out the blank line at the top and the blank line and prompt at the end: with 15
    // entries, i runs from 1 to 12, the twelve lines of the box. Width is measured in characters,
    // because the frame characters take three bytes each.
    for (std::size_t i = 1; i + 2 < frame.size(); ++i) EXPECT_EQ(Characters(frame[i]), 64u) << frame[i];
}

TEST_F(KelmoraRun, MenuRowsStatusWordsAndBothDividers) {
    Prepare();
    // The shipped table has only the solid divider; the dash divider is drawn for an entry
    // that asks for it. A status outside the table of words shows blank.
    struct Saved {
        // Takes the shipped value when saved is constructed, so the object has to exist before the
        // divider is changed. Its destructor puts the value back however the test body is left,
        // which keeps later menu tests in this process on the shipped table.
        std::uint32_t divider = MasterMenu[0].ulDividerFollows;
        ~Saved() { MasterMenu[0].ulDividerFollows = divider; }
    } saved;
    // A value of 1 asks for the dash divider after this row. It crosses the description column
    // alone and leaves the Drive and Status columns open, unlike the solid divider that follows
    // row 3.
    MasterMenu[0].ulDividerFollows = 1;
    const std::uint32_t statuses[] = {KELM_COMPLETE, KELM_FAILED, KELM_ABORTED, KELM_NONE, 7};
    // Needs one status per menu entry: an entry added to MasterMenu needs another value in the
    // array above, or this loop reads past its end.
    for (std::uint32_t i = 0; i < ul_NMenuEntries; ++i) MasterMenu[i].ulStatus = statuses[i];
    kelmtest::StartCapture();
    // Draws the menu directly, with no run around it. The letter passed in is shown as given, so
    // 'd' appears in lower case.
    DisplayMenu('d');
    lines = kelmtest::Lines(kelmtest::EndCapture());
    const Lines rows = {
        "  ║    1   │ Install utilities / symbols   │   d:  │ Complete  ║",
        "  ║        ├───────────────────────────────┤       │           ║",
        "  ║    2   │ Install debug  kernel         │   d:  │ Failed    ║",
        "  ║    3   │ Install debug  GX             │   d:  │ Aborted   ║",
        "  ╟────────┼───────────────────────────────┼───────┼───────────╢",
        "  ║    4   │ Restore retail kernel         │   d:  │           ║",
        "  ║    5   │ Restore retail GX             │   d:  │           ║",
        "  ╟────────┼───────────────────────────────┴───────┴───────────╢",
    };
    EXPECT_TRUE(HasSequence(lines, rows));
    for (const auto& row : rows) EXPECT_EQ(Characters(row), 64u) << row;
    EXPECT_EQ(lines.back(), "Please input your selection:");
}

TEST_F(KelmoraRun, MenuFrameInCodePage437) {
    Prepare("437");
    m.Insert('A', "DEBUG1");
    EXPECT_EQ(Run({"C"}, "E"), 1u);
    // In this code page each frame character is a single byte: C9 and BB are the corners, CD the
    // double line, D1 the joint. The line has 2 + 1 + 8 + 1 + 31 + 1 + 7 + 1 + 11 + 1 = 64 bytes,
    // the same width as the UTF-8 menu has in characters.
    const std::string top = "  \xC9" + std::string(8, '\xCD') + "\xD1" + std::string(31, '\xCD') + "\xD1" +
                            std::string(7, '\xCD') + "\xD1" + std::string(11, '\xCD') + "\xBB";
    EXPECT_TRUE(HasSequence(lines, {top}));
    EXPECT_TRUE(HasSequence(lines, {"  \xBA    1   \xB3 Install utilities / symbols   \xB3   C:  \xB3           \xBA"}));
    // The double-line characters of the frame begin with these two bytes in UTF-8, so finding them
    // would mean that a line went out unconverted.
    EXPECT_EQ(output.find("\xE2\x95"), std::string::npos);   // no UTF-8 frame characters
    EXPECT_EQ(Log(), output);
}

TEST_F(KelmoraRun, OppositeStatusIsBlankedAndTheRunSucceeds) {
    Prepare();
    // The saved retail files are what option 4 copies back; without them the restore could not
    // complete and its status would not be there to blank.
    m.File("C:\\VYRKRNL.RTL", RetailKernel()).File("C:\\VYRLDR.RTL", "retail loader");
    // Restore the retail kernel, then install the debug kernel (any key after its notes).
    EXPECT_EQ(Run({"C", "-sD:\\DEBUG"}, "42 E"), 0u);
    // The menu is drawn again after each option, so the output holds several. Cutting at the last
    // first row matters: the menu drawn before any option ran also shows a blank status for option
    // 4 and would satisfy the check by itself.
    std::size_t last = output.rfind("  ║    1   │");
    ASSERT_NE(last, std::string::npos);
    std::string finalMenu = output.substr(last);
    EXPECT_NE(finalMenu.find("│ Install debug  kernel         │   C:  │ Complete  ║"), std::string::npos);
    EXPECT_NE(finalMenu.find("│ Restore retail kernel         │   C:  │           ║"), std::string::npos);
    EXPECT_TRUE(HasSequence(lines, {"", "Installation successful !", "", "*** Remember to make any necessary 'config.sys' changes ***"}));
    // The debug kernel came from the level subdirectory; the retail one was saved.
    EXPECT_TRUE(TestMachine::Exists(m.Host("C:\\vyrkrnl.rtl")));
    // The test itself put a VYRKRNL.RTL on C:, so it is this message that shows the run saving the
    // retail kernel.
    EXPECT_TRUE(HasSequence(lines, {"Retail kernel has been saved as 'C:\\vyrkrnl.rtl'"}));
}

TEST_F(KelmoraRun, FailedOptionWinsOverCompleted) {
    Prepare();
    m.File("C:\\VYRKRNL.RTL", RetailKernel()).File("C:\\VYRLDR.RTL", "retail loader");
    // The failure comes first and the completed option last, so the result of 2 shows that a later
    // success does not hide an earlier failure.
    EXPECT_EQ(Run({"-v", "C", "-sD:\\DEBUG"}, "54E"), 2u);   // 5 fails (no debug GX), 4 completes
    EXPECT_TRUE(HasSequence(lines, {"", "Installation errors occurred.", "Please check the log file 'C:\\kelmora.log'.", ""}));
    EXPECT_TRUE(HasSequence(lines, {"Verbose output mode selected"}));
    EXPECT_TRUE(HasSequence(lines, {"Matching Version: C:\\VYRKRNL"}));
    EXPECT_TRUE(HasSequence(lines, {"copy   C:\\vyrkrnl.rtl C:\\vyrkrnl"}));   // verbose: commands shown
}

TEST_F(KelmoraRun, AbortedWithNothingCompleted) {
    Prepare();
    m.Insert('B', "DEBUG2");   // the diskettes are found in drive B:
    // Key 2 picks the debug kernel, x is refused and makes the question appear a second time, and
    // a aborts in lower case. The input then ends, which leaves the menu. An aborted option counts
    // as nothing completed, so the result is 1.
    EXPECT_EQ(Run({"C"}, "2xa"), 1u);
    EXPECT_TRUE(HasSequence(lines, {"Insert 'Brenvik Debug Diskette 2' in drive B.", "Type C to continue, or A to abort:",
                                    "Type C to continue, or A to abort:"}));
    EXPECT_NE(output.find("│ Install debug  kernel         │   C:  │ Aborted   ║"), std::string::npos);
    EXPECT_TRUE(HasSequence(lines, {"Installation aborted by user."}));
}

TEST_F(KelmoraRun, NoDisketteFoundAtStartUp) {
    Prepare();
    // With no -s option and no medium inserted, the source falls back to drive A:, and the request
    // for diskette 2 below names that drive.
    EXPECT_EQ(Run({"C"}, "2a"), 1u);
    EXPECT_TRUE(HasSequence(lines, {"", "Warning: KELMORA.DOC was found in neither drive A: nor B:.",
                                    "         Insert the debug diskettes in drive A: when asked for them."}));
    EXPECT_TRUE(HasSequence(lines, {"Insert 'Brenvik Debug Diskette 2' in drive A."}));
}

TEST_F(KelmoraRun, StartUpLevelCheckFails) {
    Prepare();
    // D:\OTHER has no 2_45 subdirectory, so the run ends with 3 before the menu is drawn and the E
    // is not needed. The log is already open by then and holds the message.
    EXPECT_EQ(Run({"C", "-sD:\\OTHER"}, "E"), 3u);
    EXPECT_TRUE(HasSequence(lines, {"No debug files to match the version of C:\\VYRKRNL"}));
    EXPECT_EQ(Count("Please input your selection:"), 0u);
    EXPECT_EQ(Log(), output);
}

TEST_F(KelmoraRun, UnsafeOrOverlongSourcePathIsRefused) {
    Prepare();
    // Asked of the program instead of written as a number, so the cases below follow the limit if
    // the buffers behind it change.
    const std::string limit = std::to_string(MaxSourcePathLength());
    struct Case {
        std::string option;
        std::string message;
    } cases[] = {
        {"-sD:\\DEBUG&del", "Error: The source path 'D:\\DEBUG&del\\' contains a blank or one of the characters"},
        {"-sD:\\A>B", "Error: The source path 'D:\\A>B\\' contains a blank or one of the characters"},
        {"-sD:\\MY DEBUG", "Error: The source path 'D:\\MY DEBUG\\' contains a blank or one of the characters"},
        {"-sD:\\%PATH%", "Error: The source path 'D:\\%PATH%\\' contains a blank or one of the characters"},
        {"-sD:\\" + std::string(MaxSourcePathLength(), 'L'), "Error: The source path given with -s is too long (at most " + limit + " characters)."},
        {"-sD:\\" + std::string(400, 'L'), "Error: The source path given with -s is too long (at most " + limit + " characters)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(Run({"C", c.option}, "E"), 2u);
        EXPECT_TRUE(HasSequence(lines, {c.message}));
        EXPECT_EQ(Count("Please input your selection:"), 0u);
    }
    // The longest path that fits is taken.
    EXPECT_EQ(Run({"C", "-sD:\\" + std::string(MaxSourcePathLength() - 4, 'L')}, "E"), 3u);
    EXPECT_TRUE(HasSequence(lines, {"No debug files to match the version of C:\\VYRKRNL"}));
}

TEST_F(KelmoraRun, SecondRunReplacesTheLog) {
    Prepare();
    EXPECT_EQ(Run({"C"}, "E"), 1u);
    std::string first = Log();
    // The keys 0 and 6 are invalid and add messages, so the two logs are bound to differ. The
    // second log equal to the second output means that nothing of the first run is left in it.
    EXPECT_EQ(Run({"C"}, "06E"), 1u);
    std::string second = Log();
    EXPECT_EQ(second, output);
    EXPECT_NE(second, first);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "VYR Brenvik Debug Kernel Installation Utility"), 1);
}

TEST_F(KelmoraRun, LogThatCannotBeCreated) {
    Prepare();
    m.File("C:\\KELMORA.LOG", "old", krn::attr::ReadOnly);
    // The read-only file makes the creation fail, which is reported ahead of the banner. The run
    // then goes on without a log and gives its usual result, and the old file keeps its contents.
    EXPECT_EQ(Run({"C"}, "E"), 1u);
    EXPECT_EQ(output.rfind("[KELMORA]  **** Log file 'C:\\kelmora.log' creation error 0005 ****\n", 0), 0u) << output;
    EXPECT_TRUE(HasSequence(lines, {"Installation aborted by user."}));
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\KELMORA.LOG")), "old");
}

// A full install volume: the log is created empty but takes no line. Full from the start, the
// creation message comes first; filling up during the run, the same message comes at the first
// line that does not fit, once. Either way every line still reaches the console.
TEST_F(KelmoraRun, LogOnAFullVolume) {
    struct Case {
        const char* what;
        std::uint64_t room;   // bytes free on C: when the run starts
    } cases[] = {{"full from the start", 0}, {"full after a few lines", 300}};
    const std::string message = "[KELMORA]  **** Log file 'C:\\kelmora.log' creation error 0112 ****\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        // The volume is sized from what its files already take, so that exactly c.room bytes are
        // left. The empty log from the first pass adds 0 to the sum of the second.
        std::uint64_t used = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m.Host("C:\\")))
            if (e.is_regular_file()) used += e.file_size();
        m.Drive('C', "VYR_BOOT", used + c.room);
        // Opened again so that the new size of C: is in force for the run.
        m.Open();
        EXPECT_EQ(Run({"C"}, "E"), 1u);
        // The run goes on writing lines after the failure, so a count of 1 shows that the log is
        // given up at the first error instead of being tried again for each line.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "**** Log file 'C:\\kelmora.log' creation error 0112 ****"), 1) << output;
        const std::size_t at = output.find(message);
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_TRUE(HasSequence(lines, {"Installation aborted by user."}));
        // The message follows the first line the log could not take; the log holds exactly the
        // lines before that one.
        if (c.room == 0) {
            EXPECT_EQ(at, 0u) << output;
            EXPECT_EQ(Log(), "");
        } else {
            // Position 0 would make at - 2 below wrap around, so the test stops here in that case.
            ASSERT_GT(at, 0u);
            // The newline at at - 1 ends the line that did not fit, so the search starts one
            // before it and finds the end of the line before that. For "a\nbb\n" followed by the
            // message, at is 5, the search from 3 finds 1, and before becomes "a\n".
            const std::string before = output.substr(0, output.rfind('\n', at - 2) + 1);
            EXPECT_FALSE(before.empty());
            EXPECT_EQ(Log(), before);
        }
    }
}

// A source path comes from the command line and names host directories: its control
// characters reach neither the console nor the log as they are.
TEST_F(KelmoraRun, HostTextInALineIsShownWithItsControlCharactersVisible) {
    Prepare();
    // The path holds an escape and a bell character, which a terminal would act on. The refusal
    // quotes the path, so both have to come out as their hexadecimal codes in angle brackets.
    EXPECT_EQ(Run({"C", "-sD:\\\x1b]0;owned\x07"}, "E"), 2u);   // refused: no safe path
    for (const std::string& text : {output, Log()}) {
        EXPECT_NE(text.find("D:\\<1B>]0;owned<07>"), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    }
}

// One failed option (2) gives 2 whatever the others hold; otherwise one completed option (1) gives
// 0; otherwise the result is 1. An aborted option (3) has no weight: {1, 3, 0, 0, 1} still gives
// 0.
TEST(KelmoraSummary, ResultFromStatuses) {
    struct Case {
        std::vector<std::uint32_t> statuses;
        std::uint32_t result;
    } cases[] = {
        {{0, 0, 0, 0, 0}, 1},
        {{3, 0, 0, 0, 0}, 1},
        {{1, 0, 0, 0, 0}, 0},
        {{1, 3, 0, 0, 1}, 0},
        {{1, 0, 0, 0, 2}, 2},
        {{2, 0, 0, 0, 1}, 2},
        {{0, 3, 2, 3, 0}, 2},
    };
    for (const auto& c : cases) {
        for (std::uint32_t i = 0; i < ul_NMenuEntries; ++i) MasterMenu[i].ulStatus = c.statuses[i];
        EXPECT_EQ(SummaryResult(), c.result);
    }
    // This test has no fixture, so it clears the statuses it left in MasterMenu itself.
    kelmtest::ResetRun();
}

}  // namespace
