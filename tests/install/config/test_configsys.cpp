// The CONFIG.SYS editing engine on small fixtures, through the kernel's files of a throw-away
// machine.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "install/config/configsys.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"

namespace {

using brv::test::TestMachine;

// Lays a CONFIG.SYS on a temporary machine, calls UpdateStatement or FindStatement, and compares
// the return code and the file's bytes afterwards. A table of cases covers how statements are
// recognised, merged, replaced and appended; the separate tests cover size limits and failing
// writes, where the old file must survive unchanged. The file is put in place before the machine
// is opened, and the global BootDrive must be set before the first call into the engine.
constexpr const char* kConfig = "C:\\CONFIG.SYS";

// A machine with a CONFIG.SYS of the given bytes. A null content means that there is no file,
// which differs from an empty string, where the file exists with no bytes.
struct Machine {
    TestMachine m;
    explicit Machine(const std::string* content, std::uint32_t attributes = 0) {
        if (content) m.File(kConfig, *content, attributes);
        m.Open();
        // BootDrive is a global that outlives a single test, so each Machine sets it anew.
        std::strcpy(BootDrive, "C:");
    }
    // Reads the file on the host side, not through the kernel calls under test.
    std::string Config() const { return TestMachine::Slurp(m.Host(kConfig)); }
    bool HasConfig() const { return TestMachine::Exists(m.Host(kConfig)); }
};

// One row of the table: the file before, the arguments of one UpdateStatement call, and what must
// come back and be in the file. The contents are std::string because one row holds a zero byte.
struct UpdateCase {
    // Serves as the test's name too, so two rows must still differ once their punctuation has
    // become underscores.
    const char* what;
    std::string before;
    const char* name;
    const char* value;
    StatementKind kind;
    // 1 merges the value into the one already there; 0 replaces the old value whole.
    std::uint16_t merge;
    std::uint16_t result;
    std::string after;
};

// GoogleTest finds this by its name and parameter type and prints the description; otherwise a
// failing row would be shown as raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.what; }

class UpdateStatementTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateStatementTest, GivesTheFileExpected) {
    const UpdateCase& c = GetParam();
    // The file must exist before the call, and c.before stays alive for as long as the pointer is
    // used.
    Machine m(&c.before);
    EXPECT_EQ(UpdateStatement(c.name, c.value, c.kind, c.merge), c.result);
    EXPECT_EQ(m.Config(), c.after);
}

// The closing semicolon is part of the value and of the search for it: a directory that stands in
// the statement without its semicolon is not recognised and gets added a second time.
const char* const kBin = "D:\\BRENVK21\\VYRBIN;";
const char* const kDll = "D:\\BRENVK21\\DLL;";
const char* const kHelp = "D:\\BRENVK21\\VYRHELP;";

