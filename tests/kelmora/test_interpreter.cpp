// The installation checks and the script interpreter, row type by row type, and the shipped
// scripts on prepared drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelmora/kelmora.h"
#include "platform/kernel/files.h"
#include "platform/kernel/volumes.h"
#include "tests/kelmora/exeimage.h"
#include "tests/kelmora/support.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
using kelmtest::HasSequence;
using kelmtest::KeyFeed;
using Lines = std::vector<std::string>;

namespace {

// Runs the installation checks and the script interpreter against a simulated machine and judges
// them by result code, captured console lines and the files left behind. A test puts media and
// files on the machine, sets the run-wide globals it depends on, then passes a row table through
// Run, which feeds the keys and collects the output. Those globals (source directory, diskette
// flag, verbose flag, drive letter) are shared with the code under test, so the fixture resets
// them on both sides of each test. The later tests run the shipped scripts the same way, with row
// counts taken from the menu table.
class KelmoraMachine : public ::testing::Test {
protected:
    // The reset comes first so that nothing set by an earlier test reaches this one. Drives and
    // media are described before Open; the tests add their files afterwards.
    void SetUp() override {
        kelmtest::ResetRun();
        m.Removable('B');
        // The two debug labels differ in case as well as in number, which lets one test cover both
        // the case-blind match and the mismatch.
        m.Medium("DEBUG1", "vyr debug 1").Medium("DEBUG2", "VYR DEBUG 2").Medium("BLANK", "");
        // One sector short of a megabyte on D:, exactly one on E:.
        m.Drive('D', "DATA_D", 1048064).Drive('E', "DATA_E", 1048576);
        m.Open();
        // This global is separate from the drive that Run hands to the interpreter, so a test
        // running a script on D: still has C here.
        uc_Driveletter = 'C';
    }
    // Resetting again keeps settings such as verbose output from leaking into tests outside this
    // fixture. It happens before the machine member is destroyed, so an open log is closed while
    // its drives still exist.
    void TearDown() override { kelmtest::ResetRun(); }

    // Runs a script with `keys` on standard input; answers its result and fills `lines`.
    std::uint32_t Run(const EXECDATA* script, std::uint32_t rows, const std::string& keys, Lines& lines, char drive = 'C') {
        // The feed must outlive the interpreter call. Input ends after the given keys, so a script
        // that asks for more meets end of input instead of waiting at the terminal.
        KeyFeed feed(keys);
        kelmtest::StartCapture();
        std::uint32_t result = InterpretExecData(drive, script, rows);
        // The vector is replaced, not extended, so one `lines` can serve several runs and always
        // shows the latest.
        lines = kelmtest::Lines(kelmtest::EndCapture());
        return result;
    }
    // Takes the row count from the array itself, so a script written inside a test cannot disagree
    // with its count. Shipped scripts and deliberately shortened walks use the pointer overload.
    template <std::size_t N>
    std::uint32_t Run(const EXECDATA (&script)[N], const std::string& keys, Lines& lines, char drive = 'C') {
        return Run(script, static_cast<std::uint32_t>(N), keys, lines, drive);
    }

    TestMachine m;
};

// ---------------------------------------------------------------------------------------------
// Installation checks

TEST_F(KelmoraMachine, VolumeLabelOfTheSourceDrive) {
    // The check is given only the expected label; the drive to look at comes from this global.
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "A:");
    struct Case {
        const char* medium;
        const char* expected;
        BOOL ok;
        Lines lines;
    } cases[] = {
        {"DEBUG1", "VYR DEBUG 1", TRUE, {}},   // the label is compared without regard to case
        {"DEBUG2", "VYR DEBUG 1", FALSE, {"", "Incorrect diskette", ""}},
        {"BLANK", "VYR DEBUG 1", FALSE, {"", "Incorrect diskette", ""}},
        {"", "VYR DEBUG 1", FALSE, {"'KrnVolumeStats' error: return code 21"}},
    };
    // A wrong label gives the three-line notice, while a failing query prints only its return
    // code. Both answer FALSE.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium);
        m.Insert('A', c.medium);
        kelmtest::StartCapture();
        // EXPECT, not ASSERT: a failed ASSERT would leave the test here with the capture still
        // running.
        EXPECT_EQ(VerifyVolumeLabel(c.expected), c.ok);
        EXPECT_EQ(kelmtest::Lines(kelmtest::EndCapture()), c.lines);
    }
}

