// The built-in commands on a throw-away machine, run in this process as a program runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/msgfile/msgfile.h"
#include "platform/shell/shell.h"
#include "tests/shell/capture.h"
#include "tests/support/testmachine.h"

namespace {

using shelltest::FeedStdin;
using shelltest::Sh;
namespace attr = krn::attr;

// Used both to set all three attributes on the system files and to mask them out of a result.
constexpr std::uint32_t kSHR = attr::System | attr::Hidden | attr::ReadOnly;

// gtest makes a new fixture for each test, so files deleted or drives replaced in one test do not
// show in another.
class Shell : public ::testing::Test {
protected:
    // The diskette is defined and inserted before files are put on it, and Open comes last, when
    // the machine is complete. Tests that add or replace a drive later call Open again. The hidden
    // and system files are there so that each command's rule about them can be checked.
    void SetUp() override {
        m.Medium("DEBUG1", "VYR DEBUG 1")
            .Insert('A', "DEBUG1")
            .File("DEBUG1:\\KELMORA.DOC", "notes")
            .File("DEBUG1:\\GXDD.SYS", "display driver")
            .File("DEBUG1:\\KDCOM.SYS", "com driver")
            .File("C:\\VYRKRNL", "retail kernel", kSHR)
            .File("C:\\VYRLDR", "loader", kSHR)
            .File("C:\\VYRLDR.MSG", "loader messages", kSHR)
            .File("C:\\CONFIG.SYS", "LIBPATH=C:\\VYR\r\n")
            .Dir("C:\\VYR")
            .File("C:\\WORK\\A.TXT", "alpha")
            .File("C:\\WORK\\B.TXT", "bravo")
            .File("C:\\WORK\\C.DOC", "charlie")
            .File("C:\\WORK\\SECRET.TXT", "hidden", attr::Hidden)
            .Open();
    }
    // For files that must exist: a failed query marks the test failed, naming the path. Use Exists
    // where absence is a valid outcome.
    std::uint32_t Attributes(std::string_view path) {
        std::uint32_t a = 0;
        EXPECT_EQ(krn::QueryPathAttributes(path, a), krn::err::Ok) << path;
        return a;
    }
    // Any error counts as absent, a drive that is not ready as well as a missing file.
    bool Exists(std::string_view path) {
        std::uint32_t a = 0;
        return krn::QueryPathAttributes(path, a) == krn::err::Ok;
    }
    // A file that cannot be read fails the test, so expecting "" also proves that the file is
    // there.
    std::string Content(std::string_view path) {
        std::string data;
        EXPECT_EQ(krn::ReadWholeFile(path, data), krn::err::Ok) << path;
        return data;
    }
    brv::test::TestMachine m;
};

// --- attrib ------------------------------------------------------------------------------

TEST_F(Shell, AttribShowsAndClearsTheAttributesOfHiddenSystemFiles) {
    // The pattern has to match the name without an extension as well as VYRLDR.MSG, and must leave
    // VYRKRNL out. The line ends in the searched texts keep VYRLDR from being found inside
    // VYRLDR.MSG.
    auto shown = Sh("attrib c:\\vyrldr*");
    EXPECT_EQ(shown.result, 0);
    EXPECT_NE(shown.out.find("SHR  C:\\VYRLDR\r\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("SHR  C:\\VYRLDR.MSG\r\n"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("VYRKRNL"), std::string::npos);

    // The debug installer's forms: flags after the name, several flags, redirection glued on.
    EXPECT_EQ(Sh("attrib c:\\vyrldr.msg  -h -s -a -r").result, 0);
    EXPECT_EQ(Attributes("C:\\VYRLDR.MSG"), 0u);
    EXPECT_EQ(Attributes("C:\\VYRLDR") & kSHR, kSHR);   // only the file named

    // Archive is set on top so that clearing the other three can be seen to leave exactly that
    // one.
    krn::SetPathAttributes("C:\\VYRKRNL", kSHR | attr::Archive);
    auto reset = Sh("attrib c:\\vyrkrnl* -h -s -r>nul");
    EXPECT_EQ(reset.result, 0);
    EXPECT_EQ(reset.out, "");
    EXPECT_EQ(Attributes("C:\\VYRKRNL"), attr::Archive);   // archive left alone
}

TEST_F(Shell, AttribWildcardsChangeOnlyTheFilesTheyMatch) {
    // The pattern names no drive, so it is taken on the current one, C:.
    ASSERT_EQ(Sh("attrib +r \\work\\*.txt").result, 0);
    EXPECT_TRUE(Attributes("C:\\WORK\\A.TXT") & attr::ReadOnly);
    EXPECT_TRUE(Attributes("C:\\WORK\\B.TXT") & attr::ReadOnly);
    EXPECT_TRUE(Attributes("C:\\WORK\\SECRET.TXT") & attr::ReadOnly);   // hidden files too
    EXPECT_FALSE(Attributes("C:\\WORK\\C.DOC") & attr::ReadOnly);

    // Combined flags, and a plain listing of the current directory.
    ASSERT_EQ(Sh("cd \\work").result, 0);
    // Two flags in one word, without a blank between them.
    ASSERT_EQ(Sh("attrib c.doc +h+s").result, 0);
    EXPECT_EQ(Attributes("C:\\WORK\\C.DOC") & (attr::Hidden | attr::System), attr::Hidden | attr::System);
    // Without arguments attrib lists the current directory, hidden files included, where dir would
    // leave them out.
    auto all = Sh("attrib");
    EXPECT_NE(all.out.find("C:\\WORK\\C.DOC"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("C:\\WORK\\SECRET.TXT"), std::string::npos) << all.out;
}

TEST_F(Shell, AttribRefusesWhatItCannotDo) {
    // Each case gives the line, its result and a piece of the output. The result is a system error
    // code, such as 2 for no file and 3 for no path, while the message may carry a number of the
    // shell's own, such as SYS1009.
    struct {
        const char* line;
        int result;
        const char* text;
    } cases[] = {
        {"attrib +x c:\\work\\a.txt", 87, "SYS1013: The parameter +x is not valid."},
        {"attrib +r -r c:\\work\\a.txt", 87, "SYS1000:"},
        {"attrib /s c:\\work\\a.txt", 87, "SYS1013: The parameter /s is not valid."},
        {"attrib +r c:\\work\\*.none", 2, "SYS1009: File not found: c:\\work\\*.none"},
        {"attrib +r c:\\nodir\\*.txt", 3, "SYS0003:"},
    };
    for (const auto& c : cases) {
        auto r = Sh(c.line);
        EXPECT_EQ(r.result, c.result) << c.line;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.line << ": " << r.out;
    }
    // The lines with +x, with +r -r and with /s all name this file. A command that set attributes
    // before it had checked its whole line would leave a mark here.
    EXPECT_FALSE(Attributes("C:\\WORK\\A.TXT") & attr::ReadOnly);
}

// --- copy --------------------------------------------------------------------------------

TEST_F(Shell, CopyReplacesAFileAndCopiesWildcardsIntoADirectory) {
    // The target exists already, so the copy must replace it, and do so without a question.
    m.File("C:\\WORK\\B.BAK", "old");
    auto one = Sh("copy c:\\work\\b.txt c:\\work\\b.bak");
    EXPECT_EQ(one.result, 0);
    EXPECT_EQ(Content("C:\\WORK\\B.BAK"), "bravo");
    EXPECT_NE(one.out.find("        1 file(s) copied."), std::string::npos) << one.out;

    // md makes one level at a time, so the parent needs a call of its own.
    ASSERT_EQ(Sh("md c:\\vyr\\debug").result, 0);
    ASSERT_EQ(Sh("md c:\\vyr\\debug\\dll").result, 0);
    // The run of blanks between the arguments counts as one separator.
    auto wild = Sh("copy A:\\*.sys         c:\\vyr\\debug\\dll");
    EXPECT_EQ(wild.result, 0);
    EXPECT_EQ(Content("C:\\VYR\\DEBUG\\DLL\\GXDD.SYS"), "display driver");
    EXPECT_EQ(Content("C:\\VYR\\DEBUG\\DLL\\KDCOM.SYS"), "com driver");
    EXPECT_FALSE(Exists("C:\\VYR\\DEBUG\\DLL\\KELMORA.DOC"));
    EXPECT_NE(wild.out.find("A:\\GXDD.SYS\r\n"), std::string::npos) << wild.out;
    EXPECT_NE(wild.out.find("        2 file(s) copied."), std::string::npos) << wild.out;

    // A directory source ending in a backslash, as the debug installer forms its lines.
    ASSERT_EQ(Sh("md d:\\vyrdebug").result, 0);
    // The shell sees a:\\kdcom.sys with two backslashes, the root's own and one put before the
    // name, and must take them as one.
    ASSERT_EQ(Sh("copy a:\\\\kdcom.sys d:\\vyrdebug\\").result, 0);
    EXPECT_EQ(Content("D:\\VYRDEBUG\\KDCOM.SYS"), "com driver");

    // A drive alone is its current directory; a directory as source means its files.
    ASSERT_EQ(Sh("copy a:\\kelmora.doc d:").result, 0);
    EXPECT_EQ(Content("D:\\KELMORA.DOC"), "notes");
    ASSERT_EQ(Sh("md d:\\all").result, 0);
    auto dir = Sh("copy c:\\work d:\\all\\");
    EXPECT_EQ(dir.result, 0) << dir.out;
    EXPECT_EQ(Content("D:\\ALL\\C.DOC"), "charlie");
    EXPECT_FALSE(Exists("D:\\ALL\\SECRET.TXT"));   // hidden files are not copied
}

TEST_F(Shell, CopyRefusalsLeaveTheTargetAsItWas) {
    // Read-only, so that the copy onto it is refused with 5 and its content can be checked
    // afterwards.
    m.File("C:\\WORK\\LOCKED.TXT", "keep", attr::ReadOnly);
    // Several sources need a directory as target: an existing file gives 87 and a name that does
    // not exist gives 3. The first case names one file in two spellings, which must be seen as
    // copying a file onto itself.
    struct {
        const char* line;
        int result;
        const char* text;
    } cases[] = {
        {"copy c:\\work\\a.txt c:\\work\\A.TXT", 5, "SYS1010:"},
        {"copy c:\\work\\*.txt c:\\work\\c.doc", 87, "SYS1013:"},
        {"copy c:\\work\\*.txt c:\\work\\new.txt", 3, "SYS0003:"},
        {"copy c:\\work\\a.txt c:\\nodir\\", 3, "SYS0003:"},
        {"copy c:\\work\\a.txt c:\\work\\locked.txt", 5, "SYS0005:"},
        {"copy c:\\work\\nothing.txt c:\\", 2, "SYS1009: File not found: c:\\work\\nothing.txt"},
        {"copy c:\\work\\secret.txt c:\\", 2, "SYS1009:"},
        {"copy c:\\work\\a.txt c:\\*.txt", 87, "SYS1013:"},
        {"copy", 87, "SYS1000:"},
        {"copy a b c", 87, "SYS1000:"},
        {"copy /v a b", 87, "SYS1013: The parameter /v is not valid."},
    };
    for (const auto& c : cases) {
        auto r = Sh(c.line);
        EXPECT_EQ(r.result, c.result) << c.line;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.line << ": " << r.out;
    }
    // A copy that opened its target for writing before checking would have emptied these files, so
    // their contents are compared and not just their presence.
    EXPECT_EQ(Content("C:\\WORK\\A.TXT"), "alpha");
    EXPECT_EQ(Content("C:\\WORK\\C.DOC"), "charlie");
    EXPECT_EQ(Content("C:\\WORK\\LOCKED.TXT"), "keep");
    EXPECT_FALSE(Exists("C:\\WORK\\NEW.TXT"));
    EXPECT_FALSE(Exists("C:\\SECRET.TXT"));
}

TEST_F(Shell, CopyOntoAFullDiskLeavesNoPartOfTheFile) {
    // Takes the place of the usual D: with a disk of 4096 bytes, on which the 10000 bytes below
    // cannot fit. The new drive counts only after the next Open.
    m.Drive('D', "SMALL", 4096);
    m.File("C:\\BIG.DAT", std::string(10000, 'x'));
    m.Open();
    auto r = Sh("copy c:\\big.dat d:\\");
    EXPECT_EQ(r.result, 112);
    EXPECT_NE(r.out.find("SYS0112:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("        0 file(s) copied."), std::string::npos) << r.out;
    // The write fails part-way, so the copy has to remove what it had already made.
    EXPECT_FALSE(Exists("D:\\BIG.DAT"));
}

// --- del ---------------------------------------------------------------------------------

TEST_F(Shell, DelDeletesTheMatchesAndReportsTheFilesItMayNotDelete) {
    m.File("C:\\WORK\\RO.TXT", "read-only", attr::ReadOnly);
    auto r = Sh("del c:\\work\\*.txt");
    // One refused file sets the result to 5 but does not end the run: the other matches are still
    // deleted.
    EXPECT_EQ(r.result, 5);
    EXPECT_NE(r.out.find("C:\\WORK\\RO.TXT\r\nSYS0005: Access is denied."), std::string::npos) << r.out;
    EXPECT_FALSE(Exists("C:\\WORK\\A.TXT"));
    EXPECT_FALSE(Exists("C:\\WORK\\B.TXT"));
    EXPECT_TRUE(Exists("C:\\WORK\\RO.TXT"));
    EXPECT_TRUE(Exists("C:\\WORK\\SECRET.TXT"));   // hidden: not matched
    EXPECT_TRUE(Exists("C:\\WORK\\C.DOC"));

    // These lines run after the deletion above, which is why a.txt is now reported as not found. A
    // directory's name alone is refused with 5 and its files stay, as the check after the loop
    // confirms for C.DOC.
    struct {
        const char* line;
        int result;
        const char* text;
    } cases[] = {
        {"del c:\\work\\a.txt", 2, "SYS1009: File not found: c:\\work\\a.txt"},
        {"del c:\\work", 5, "SYS0005:"},
        {"del c:\\nodir\\x", 3, "SYS0003:"},
        {"del", 87, "SYS1000:"},
        {"del /p c:\\work\\c.doc", 87, "SYS1013:"},
    };
    for (const auto& c : cases) {
        auto d = Sh(c.line);
        EXPECT_EQ(d.result, c.result) << c.line;
        EXPECT_NE(d.out.find(c.text), std::string::npos) << c.line << ": " << d.out;
    }
    EXPECT_TRUE(Exists("C:\\WORK\\C.DOC"));
}

TEST_F(Shell, DelOfEveryFileAsksFirst) {
    {
        // Standard input is put back at the end of the block, so each answer serves only the
        // command beside it.
        FeedStdin no("n");
        auto r = Sh("del c:\\work\\*");
        // Declining is not an error, so the result is 0. The answer is expected in the output
        // after the question.
        EXPECT_EQ(r.result, 0);
        EXPECT_NE(r.out.find("Delete all files in C:\\WORK (Y/N)? n"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(Exists("C:\\WORK\\A.TXT"));
    {
        FeedStdin none("");   // the end of input is no answer: nothing goes
        Sh("del c:\\work\\*.*");
    }
    EXPECT_TRUE(Exists("C:\\WORK\\A.TXT"));
    {
        // A capital letter is accepted too, and *.* counts as every file just as * does. Even
        // after a yes the hidden file stays.
        FeedStdin yes("Y");
        EXPECT_EQ(Sh("del c:\\work\\*.*").result, 0);
    }
    EXPECT_FALSE(Exists("C:\\WORK\\A.TXT"));
    EXPECT_FALSE(Exists("C:\\WORK\\C.DOC"));
    EXPECT_TRUE(Exists("C:\\WORK\\SECRET.TXT"));

    // The switch that skips the question, in either case.
    for (const char* line : {"del /q c:\\work\\*", "del /Q c:\\work\\*"}) {
        // Made again on each pass, since the pass before has deleted it.
        m.File("C:\\WORK\\Q.TXT", "q");
        auto quiet = Sh(line);
        EXPECT_EQ(quiet.result, 0) << line;
        // Empty output shows that the question was not asked; there is also no prepared input to
        // answer it.
        EXPECT_EQ(quiet.out, "") << line;
        EXPECT_FALSE(Exists("C:\\WORK\\Q.TXT")) << line;
    }
}

// Two host files whose names differ only in case: a name without wildcards is the one file the
// kernel's lookup finds (the exact name first), for del, type and copy alike.
TEST_F(Shell, ANameWithoutWildcardsIsTheOneFileTheLookupFinds) {
    // The files are made directly in the host directory because names differing only in case must
    // both exist. This needs a host file system that tells case apart.
    const std::filesystem::path work = m.Host("C:\\WORK");
    // The unnamed stream closes at the end of the statement, so the content is on disk before the
    // shell looks for it.
    std::ofstream(work / "case.txt") << "lower";
    std::ofstream(work / "CASE.TXT") << "UPPER";
    auto hostHas = [&](const char* name) { return std::filesystem::exists(work / name); };

    EXPECT_EQ(Sh("type c:\\work\\CASE.TXT").out, "UPPER");
    EXPECT_EQ(Sh("type c:\\work\\case.txt").out, "lower");
    ASSERT_EQ(Sh("copy c:\\work\\case.txt d:\\").result, 0);
    EXPECT_EQ(Content("D:\\case.txt"), "lower");
    // The copy keeps the name as it was typed and found, in lower case.
    EXPECT_EQ(Sh("dir /b d:\\").out, "case.txt\r\n");

    EXPECT_EQ(Sh("del c:\\work\\CASE.TXT").result, 0);
    EXPECT_FALSE(hostHas("CASE.TXT"));
    EXPECT_TRUE(hostHas("case.txt"));
    // Puts back the file just deleted, so that both spellings exist again for the mixed-case name.
    std::ofstream(work / "CASE.TXT") << "UPPER";
    // Neither name exactly: still one file goes, the other stays.
    EXPECT_EQ(Sh("del c:\\work\\Case.Txt").result, 0);
    // Two unequal bools mean that exactly one file is left. Which one goes is left open.
    EXPECT_NE(hostHas("CASE.TXT"), hostHas("case.txt"));
}

// --- md ----------------------------------------------------------------------------------

TEST_F(Shell, MdMakesOneLevelAndSaysWhenTheNameExists) {
    EXPECT_EQ(Sh("md c:\\vyr\\debug").result, 0);
    EXPECT_TRUE(Attributes("C:\\VYR\\DEBUG") & attr::Directory);
    // mkdir is the same command under another name, and it takes several directories in one line.
    EXPECT_EQ(Sh("mkdir d:\\one d:\\two").result, 0);
    EXPECT_TRUE(Exists("D:\\ONE") && Exists("D:\\TWO"));

    auto again = Sh("md c:\\vyr\\debug");
    // The message is fixed but the code is not: any result other than 0 will do.
    EXPECT_NE(again.result, 0);
    EXPECT_NE(again.out.find("SYS1011: A subdirectory or file c:\\vyr\\debug already exists."), std::string::npos)
        << again.out;
    auto deep = Sh("md c:\\no\\such\\dir");
    EXPECT_EQ(deep.result, 3);
    // Not even the first missing level may be made when the path as a whole cannot be.
    EXPECT_FALSE(Exists("C:\\NO"));
    EXPECT_EQ(Sh("md").result, 87);
}

// --- dir ---------------------------------------------------------------------------------

TEST_F(Shell, DirListsADiskette) {
    auto r = Sh("dir a:\\");
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.out.find("The volume label in drive A is VYR DEBUG 1."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Directory of A:\\\r\n"), std::string::npos) << r.out;
    // The two blanks in front and the line end behind pin the name as the last column of its line.
    for (const char* name : {"  GXDD.SYS\r\n", "  KDCOM.SYS\r\n", "  KELMORA.DOC\r\n"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name << r.out;
    // GXDD.SYS holds "display driver", which is 14 characters long.
    EXPECT_NE(r.out.find("             14  GXDD.SYS"), std::string::npos) << r.out;   // the size
    EXPECT_NE(r.out.find("         3 file(s)"), std::string::npos) << r.out;
}

TEST_F(Shell, DirShowsHiddenFilesOnlyWhenAskedAndBareNamesInOrder) {
    auto plain = Sh("dir c:\\work");
    EXPECT_EQ(plain.result, 0);
    EXPECT_NE(plain.out.find("A.TXT"), std::string::npos);
    EXPECT_EQ(plain.out.find("SECRET.TXT"), std::string::npos) << plain.out;
    EXPECT_NE(Sh("dir /a c:\\work").out.find("SECRET.TXT"), std::string::npos);

    // The whole output is compared, so this also proves the order by name, the lack of any heading
    // and that SECRET.TXT is left out.
    EXPECT_EQ(Sh("dir /b c:\\work\\*.txt").out, "A.TXT\r\nB.TXT\r\n");
    // The switch may follow the command word without a blank.
    auto root = Sh("dir/b c:\\");
    EXPECT_EQ(root.out, "CONFIG.SYS\r\nVYR\r\nWORK\r\n");   // system files are not listed
    auto dirs = Sh("dir c:\\");
    EXPECT_NE(dirs.out.find("<DIR>         VYR\r\n"), std::string::npos) << dirs.out;
}

// A file name with escape sequences (a hostile diskette can carry one) would retitle the
// terminal and clear its screen: every command shows its control characters as their codes.
TEST_F(Shell, NamesWithControlCharactersAreShownHarmlessly) {
    // The name holds the escape character, 0x1B, twice, the bell, 0x07, once, and the byte 0x9B.
    const std::string name = "\x1b]0;owned\x07\x1b[2J\x9b.TXT";
    // Characters below 0x20 become their hex code in angle brackets, while the byte 0x9B passes
    // through as it is.
    const std::string shown = "<1B>]0;owned<07><1B>[2J\x9b.TXT";
    std::ofstream(std::filesystem::path(m.Host("C:\\WORK")) / name) << "x";
    // Accepts carriage return and line feed only as a pair. A lone one, another character below
    // 0x20 or 0x7F makes the output fail.
    auto harmless = [](const std::string& out) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(out[i]);
            if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') ++i;
            else if (c < 0x20 || c == 0x7F) return false;
        }
        return true;
    };
    // The first four lines meet the name on disk. The last two name a file that does not exist, so
    // there the control character comes from the command line and shows up in the error message.
    struct Case {
        const char* line;
        std::string expected;
    } cases[] = {
        {"dir c:\\work", "  " + shown + "\r\n"},
        {"dir /b c:\\work\\*.TXT", shown + "\r\n"},
        {"attrib c:\\work\\*", "C:\\WORK\\" + shown + "\r\n"},
        {"copy c:\\work\\*.TXT d:\\", "C:\\WORK\\" + shown + "\r\n"},
        {"type c:\\work\\\x1b[2J.TXT", "c:\\work\\<1B>[2J.TXT"},
        {"del c:\\work\\\x1b[2J.TXT", "c:\\work\\<1B>[2J.TXT"},
    };
    for (const auto& c : cases) {
        auto r = Sh(c.line);
        EXPECT_TRUE(harmless(r.out)) << c.line << ": " << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.line << ": " << r.out;
    }
}

TEST_F(Shell, DirAndVolAnswerForDrivesThatCannotBeRead) {
    // An empty medium name leaves the drive without a diskette. The drive is still there, so the
    // cases expect 21, not ready, for it and 15 for q:, which does not exist.
    ASSERT_EQ(krn::InsertMedium('A', ""), krn::err::Ok);
    struct {
        const char* line;
        int result;
        const char* text;
    } cases[] = {
        {"dir a:\\", 21, "SYS0021: The drive is not ready."},
        {"vol a:", 21, "SYS0021:"},
        {"dir q:\\", 15, "SYS1012: The system cannot find the drive q:."},
        {"dir c:\\nodir\\", 3, "SYS0003:"},
        {"dir c:\\work\\*.none", 2, "SYS1009: File not found: c:\\work\\*.none"},
        {"dir /w", 87, "SYS1013:"},
        {"vol c", 87, "SYS1013:"},
    };
    for (const auto& c : cases) {
        auto r = Sh(c.line);
        EXPECT_EQ(r.result, c.result) << c.line;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.line << ": " << r.out;
    }
}

// --- vol ---------------------------------------------------------------------------------

TEST_F(Shell, VolNamesLabelAndSerial) {
    auto a = Sh("vol a:");
    EXPECT_EQ(a.result, 0);
    // Compared as a whole, so the wording, the line ends and the serial number given by the test
    // machine are all fixed.
    EXPECT_EQ(a.out, "The volume label in drive A is VYR DEBUG 1.\r\nThe volume serial number is 0000-2000.\r\n");
    m.Drive('E', "");
    m.Open();
    auto e = Sh("vol e:\\");
    EXPECT_NE(e.out.find("The volume in drive E has no label."), std::string::npos) << e.out;
    // Without an argument vol describes the current drive.
    EXPECT_NE(Sh("vol").out.find("drive C is VYR_BOOT"), std::string::npos);
}

// --- type and redirection ----------------------------------------------------------------

TEST_F(Shell, TypeWritesFilesAndRedirectionReplacesOrAppends) {
    // The bytes go out as they are in the file, with no line end added; the next line shows two
    // files running together for the same reason.
    EXPECT_EQ(Sh("type c:\\work\\a.txt").out, "alpha");
    EXPECT_EQ(Sh("type c:\\work\\*.txt").out, "alphabravo");

    EXPECT_EQ(Sh("type c:\\work\\a.txt >d:\\out.txt").result, 0);
    EXPECT_EQ(Content("D:\\OUT.TXT"), "alpha");
    EXPECT_EQ(Sh("type c:\\work\\b.txt >> d:\\out.txt").result, 0);
    EXPECT_EQ(Content("D:\\OUT.TXT"), "alphabravo");
    // The new text is shorter than the old on purpose. Were the file overwritten but not cut,
    // "charlie" over "alphabravo" would leave "charlieavo".
    EXPECT_EQ(Sh("type c:\\work\\c.doc > d:\\out.txt").result, 0);
    EXPECT_EQ(Content("D:\\OUT.TXT"), "charlie");
    EXPECT_EQ(Sh("type c:\\work\\a.txt >>d:\\new.txt").result, 0);   // append creates
    EXPECT_EQ(Content("D:\\NEW.TXT"), "alpha");

    // Errors go where the output goes; nul swallows them.
    EXPECT_EQ(Sh("type c:\\none.txt >d:\\err.txt").result, 2);
    EXPECT_EQ(Content("D:\\ERR.TXT"), "SYS1009: File not found: c:\\none.txt\r\n");
    auto quiet = Sh("type c:\\none.txt >nul");
    // Discarding the output must not discard the result.
    EXPECT_EQ(quiet.result, 2);
    EXPECT_EQ(quiet.out, "");

    auto dir = Sh("type c:\\work");
    EXPECT_EQ(dir.result, 5);
    EXPECT_EQ(Sh("type").result, 87);
}

TEST_F(Shell, ARedirectionThatCannotBeOpenedStopsTheCommand) {
    m.File("D:\\RO.TXT", "mine", attr::ReadOnly);
    // The redirection is opened before the command runs. In the other order a.txt would be gone by
    // the time the refusal came.
    auto r = Sh("del c:\\work\\a.txt >d:\\ro.txt");
    EXPECT_EQ(r.result, 5);
    // The message cannot go to the file that failed to open, so it appears on the shell's own
    // output.
    EXPECT_NE(r.out.find("d:\\ro.txt\r\nSYS0005:"), std::string::npos) << r.out;
    EXPECT_TRUE(Exists("C:\\WORK\\A.TXT"));
    EXPECT_EQ(Content("D:\\RO.TXT"), "mine");
    EXPECT_EQ(Sh("dir >q:\\x").result, 15);
}

TEST_F(Shell, OutputThatDoesNotFitFailsTheCommand) {
    m.Drive('D', "SMALL", 64);
    m.Open();
    auto r = Sh("dir c:\\ >d:\\list.txt");
    // The listing itself works, but output that is lost must still fail the command. The message
    // is expected on the normal output, not in the full file.
    EXPECT_EQ(r.result, 112);
    EXPECT_NE(r.out.find("SYS0112:"), std::string::npos) << r.out;
}

TEST_F(Shell, ClsWithRedirectedOutputWritesNothing) {
    auto r = Sh("cls >d:\\screen.txt");
    EXPECT_EQ(r.result, 0);
    // The file is made but stays empty: the codes that clear a screen do not belong in a file.
    EXPECT_EQ(Content("D:\\SCREEN.TXT"), "");
    EXPECT_EQ(Sh("cls >nul").result, 0);
    EXPECT_EQ(Sh("cls now").result, 87);
}

// --- cd, drives, exit --------------------------------------------------------------------

TEST_F(Shell, CdAndDriveChangesMoveThisProcess) {
    EXPECT_EQ(vyrsh::Prompt(), "C:\\>");
    // The directory belongs to this process, so it lasts from one Sh call to the next and Prompt
    // shows it.
    EXPECT_EQ(Sh("cd work").result, 0);
    EXPECT_EQ(vyrsh::Prompt(), "C:\\WORK>");
    EXPECT_EQ(Sh("cd").out, "C:\\WORK\r\n");
    EXPECT_EQ(Sh("type a.txt").out, "alpha");   // relative names follow
    // Dots and a backslash may follow cd without a blank, here and in cd\vyr below.
    EXPECT_EQ(Sh("cd..").result, 0);
    EXPECT_EQ(vyrsh::Prompt(), "C:\\>");
    EXPECT_EQ(Sh("cd\\vyr").result, 0);
    EXPECT_EQ(vyrsh::Prompt(), "C:\\VYR>");

    EXPECT_EQ(Sh("d:").result, 0);
    EXPECT_EQ(vyrsh::Prompt(), "D:\\>");
    // With a drive alone, cd prints that drive's directory and moves nothing: D: stays the current
    // drive.
    EXPECT_EQ(Sh("cd c:").out, "C:\\VYR\r\n");
    EXPECT_EQ(Sh("C:").result, 0);
    EXPECT_EQ(vyrsh::Prompt(), "C:\\VYR>");   // each drive keeps its directory

    // From here on each change must fail, and the last prompt shows that none of them moved the
    // drive or the directory.
    ASSERT_EQ(krn::InsertMedium('A', ""), krn::err::Ok);
    auto empty = Sh("a:");
    EXPECT_EQ(empty.result, 21);
    EXPECT_NE(empty.out.find("SYS0021:"), std::string::npos);
    EXPECT_EQ(Sh("q:").result, 15);
    EXPECT_EQ(Sh("cd \\nowhere").result, 3);
    // The name exists but is a file, so it gives the same result as a missing directory.
    EXPECT_EQ(Sh("cd \\config.sys").result, 3);
    EXPECT_EQ(Sh("c: x").result, 87);
    EXPECT_EQ(vyrsh::Prompt(), "C:\\VYR>");
}

TEST_F(Shell, ExitGivesItsCodeAndOnlyForItsOwnLine) {
    EXPECT_EQ(Sh("exit 3").result, 3);
    EXPECT_TRUE(vyrsh::ExitRequested());
    EXPECT_EQ(vyrsh::ExitCode(), 3);
    // Any later line clears the request; otherwise a program that runs several lines would take an
    // old exit for a new one.
    EXPECT_EQ(Sh("vol").result, 0);
    EXPECT_FALSE(vyrsh::ExitRequested());
    EXPECT_EQ(Sh("exit").result, 0);
    EXPECT_TRUE(vyrsh::ExitRequested());
    // A code that is not a number makes the line invalid, so it must not ask for an exit either.
    EXPECT_EQ(Sh("exit three").result, 87);
    EXPECT_FALSE(vyrsh::ExitRequested());
}

// --- messages ----------------------------------------------------------------------------

TEST_F(Shell, ErrorsAreWordedByTheMachinesMessageFile) {
    std::string file, error;
    // Compiles a message file with just two texts, numbers 0005 and 1009, where %1 stands for the
    // name put into the message.
    ASSERT_TRUE(krn::msg::Compile("component SYS\n0005 E No entry.\n1009 E Nothing is called %1.\n", file, error)) << error;
    // Written after Open, so the commands below must find the file on the running machine.
    m.File("C:\\VYR\\QMS001.MSG", file);
    m.File("C:\\WORK\\RO.TXT", "x", attr::ReadOnly);
    EXPECT_EQ(Sh("del c:\\work\\missing").out, "SYS1009: Nothing is called c:\\work\\missing.\r\n");
    // The file's name comes on a line of its own, and only the wording after the number is taken
    // from the message file.
    EXPECT_EQ(Sh("del c:\\work\\ro.txt").out, "C:\\WORK\\RO.TXT\r\nSYS0005: No entry.\r\n");
    // A number that file lacks gets the message service's own text.
    EXPECT_NE(Sh("md").out.find("1000"), std::string::npos);
}

TEST_F(Shell, UnknownCommandsAndSyntaxErrors) {
    // Here the whole output is compared, so an extra line fails the case. Piping is a syntax
    // error, and a blank line does nothing and succeeds.
    struct {
        const char* line;
        int result;
        const char* out;
    } cases[] = {
        {"frobnicate now", 2, "SYS1001: The name frobnicate is not a command, a program or a command file.\r\n"},
        {"dir | more", 87, "SYS1000: The syntax of the command is incorrect.\r\n"},
        {"dir >", 87, "SYS1000: The syntax of the command is incorrect.\r\n"},
        {"", 0, ""},
        {"   ", 0, ""},
    };
    for (const auto& c : cases) {
        auto r = Sh(c.line);
        EXPECT_EQ(r.result, c.result) << c.line;
        EXPECT_EQ(r.out, c.out) << c.line;
    }
    // A redirection alone makes its file, empty.
    EXPECT_EQ(Sh(">d:\\empty.txt").result, 0);
    EXPECT_EQ(Content("D:\\EMPTY.TXT"), "");
}

}  // namespace