// The last matching statement is the one changed, its old value turned to upper case and closed
// with a semicolon. The new directory goes at the end, or in front of an earlier release's:
// C:\A;C:\B;D:\BRENVK20\VYRHELP;C:\Z receives the new one as third element. A TMP already set
// stays as it is. With no match, a line is appended after any missing line break and over a
// closing Ctrl-Z. The literal "\x1A" "B" is split because the B would otherwise be read as a
// further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, UpdateStatementTest,
    ::testing::Values(
        UpdateCase{"statement on the first line", "SET PATH=C:\\VYR;\r\nREM X\r\n", "PATH", kBin, SetStatement, 1, 0,
                   "SET PATH=C:\\VYR;D:\\BRENVK21\\VYRBIN;\r\nREM X\r\n"},
        UpdateCase{"value becomes upper case, the name keeps its case", "rem x\r\nset path=c:\\x\r\nrem y\r\n", "PATH",
                   kBin, SetStatement, 1, 0, "rem x\r\nset path=C:\\X;D:\\BRENVK21\\VYRBIN;\r\nrem y\r\n"},
        UpdateCase{"blanks and tabs in front of the statement", " \tSet\t PATH=c:\\x   \r\n", "PATH", kBin,
                   SetStatement, 1, 0, " \tSet\t PATH=C:\\X;D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"of two statements only the second changes", "SET PATH=A;\r\nSET PATH=B;\r\n", "PATH", kBin,
                   SetStatement, 1, 0, "SET PATH=A;\r\nSET PATH=B;D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"already present, whatever its case", "SET PATH=C:\\X;d:\\brenvk21\\vyrbin;C:\\Y\r\n", "PATH", kBin,
                   SetStatement, 1, 0, "SET PATH=C:\\X;d:\\brenvk21\\vyrbin;C:\\Y\r\n"},
        UpdateCase{"same directory without its semicolon is added again", "SET PATH=D:\\BRENVK21\\VYRBIN\r\n", "PATH",
                   kBin, SetStatement, 1, 0, "SET PATH=D:\\BRENVK21\\VYRBIN;D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"in front of the earlier release in the third element",
                   "SET HELP=C:\\A;C:\\B;D:\\BRENVK20\\VYRHELP;C:\\Z\r\n", "HELP", kHelp, SetStatement, 1, 0,
                   "SET HELP=C:\\A;C:\\B;D:\\BRENVK21\\VYRHELP;D:\\BRENVK20\\VYRHELP;C:\\Z;\r\n"},
        UpdateCase{"in front of the earlier release in the first element", "LIBPATH=e:\\brenvk20\\dll;.\r\n",
                   "LIBPATH", kDll, LibpathStatement, 1, 0, "LIBPATH=D:\\BRENVK21\\DLL;E:\\BRENVK20\\DLL;.;\r\n"},
        UpdateCase{"TMP already set is left alone", "SET TMP=C:\\TEMP\r\n", "TMP", "D:\\", SetStatement, 1, 0,
                   "SET TMP=C:\\TEMP\r\n"},
        UpdateCase{"TMP not set is appended", "REM X\r\n", "TMP", "D:\\", SetStatement, 1, 0,
                   "REM X\r\nSET TMP=D:\\\r\n"},
        UpdateCase{"an empty LIBPATH counts as absent", "LIBPATH=\r\nSET PATH=X\r\n", "LIBPATH", kDll,
                   LibpathStatement, 1, 0, "LIBPATH=\r\nSET PATH=X\r\nLIBPATH=D:\\BRENVK21\\DLL;\r\n"},
        UpdateCase{"LIBPATH with blanks behind the equals sign", "libpath=  .;c:\\vyr\\dll\r\n", "LIBPATH", kDll,
                   LibpathStatement, 1, 0, "libpath=  .;C:\\VYR\\DLL;D:\\BRENVK21\\DLL;\r\n"},
        UpdateCase{"SET X= with nothing behind it", "SET X=\r\nREM NEXT\r\n", "X", "V;", SetStatement, 1, 0,
                   "SET X=V;\r\nREM NEXT\r\n"},
        UpdateCase{"a blank before the equals sign is no statement", "SET PATH = C:\\X\r\n", "PATH", kBin,
                   SetStatement, 1, 0, "SET PATH = C:\\X\r\nSET PATH=D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"REM SET, SET DPATH and SET HELPNDX are not the statement",
                   "REM SET PATH=A\r\nSET DPATH=B\r\nSET HELPNDX=C\r\n", "PATH", kBin, SetStatement, 1, 0,
                   "REM SET PATH=A\r\nSET DPATH=B\r\nSET HELPNDX=C\r\nSET PATH=D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"SET in front of LIBPATH is no LIBPATH statement", "SET LIBPATH=X\r\n", "LIBPATH", kDll,
                   LibpathStatement, 1, 0, "SET LIBPATH=X\r\nLIBPATH=D:\\BRENVK21\\DLL;\r\n"},
        UpdateCase{"missing final line break", "REM A", "PATH", kBin, SetStatement, 1, 0,
                   "REM A\r\nSET PATH=D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"a last line of one character gets its line break", "REM A\r\nX", "PATH", kBin, SetStatement, 1, 0,
                   "REM A\r\nX\r\nSET PATH=D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"closing Ctrl-Z is overwritten", "REM A\r\n\x1A", "PATH", kBin, SetStatement, 1, 0,
                   "REM A\r\nSET PATH=D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"Ctrl-Z behind an unended line", "REM A\x1A", "LIBPATH", kDll, LibpathStatement, 1, 0,
                   "REM A\r\nLIBPATH=D:\\BRENVK21\\DLL;\r\n"},
        UpdateCase{"a file of nothing but Ctrl-Z", "\x1A", "PATH", kBin, SetStatement, 1, 0,
                   "SET PATH=D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"Ctrl-Z behind the statement's value", "SET PATH=C:\\X\x1A", "PATH", kBin, SetStatement, 1, 0,
                   "SET PATH=C:\\X;D:\\BRENVK21\\VYRBIN;\x1A"},
        UpdateCase{"Ctrl-Z inside the statement's line ends its value", "SET PATH=C:\\X\x1A" "B\r\nREM\r\n", "PATH", kBin,
                   SetStatement, 1, 0, "SET PATH=C:\\X;D:\\BRENVK21\\VYRBIN;\x1A" "B\r\nREM\r\n"},
        UpdateCase{"SET written together with the name", "SETPATH=C:\\X\r\n", "PATH", kBin, SetStatement, 1, 0,
                   "SETPATH=C:\\X;D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"a zero byte ends the statement's value", std::string("SET PATH=C:\\X\0JUNK\r\n", 20), "PATH", kBin,
                   SetStatement, 1, 0, std::string("SET PATH=C:\\X;D:\\BRENVK21\\VYRBIN;\0JUNK\r\n", 40)},
        UpdateCase{"statement on the last line without a line break", "REM\r\nSET PATH=C:\\X", "PATH", kBin,
                   SetStatement, 1, 0, "REM\r\nSET PATH=C:\\X;D:\\BRENVK21\\VYRBIN;"},
        UpdateCase{"bare LF line ends keep every character", "SET PATH=C:\\X\nREM Y\n", "PATH", kBin, SetStatement, 1,
                   0, "SET PATH=C:\\X;D:\\BRENVK21\\VYRBIN;\nREM Y\n"},
        UpdateCase{"bare LF line ends: a statement after them is found", "REM Y\nLIBPATH=C:\\D\nREM Z\n", "LIBPATH", kDll,
                   LibpathStatement, 1, 0, "REM Y\nLIBPATH=C:\\D;D:\\BRENVK21\\DLL;\nREM Z\n"},
        UpdateCase{"a final bare CR is no line end", "REM A\r", "PATH", kBin, SetStatement, 1, 0,
                   "REM A\r\r\nSET PATH=D:\\BRENVK21\\VYRBIN;\r\n"},
        UpdateCase{"whole value replaces whatever the statement held", "SET GXREF=old.inf+x.inf\r\nREM\r\n", "GXREF",
                   "A.INF+B.INF", SetStatement, 0, 0, "SET GXREF=A.INF+B.INF\r\nREM\r\n"},
        UpdateCase{"whole value of a missing statement is appended", "REM\r\n", "HELPNDX", "EQMKWHLP.NDX",
                   SetStatement, 0, 0, "REM\r\nSET HELPNDX=EQMKWHLP.NDX\r\n"},
        UpdateCase{"an empty file gets the statement", "", "PATH", kBin, SetStatement, 1, 0,
                   "SET PATH=D:\\BRENVK21\\VYRBIN;\r\n"}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so blanks and
        // punctuation are replaced.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ConfigSys, MissingFileIsCreatedWithTheStatement) {
    Machine m(nullptr);
    EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), 0);
    EXPECT_EQ(m.Config(), "SET PATH=D:\\BRENVK21\\VYRBIN;\r\n");
}