TEST_F(KelmoraMachine, BootPartitionInEitherCase) {
    EXPECT_TRUE(VerifyBootPartition('C'));
    EXPECT_TRUE(VerifyBootPartition('c'));
    EXPECT_FALSE(VerifyBootPartition('D'));
    EXPECT_FALSE(VerifyBootPartition('a'));
}

TEST_F(KelmoraMachine, FileExistsSeesNormalFilesOnly) {
    // The three files separate the attributes: one is hidden, system and read-only, one is
    // read-only with archive, and one has no special attribute.
    m.File("C:\\VYRLDR.MSG", "m", krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly)
        .File("C:\\RO.TXT", "r", krn::attr::ReadOnly | krn::attr::Archive)
        .File("C:\\VYR\\DLL\\GXWIN.SYM", "s")
        .Dir("C:\\VYR\\DEBUG");
    // Not found although it exists. After the attributes are cleared the same path is found, and
    // RO.TXT shows that read-only alone does not hide a file.
    EXPECT_FALSE(VerifyFileExists("C:\\vyrldr.msg"));
    ASSERT_EQ(krn::SetPathAttributes("C:\\VYRLDR.MSG", krn::attr::Normal), 0u);
    EXPECT_TRUE(VerifyFileExists("c:\\vyrldr.msg"));
    EXPECT_TRUE(VerifyFileExists("C:\\RO.TXT"));
    EXPECT_FALSE(VerifyFileExists("C:\\VYR\\DEBUG"));     // a directory
    EXPECT_TRUE(VerifyFileExists("C:\\VYR\\DLL\\*"));    // any normal file matches
    // The directory holds only GXWIN.SYM, so `*` matches and `*.DLL` does not: the pattern is
    // really searched for, not just the directory.
    EXPECT_FALSE(VerifyFileExists("C:\\VYR\\DLL\\*.DLL"));
    EXPECT_FALSE(VerifyFileExists("C:\\NODIR\\X"));
    EXPECT_FALSE(VerifyFileExists("Q:\\X"));
}

TEST_F(KelmoraMachine, FreeSpace) {
    EXPECT_EQ(DetermineAvailableDiskSpace('d'), 1048064u);
    // Written through the kernel: a capped drive's usage follows the machine's writers.
    ASSERT_EQ(krn::WriteWholeFile("D:\\USED", std::string(4096, 'u')), 0u);
    // 1,048,064 - 4,096 leaves 1,043,968 bytes.
    EXPECT_EQ(DetermineAvailableDiskSpace('D'), 1048064u - 4096u);
    kelmtest::StartCapture();
    // A failed query is reported and counts as no free space, which makes a later space test on
    // that drive fail instead of pass.
    EXPECT_EQ(DetermineAvailableDiskSpace('Q'), 0u);
    EXPECT_EQ(kelmtest::Lines(kelmtest::EndCapture()), (Lines{"'KrnVolumeStats' error: return code 15"}));
}

// The free count is 64 bits wide but the answer has 32, so larger values must be held at
// 4,294,967,295. Plain truncation would turn 5 GiB free into 1 GiB.
TEST_F(KelmoraMachine, FreeSpaceHeldAtTheLargest32BitCount) {
    std::uint64_t host = 0;
    ASSERT_EQ(krn::QueryFreeBytes('C', host), 0u);
    // C: has no cap here, so its figure follows the host. Below the limit the clamp cannot be told
    // from the plain value.
    if (host <= 0xFFFFFFFFull) GTEST_SKIP() << "the host has less than 4 GiB free";
    EXPECT_EQ(DetermineAvailableDiskSpace('C'), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------------------------
// Row types

TEST_F(KelmoraMachine, MessagesFinishAndRowCount) {
    const EXECDATA script[] = {
        {KELM_OUTPUT, "Drive %c: and %c:\\vyr", ""},
        {KELM_OUTPUT, "", ""},
        {KELM_OUTPUT, "100%% sure", ""},   // a message is a format
        {42, "", ""},
        {KELM_FINISH, "", ""},
        {KELM_OUTPUT, "after the end", ""},
    };
    Lines lines;
    // The unknown type 42 is reported and skipped; it does not fail the script.
    EXPECT_EQ(Run(script, "", lines, 'c'), KELM_COMPLETE);
    // ASSERT guards the indexing below; the exact count is checked last and shows that the row
    // behind the finishing row is not reached.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Drive c: and c:\\vyr");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "100% sure");
    EXPECT_EQ(lines[3], "KELM_?????? - type 42");
    EXPECT_EQ(lines.size(), 4u);

    // The row count bounds the walk even without a finishing row.
    EXPECT_EQ(Run(script, 1, "", lines), KELM_COMPLETE);
    EXPECT_EQ(lines, (Lines{"Drive C: and C:\\vyr"}));

    // A null script is refused before any row is read, even with a nonzero count.
    EXPECT_EQ(Run(nullptr, 3, "", lines), KELM_FAILED);
    EXPECT_EQ(lines, (Lines{"Internal error: Execdataptr passed as NULL"}));
}

TEST_F(KelmoraMachine, PromptAndAnyKey) {
    const EXECDATA script[] = {
        {KELM_ANYKEY, "", ""},
        {KELM_PROMPT, "Continue (C) or abort (A)?", ""},
        {KELM_OUTPUT, "went on", ""},
        {KELM_FINISH, "", ""},
    };
    // For "x19a" the any-key row takes x, then 1 and 9 are no valid answers and each brings the
    // prompt back, and a aborts: three prompts. With no keys at all, the any-key row still lets
    // the walk go on, and the prompt ends it.
    struct Case {
        const char* keys;
        std::uint32_t result;
        int prompts;
    } cases[] = {
        {"xc", KELM_COMPLETE, 1},   // the any-key takes the x
        {"xxC", KELM_COMPLETE, 2},
        {"x19a", KELM_ABORTED, 3},
        {"xA", KELM_ABORTED, 1},
        {"x", KELM_ABORTED, 1},     // input ends at the prompt: taken as A
        {"", KELM_ABORTED, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Lines lines;
        EXPECT_EQ(Run(script, c.keys, lines), c.result);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Press any key to continue");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Continue (C) or abort (A)?"), c.prompts);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "went on"), c.result == KELM_COMPLETE ? 1 : 0);
    }
}

TEST_F(KelmoraMachine, DiskettePromptUntilTheRightLabel) {
    const EXECDATA script[] = {
        {KELM_VOLUME, "Insert 'Brenvik Debug Diskette 1' in drive %c.", "VYR DEBUG 1"},
        {KELM_OUTPUT, "inserted", ""},
        {KELM_FINISH, "", ""},
    };
    fDisketteSource = TRUE;
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "A:");
    // The letter in the message is that of the source drive, A, not the C that Run passes as the
    // target.
    const std::string prompt = "Insert 'Brenvik Debug Diskette 1' in drive A.";
    const std::string typeC = "Type C to continue, or A to abort:";

    m.Insert('A', "DEBUG1");
    Lines lines;
    // An invalid key repeats only the "Type C" line; q costs one extra line and c then triggers
    // the label check.
    EXPECT_EQ(Run(script, "qc", lines), KELM_COMPLETE);
    EXPECT_EQ(lines, (Lines{prompt, typeC, typeC, "inserted"}));

    m.Insert('A', "DEBUG2");
    // A wrong label starts the whole row again, message included. Here c leads to the mismatch
    // notice and A answers the second round.
    EXPECT_EQ(Run(script, "cA", lines), KELM_ABORTED);
    EXPECT_EQ(lines, (Lines{prompt, typeC, "", "Incorrect diskette", "", prompt, typeC}));

    m.Insert('A', "");
    EXPECT_EQ(Run(script, "c", lines), KELM_ABORTED);   // input ends at the second prompt
    EXPECT_EQ(lines, (Lines{prompt, typeC, "'KrnVolumeStats' error: return code 21", prompt, typeC}));

    // A directory source has no diskettes: the row does nothing and reads no key.
    fDisketteSource = FALSE;
    // The single c must still be there for the prompt row. Had the diskette row read it, the
    // prompt would meet end of input and abort.
    const EXECDATA withPrompt[] = {script[0], {KELM_PROMPT, "next", ""}, {KELM_FINISH, "", ""}};
    EXPECT_EQ(Run(withPrompt, "c", lines), KELM_COMPLETE);
    EXPECT_EQ(lines, (Lines{"next"}));
}