TEST(ConfigSys, FindStatementGivesTheLastValueNormalised) {
    // The second line is the one that counts: the third has a blank before its equals sign and is
    // no statement.
    std::string text = "SET PATH=A\r\nset  path=  b;\tc   \r\nSET PATH =X\r\n";
    Machine m(&text);
    char value[ConfigLineSize];
    EXPECT_EQ(FindStatement("path", value, SetStatement), 1);
    // Blanks around the value are gone, the tab has become a blank and the letters are upper case.
    // The name was given in lower case and matched all the same.
    EXPECT_STREQ(value, "B; C");
    EXPECT_EQ(FindStatement("LIBPATH", value, LibpathStatement), 0);
    // When nothing is found the buffer is emptied, so the value of the previous call does not
    // linger.
    EXPECT_STREQ(value, "");
    // The buffer may be null if just the answer found or not found is wanted.
    EXPECT_EQ(FindStatement("PATH", nullptr, SetStatement), 1);
}

TEST(ConfigSys, LimitsOfTheFileSize) {
    // 65,535 bytes are read; no edit may take the file beyond 65,536.
    std::string head = "SET PATH=C:\\X\r\n";
    // The first line takes 15 bytes and the last line break 2, so 65,518 filler characters make up
    // the total.
    std::string text = head + std::string(65535 - head.size() - 2, 'R') + "\r\n";
    ASSERT_EQ(text.size(), 65535u);
    {
        Machine m(&text);
        EXPECT_EQ(FindStatement("PATH", nullptr, SetStatement), 1);
        // The merge would add a semicolon and the 19 characters of kBin, giving 65,555 bytes. The
        // append after it would add 12, giving 65,547.
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), ConfigTooLarge);
        EXPECT_EQ(UpdateStatement("LIB", "X;", SetStatement, 1), ConfigTooLarge);
        EXPECT_EQ(m.Config(), text);
        // A one-character value still fits within 65,536 bytes.
        EXPECT_EQ(UpdateStatement("PATH", "Y", SetStatement, 0), 0);
        // Starting at head.size() - 2 keeps the first line's break and everything behind it. The
        // value shrinks from four characters to one, so the file ends up at 65,532 bytes.
        EXPECT_EQ(m.Config(), "SET PATH=Y" + text.substr(head.size() - 2));
    }
    std::string big = text + "R";
    {
        Machine m(&big);
        EXPECT_EQ(FindStatement("PATH", nullptr, SetStatement), 0);   // 65,536 bytes are not read
        // The update must refuse a file it cannot read. Taking "not found" at its word would
        // append a second PATH statement.
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), ConfigTooLarge);
        EXPECT_EQ(m.Config(), big);
    }
    // An append that ends exactly at 65,536 bytes is still made.
    std::string line = "SET TMP=D:\\\r\n";
    // The new line has 13 bytes, so the old file gets 65,523. It is made to end in a line break,
    // since otherwise two more bytes would be added before the new line.
    std::string fits(65536 - line.size(), 'R');
    fits.replace(fits.size() - 2, 2, "\r\n");
    {
        Machine m(&fits);
        EXPECT_EQ(UpdateStatement("TMP", "D:\\", SetStatement, 1), 0);
        EXPECT_EQ(m.Config().size(), 65536u);
    }
}