TEST_F(KelmoraMachine, BootDriveFileAndSpaceTests) {
    m.File("C:\\VYRKRNL.RTL", "saved", krn::attr::Hidden).File("C:\\VYRLDR.MSG", "m");
    // In these test rows the second field is the failure message. The third is another message
    // line for the boot test, but the path to look for in the file tests.
    const EXECDATA boot[] = {{KELM_BOOTDR, "Not on the boot drive", "please"}, {KELM_FINISH, "", ""}};
    const EXECDATA exists[] = {{KELM_EXISTS, "No message file", "%c:\\vyrldr.msg"}, {KELM_FINISH, "", ""}};
    const EXECDATA absent[] = {{KELM_ABSENT, "Already there", "%c:\\vyrldr.msg"}, {KELM_FINISH, "", ""}};
    const EXECDATA absentHidden[] = {{KELM_ABSENT, "Already there", "%c:\\vyrkrnl.rtl"}, {KELM_FINISH, "", ""}};
    const EXECDATA space[] = {{KELM_DSPACE, "1.0", ""}, {KELM_FINISH, "", ""}};
    const EXECDATA smallSpace[] = {{KELM_DSPACE, "0.9", ""}, {KELM_FINISH, "", ""}};

    Lines lines;
    // The boot-drive row fails when the target is the boot drive, so the same row passes on D:.
    // Failure text is framed by blank lines.
    EXPECT_EQ(Run(boot, "", lines, 'c'), KELM_FAILED);
    EXPECT_EQ(lines, (Lines{"", "Not on the boot drive", "please", ""}));
    EXPECT_EQ(Run(boot, "", lines, 'D'), KELM_COMPLETE);

    EXPECT_EQ(Run(exists, "", lines, 'C'), KELM_COMPLETE);
    EXPECT_EQ(Run(exists, "", lines, 'D'), KELM_FAILED);
    EXPECT_EQ(lines, (Lines{"", "No message file", ""}));
    // Mirror image of the exists row: the file on C: now fails the script and its absence on D:
    // passes.
    EXPECT_EQ(Run(absent, "", lines, 'c'), KELM_FAILED);
    EXPECT_EQ(lines, (Lines{"", "Already there", ""}));
    EXPECT_EQ(Run(absent, "", lines, 'D'), KELM_COMPLETE);
    EXPECT_EQ(Run(absentHidden, "", lines, 'C'), KELM_COMPLETE);   // a hidden file is not seen

    // 1.0 MB is 1,048,576 bytes: more than the 1,048,064 free on D:, as much as E: has.
    EXPECT_EQ(Run(space, "", lines, 'D'), KELM_FAILED);
    // Both figures are right-aligned to end ten columns after the colon, so the spacing is part of
    // the expected text.
    EXPECT_EQ(lines, (Lines{"", "Insufficient disk space ...", "        Space available:   1048064 bytes",
                            "        Space required :       1.0 Mb."}));
    // 0.9 MB is about 943,718 bytes, which fits into the 1,048,064 free on D:.
    EXPECT_EQ(Run(smallSpace, "", lines, 'D'), KELM_COMPLETE);
    // Exactly as much as required is enough; only less than that fails.
    EXPECT_EQ(Run(space, "", lines, 'e'), KELM_COMPLETE);
    EXPECT_EQ(Run(space, "", lines, 'Q'), KELM_FAILED);   // the query fails: nothing free
    EXPECT_TRUE(HasSequence(lines, {"'KrnVolumeStats' error: return code 15", "", "Insufficient disk space ...",
                                    "        Space available:         0 bytes"}));
}

TEST_F(KelmoraMachine, MakeDirectoryOnlyWhenMissing) {
    // The parent row must precede the child row, since the second directory lies inside the first.
    const EXECDATA script[] = {
        {KELM_MAKDIR, "%c:\\vyr\\debug", ""},
        {KELM_MAKDIR, "%c:\\vyr\\debug\\dll", ""},
        {KELM_FINISH, "", ""},
    };
    m.Dir("C:\\VYR");
    // Verbose output echoes each command, which is how the test sees whether a directory command
    // ran at all.
    b_VerboseOutput = TRUE;
    Lines lines;
    EXPECT_EQ(Run(script, "", lines, 'c'), KELM_COMPLETE);
    EXPECT_EQ(lines, (Lines{"md c:\\vyr\\debug", "md c:\\vyr\\debug\\dll"}));
    krn::FileStatus st;
    ASSERT_EQ(krn::QueryPathInfo("C:\\VYR\\DEBUG\\DLL", st), 0u);
    EXPECT_TRUE(st.attributes & krn::attr::Directory);
    EXPECT_EQ(Run(script, "", lines, 'c'), KELM_COMPLETE);
    EXPECT_EQ(lines, Lines{});   // both exist now: no command
}

TEST_F(KelmoraMachine, CommandsByArgumentPattern) {
    m.File("C:\\VYRKRNL", "retail").File("D:\\SRC\\GXDD.SYS", "driver").Dir("C:\\VYR\\DEBUG\\DLL");
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "D:\\SRC");
    // The third field tells which arguments fill the command and must agree with its conversions:
    // "1" gives the source directory then the drive, "2" the drive twice, "3" the drive once.
    const EXECDATA script[] = {
        {KELM_SYSTEM, "copy   %c:\\vyrkrnl %c:\\vyrkrnl.rtl", "2"},
        {KELM_SYSTEM, "copy %s\\*.sys         %c:\\vyr\\debug\\dll", "1"},
        {KELM_SYSTEM, "del    %c:\\nosuch.rtl", "3"},
        {KELM_OUTPUT, "still going", ""},
        {KELM_FINISH, "", ""},
    };
    b_VerboseOutput = TRUE;
    Lines lines;
    EXPECT_EQ(Run(script, "", lines, 'c'), KELM_COMPLETE);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\vyrkrnl.rtl")), "retail");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\VYR\\DEBUG\\DLL\\GXDD.SYS")), "driver");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "copy   c:\\vyrkrnl c:\\vyrkrnl.rtl");
    EXPECT_TRUE(HasSequence(lines, {"copy D:\\SRC\\*.sys         c:\\vyr\\debug\\dll"}));
    EXPECT_TRUE(HasSequence(lines, {"del    c:\\nosuch.rtl"}));
    // The failing del is reported and the walk goes on.
    auto rc = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Return code: ", 0) == 0; });
    ASSERT_NE(rc, lines.end());
    // Only the beginning is compared; the error number in the parentheses is left open.
    EXPECT_NE(rc->find("Return code: 2 (error "), std::string::npos) << *rc;
    EXPECT_EQ(lines.back(), "still going");
}