TEST(ConfigSys, AppendLimitIsTheSizeOfTheNewFile) {
    // The file may grow to 65,536 bytes with the new line, counting the line break put in front
    // of it and not counting a Ctrl-Z it overwrites.
    const std::string line = "SET TMP=D:\\\r\n";   // 13 bytes
    struct Case {
        const char* what;
        std::string tail;   // how the file ends
        // The size the file would have after the append, also in the rows where the append is
        // refused.
        std::size_t newSize;
        std::uint16_t result;
    } cases[] = {
        {"line break needed, one byte too many", "R", 65537, ConfigTooLarge},
        {"line break needed, fits", "R", 65536, 0},
        {"Ctrl-Z overwritten, fits", "\r\n\x1A", 65536, 0},
        {"Ctrl-Z overwritten, one byte too many", "\r\n\x1A", 65537, ConfigTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 13 bytes for the line itself, and 2 more where the old file ends without a line break.
        std::size_t added = line.size() + (c.tail == "R" ? 2 : 0);
        std::size_t keep = c.newSize - added;   // bytes of the old file that stay
        // A Ctrl-Z is overwritten, so it is one byte on top of those that stay. For a new size of
        // 65,536 the old file has 65,523 + 1 = 65,524 bytes; adding 13 to that would give 65,537
        // and wrongly refuse the append.
        std::size_t size = keep + (c.tail.back() == '\x1A' ? 1 : 0);
        std::string text = std::string(size - c.tail.size(), 'R') + c.tail;
        // The old files have 65,521 to 65,525 bytes, few enough to be read, so a refusal can come
        // only from the size after the append.
        ASSERT_LE(text.size(), ConfigMaxBytes);
        Machine m(&text);
        EXPECT_EQ(UpdateStatement("TMP", "D:\\", SetStatement, 1), c.result);
        std::string now = m.Config();
        if (c.result == 0) {
            EXPECT_EQ(now.size(), c.newSize);
            // The new line must be the very end of the file, which also shows that no Ctrl-Z was
            // left behind it.
            EXPECT_EQ(now.substr(now.size() - line.size()), line);
        } else {
            // A refused append must not leave even the line break that would have gone in front of
            // the line.
            EXPECT_EQ(now, text);
        }
    }
}

TEST(ConfigSys, OverlongStatementsAndValuesAreRefused) {
    std::string longLine = "SET PATH=" + std::string(1100, 'A') + "\r\n";
    {
        Machine m(&longLine);
        // 2 means that the statement is there but its line is too long to be handled, as distinct
        // from 0 for absent.
        EXPECT_EQ(FindStatement("PATH", nullptr, SetStatement), 2);
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), ConfigTooLarge);
        // Refused although the result would be short: an overlong statement is not replaced
        // either, because it is the old line that cannot be taken in.
        EXPECT_EQ(UpdateStatement("PATH", "X", SetStatement, 0), ConfigTooLarge);
        EXPECT_EQ(m.Config(), longLine);
    }
    // A statement that fits, but whose merged value would not.
    std::string nearly = "SET PATH=" + std::string(1010, 'A') + "\r\n";
    {
        Machine m(&nearly);
        EXPECT_EQ(FindStatement("PATH", nullptr, SetStatement), 1);
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), ConfigTooLarge);
        EXPECT_EQ(m.Config(), nearly);
    }
    // An earlier overlong statement does not matter when a later one wins.
    std::string both = longLine + "SET PATH=C:\\X\r\n";
    {
        Machine m(&both);
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), 0);
        // The overlong line is copied through unchanged, since the last statement decides the
        // outcome.
        EXPECT_EQ(m.Config(), longLine + "SET PATH=C:\\X;D:\\BRENVK21\\VYRBIN;\r\n");
    }
    // A new statement line longer than 259 characters.
    std::string small = "REM\r\n";
    {
        Machine m(&small);
        // With "SET PATH=" in front the line would have 269 characters. This limit concerns
        // appended lines; a statement already in the file may be longer.
        std::string value(260, 'V');
        EXPECT_EQ(UpdateStatement("PATH", value.c_str(), SetStatement, 1), ConfigTooLarge);
        EXPECT_EQ(m.Config(), small);
    }
}