TEST_F(KelmoraMachine, OverlongOrUnknownCommandsNeverRun) {
    m.File("C:\\A.TXT", "a");
    // The source is 3 + 110 = 113 characters. Formatted in full, the command is 5 + 113 + 6 + 1 +
    // 8 = 133, past the limit of 127.
    std::string source = "D:\\" + std::string(110, 'S');
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "%s", source.c_str());
    const EXECDATA longCommand[] = {
        {KELM_SYSTEM, "copy %s\\b.txt %c:\\a.txt", "1"},   // would be 128 characters or more
        {KELM_OUTPUT, "not reached", ""},
        {KELM_FINISH, "", ""},
    };
    // An unknown pattern leaves no way to fill the command, so the script fails instead of running
    // it.
    const EXECDATA unknownPattern[] = {
        {KELM_SYSTEM, "del %c:\\a.txt", "4"},
        {KELM_FINISH, "", ""},
    };
    Lines lines;
    EXPECT_EQ(Run(longCommand, "", lines), KELM_FAILED);
    EXPECT_EQ(lines, (Lines{"Error: Command line longer than 127 characters, step refused"}));
    EXPECT_EQ(Run(unknownPattern, "", lines), KELM_FAILED);
    EXPECT_EQ(lines, (Lines{"Internal error: argument pattern '4' not known, command not run"}));
    // The file named by the refused delete is still there, so the refusal came before execution
    // and not after it.
    EXPECT_TRUE(TestMachine::Exists(m.Host("C:\\A.TXT")));

    const EXECDATA longMessage[] = {{KELM_OUTPUT, "%c", ""}, {KELM_FINISH, "", ""}};
    std::string text(130, 'm');
    const EXECDATA tooLong[] = {{KELM_OUTPUT, text.c_str(), ""}, {KELM_FINISH, "", ""}};
    // This message formats to a single character and passes; the one of 130 characters is refused
    // and fails the script.
    EXPECT_EQ(Run(longMessage, "", lines), KELM_COMPLETE);
    EXPECT_EQ(Run(tooLong, "", lines), KELM_FAILED);
    EXPECT_EQ(lines, (Lines{"Error: Message longer than 127 characters, step refused"}));
}

TEST_F(KelmoraMachine, LevelCheckRowOnlyWithDiskettes) {
    // The two descriptions differ in level, 2.45 against 2.40, and that difference is what the row
    // must find.
    kelmtest::ExeLayout retail;
    retail.description = "@#Brenvik:2.45#@VYR Kernel";
    kelmtest::ExeLayout debug;
    debug.description = "@#Brenvik:2.40#@VYR Debug Kernel";
    // The prefix DEBUG2: places the second file on that medium, so it is reachable as A: only once
    // the medium is inserted.
    m.File("C:\\VYRKRNL", kelmtest::MakeExe(retail)).File("DEBUG2:\\VYRKRNLD", kelmtest::MakeExe(debug));
    m.Insert('A', "DEBUG2");
    const EXECDATA script[] = {{KELM_VERCHK, "", ""}, {KELM_OUTPUT, "matched", ""}, {KELM_FINISH, "", ""}};
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "A:");
    Lines lines;
    // A level mismatch counts as an abort, not as a failure, and the row after it does not run.
    EXPECT_EQ(Run(script, "", lines), KELM_ABORTED);
    EXPECT_EQ(lines, (Lines{"Retail and debug kernel are not at the same levels."}));
    // The kernels still differ, but with a directory source the row does nothing and the walk
    // completes.
    fDisketteSource = FALSE;
    EXPECT_EQ(Run(script, "", lines), KELM_COMPLETE);
    EXPECT_EQ(lines, (Lines{"matched"}));
}

// ---------------------------------------------------------------------------------------------
// The shipped scripts

TEST_F(KelmoraMachine, UtilityScriptRefusesANonBootablePartition) {
    Lines lines;
    // The script and the menu index must belong together: the count bounds the walk, so another
    // entry's count could cut it short or run past the table.
    EXPECT_EQ(Run(execdata_Utility, MasterMenu[0].ulNEntries, "", lines, 'D'), KELM_FAILED);
    EXPECT_TRUE(HasSequence(lines, {"", "This is not a bootable VYR partition", ""}));
    // The refusal's closing blank line comes last, so no later row printed anything.
    EXPECT_EQ(lines.back(), "");
    // The attribute command ran first and failed.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Return code: ", 0) == 0; }));
}

TEST_F(KelmoraMachine, UtilityScriptAbortedAtTheDiskettePrompt) {
    m.File("C:\\VYRLDR.MSG", "m", krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly);
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "A:");
    Lines lines;
    EXPECT_EQ(Run(execdata_Utility, MasterMenu[0].ulNEntries, "a", lines, 'c'), KELM_ABORTED);
    EXPECT_TRUE(HasSequence(lines, {"Insert 'Brenvik Debug Diskette 1' in drive A.", "Type C to continue, or A to abort:"}));
    std::uint32_t attributes = 0;
    // Aborting does not undo earlier rows: the attributes cleared before the diskette prompt stay
    // cleared.
    ASSERT_EQ(krn::QueryPathAttributes("C:\\VYRLDR.MSG", attributes), 0u);
    EXPECT_EQ(attributes & (krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly), 0u);
}

TEST_F(KelmoraMachine, KernelScriptRefusesWhenARetailCopyIsSaved) {
    m.File("C:\\VYRKRNL.RTL", "saved");
    Lines lines;
    EXPECT_EQ(Run(execdata_Kernel, MasterMenu[1].ulNEntries, "", lines, 'C'), KELM_FAILED);
    // The whole output is compared, so the saved copy must stop the script right after its
    // heading, before any prompt or command.
    EXPECT_EQ(lines, (Lines{"", "2. Installing the Debug Kernel", "   ---------------------------", "", "",
                            "Debug kernel may already be installed", ""}));
}

TEST_F(KelmoraMachine, RestoreKernelScript) {
    // One saved file is read-only and the other is not, so the restore has to work for both.
    m.File("C:\\VYRKRNL", "debug kernel").File("C:\\VYRKRNL.RTL", "retail kernel", krn::attr::ReadOnly);
    m.File("C:\\VYRLDR", "debug loader").File("C:\\VYRLDR.RTL", "retail loader");
    Lines lines;
    EXPECT_EQ(Run(execdata_RevertK, MasterMenu[3].ulNEntries, "", lines, 'c'), KELM_COMPLETE);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\VYRKRNL")), "retail kernel");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\VYRLDR")), "retail loader");
    EXPECT_FALSE(TestMachine::Exists(m.Host("C:\\VYRKRNL.RTL")));
    EXPECT_FALSE(TestMachine::Exists(m.Host("C:\\VYRLDR.RTL")));
    EXPECT_EQ(lines.back(), "Retail Kernel Restoration Complete !");

    // The first run used up the saved copies, so a second run finds nothing to restore and
    // refuses.
    EXPECT_EQ(Run(execdata_RevertK, MasterMenu[3].ulNEntries, "", lines, 'c'), KELM_FAILED);
    EXPECT_TRUE(HasSequence(lines, {"", "Retail version is already active (or not available)", ""}));
}

TEST_F(KelmoraMachine, RestoreGxScriptPrintsTheChanges) {
    Lines lines;
    EXPECT_EQ(Run(execdata_RevertP, MasterMenu[4].ulNEntries, "", lines, 'c'), KELM_FAILED);
    EXPECT_TRUE(HasSequence(lines, {"", "Debug  version of GX is not currently active", ""}));
    // The presence of this file is what makes the script treat the debug version as active;
    // nothing else changes between the two runs.
    m.File("C:\\VYR\\DEBUG\\DLL\\GXWIN.DLL", "debug gx");
    EXPECT_EQ(Run(execdata_RevertP, MasterMenu[4].ulNEntries, "k", lines, 'c'), KELM_COMPLETE);
    // The instructions are only printed for the user to follow, with the drive letter in the case
    // it was passed.
    EXPECT_TRUE(HasSequence(lines, {"(a) Remember to direct the GXDD.SYS line back to the", "    c:\\vyr directory !",
                                    "           i.e. 'device=c:\\VYR\\gxdd.sys /Cn'"}));
    EXPECT_TRUE(HasSequence(lines, {"(b) Remove c:\\vyr\\debug\\dll;' from the beginning", "    of the LIBPATH statement.", "",
                                    "Press any key to continue"}));
}

}  // namespace