TEST(ConfigSys, AStatementLineHoldsAtMost1023Characters) {
    struct Case {
        std::size_t length;   // of the statement line, without its line break
        int found;
        std::uint16_t result;
    } cases[] = {
        {1023, 1, 0},
        {1024, 2, ConfigTooLarge},
        {1025, 2, ConfigTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // "SET PATH=" takes 9 of the characters, so a line of 1,023 carries a value of 1,014.
        const std::string statement = "SET PATH=" + std::string(c.length - 9, 'A');
        const std::string text = statement + "\r\n";
        Machine m(&text);
        char value[ConfigLineSize];
        EXPECT_EQ(FindStatement("PATH", value, SetStatement), c.found);
        // For an overlong line the buffer comes back empty, not with a value cut short.
        EXPECT_EQ(std::string(value), c.found == 1 ? statement.substr(9) : "");
        // Replaces the value with a single character, so the old line's length alone decides the
        // result.
        EXPECT_EQ(UpdateStatement("PATH", "X", SetStatement, 0), c.result);
        EXPECT_EQ(m.Config(), c.result == 0 ? "SET PATH=X\r\n" : text);
    }
}

TEST(ConfigSys, RewriteKeepsAttributesAndFailsWhole) {
    std::string text = "REM\r\nSET PATH=C:\\X\r\n";
    {
        Machine m(&text, krn::attr::Hidden | krn::attr::System);
        // PATH is there and takes the way of the rewrite, LIB is missing and takes that of the
        // append. Both have to keep the attributes.
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), 0);
        EXPECT_EQ(UpdateStatement("LIB", "X;", SetStatement, 1), 0);
        EXPECT_EQ(m.Config(), "REM\r\nSET PATH=C:\\X;D:\\BRENVK21\\VYRBIN;\r\nSET LIB=X;\r\n");
        std::uint32_t attributes = 0;
        ASSERT_EQ(krn::QueryPathAttributes(kConfig, attributes), 0u);
        // Compares just these two bits; others, such as the archive bit, may change when the file
        // is written.
        EXPECT_EQ(attributes & (krn::attr::Hidden | krn::attr::System), krn::attr::Hidden | krn::attr::System);
    }
    {
        // A read-only file: the rewrite fails with 1, the append with the open's code.
        Machine m(&text, krn::attr::ReadOnly);
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), ConfigRewriteFailed);
        EXPECT_EQ(UpdateStatement("LIB", "X;", SetStatement, 1), krn::err::AccessDenied);
        EXPECT_EQ(m.Config(), text);
    }
    {
        // Held open by another program that lets nobody write.
        Machine m(&text);
        krn::HFile h = krn::kNoFile;
        std::uint32_t act = 0;
        // The test itself plays the other program. Its handle must stay open across both updates
        // for the sharing conflict to arise.
        ASSERT_EQ(krn::Open(kConfig, h, act, 0, krn::open::OpenIfExists, krn::mode::ReadOnly | krn::mode::DenyWrite), 0u);
        // The rewrite reports its own general code whatever the cause, while the append passes on
        // the code of the failed open.
        EXPECT_EQ(UpdateStatement("PATH", kBin, SetStatement, 1), ConfigRewriteFailed);
        EXPECT_EQ(UpdateStatement("LIB", "X;", SetStatement, 1), krn::err::SharingViolation);
        // Closed before the file is compared, so that the test's own handle cannot get in the way.
        krn::Close(h);
        EXPECT_EQ(m.Config(), text);
    }
}

TEST(ConfigSys, DiskFullLeavesTheOldFile) {
    std::string text = "REM\r\nSET PATH=C:\\X\r\n" + std::string(3000, 'R') + "\r\n";
    TestMachine tm;
    // The merge lengthens the file by 20 bytes, twice the room left, so the write has to run out
    // of space. TestMachine is used directly because Machine offers no way to set a drive's size.
    tm.Drive('C', "VYR_BOOT", text.size() + 10);   // room for 10 more bytes
    tm.File(kConfig, text);
    tm.Open();
    std::strcpy(BootDrive, "C:");
    std::uint16_t rc = UpdateStatement("PATH", kBin, SetStatement, 1);
    EXPECT_EQ(rc, ConfigRewriteFailed);
    // The whole old text must still be there, neither cut off nor partly overwritten, as the
    // machine starts from this file.
    EXPECT_EQ(TestMachine::Slurp(tm.Host(kConfig)), text);
}

}  // namespace
