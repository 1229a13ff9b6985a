/*
 * Checks how VYR paths are normalised, matched to host files without regard to case, and kept
 * inside their drive. FullPath is tested as work on the text alone, while ResolvePath is tested
 * against directories on a small test machine, which the fixture builds anew for each test. Other
 * tests cover the way back from a host path to a VYR path, wildcards, and the current directory
 * and disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;

namespace {

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        // The stored names mix upper and lower case on purpose, so a result shows whether it
        // carries the stored spelling or the one that was asked for.
        m.File("C:\\Dir\\Sub\\File.TXT", "x").File("C:\\Dir\\other.c", "y").Dir("D:\\Data");
        m.Open();
    }
    TestMachine m;
};

TEST_F(Paths, FullPathNormalises) {
    // Only the drive letter is made upper case; "dir" stays "dir" although the directory is stored
    // as "Dir". In the third row "." is dropped and ".." takes "Sub" away, which leaves
    // C:\Dir\other.c. The rows without a drive or a leading backslash rely on C being the current
    // drive and on the current directories still being the roots.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"c:\\dir\\sub", "C:\\dir\\sub"},
        {"C:/Dir/Sub/", "C:\\Dir\\Sub"},
        {"C:\\Dir\\.\\Sub\\..\\other.c", "C:\\Dir\\other.c"},
        {"C:\\..\\..\\..\\etc\\passwd", "C:\\etc\\passwd"},   // clamped at the drive root
        {"\\Dir", "C:\\Dir"},
        {"Dir\\Sub", "C:\\Dir\\Sub"},
        {"D:Data", "D:\\Data"},
        {"E:", "E:\\"},
    };
    for (const auto& c : cases) {
        std::string full;
        ASSERT_EQ(krn::FullPath(c.in, full), krn::err::Ok) << c.in;
        EXPECT_EQ(full, c.out) << c.in;
    }
}

TEST_F(Paths, ResolvesCaseInsensitivelyPreservingStoredCase) {
    krn::ResolvedPath r;
    ASSERT_EQ(krn::ResolvePath("c:\\DIR\\sub\\file.txt", r), krn::err::Ok);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.vyrPath, "C:\\Dir\\Sub\\File.TXT");
    EXPECT_EQ(r.hostPath, m.Host("C:\\Dir\\Sub\\File.TXT"));
    // A new name keeps the case it was given.
    ASSERT_EQ(krn::ResolvePath("C:\\DIR\\NewFile.Dat", r), krn::err::Ok);
    // A missing last component is no error: the call answers Ok with exists false, and the
    // directory part is still corrected from "DIR" to "Dir".
    EXPECT_FALSE(r.exists);
    EXPECT_EQ(r.vyrPath, "C:\\Dir\\NewFile.Dat");
}

TEST_F(Paths, ExactMatchWinsOverCaseVariant) {
    // Needs a host file system that tells case apart; on another one the second file would replace
    // the first.
    m.File("C:\\Dir\\ABC", "upper").File("C:\\Dir\\abc", "lower");
    krn::ResolvedPath r;
    ASSERT_EQ(krn::ResolvePath("C:\\Dir\\abc", r), krn::err::Ok);
    EXPECT_EQ(TestMachine::Slurp(r.hostPath), "lower");
    ASSERT_EQ(krn::ResolvePath("C:\\Dir\\ABC", r), krn::err::Ok);
    EXPECT_EQ(TestMachine::Slurp(r.hostPath), "upper");
}

TEST_F(Paths, Refusals) {
    std::string longName(300, 'a');
    // The limit covers the whole path with its "C:\": 3 + 256 = 259 passes and 3 + 257 = 260 does
    // not. Q is no drive at all, while A exists but holds no medium, hence the two different
    // codes. A missing directory and a file used as a directory both give PathNotFound.
    struct Case {
        std::string in;
        krn::Rc rc;
    } cases[] = {
        {"C:\\" + longName, krn::err::FilenameTooLong},
        {"C:\\" + std::string(256, 'b'), krn::err::Ok},                       // 259 characters
        {"C:\\" + std::string(257, 'b'), krn::err::FilenameTooLong},           // 260
        {"Q:\\X", krn::err::InvalidDrive},
        {"A:\\X", krn::err::NotReady},
        {"C:\\Missing\\File", krn::err::PathNotFound},
        {"C:\\Dir\\other.c\\x", krn::err::PathNotFound},
        {"C:\\a<b", krn::err::InvalidName},
        {"C:\\a|b", krn::err::InvalidName},
    };
    for (const auto& c : cases) {
        krn::ResolvedPath r;
        EXPECT_EQ(krn::ResolvePath(c.in, r), c.rc) << c.in.substr(0, 40) << " (" << c.in.size() << ")";
    }
}

TEST_F(Paths, SymbolicLinksOutsideTheDriveAreRefused) {
    std::filesystem::create_directory_symlink("/etc", m.Host("C:\\Escape"));
    std::filesystem::create_symlink("/etc/passwd", m.Host("C:\\Dir\\pw"));
    // A link whose target stays inside the drive is followed, and names below it are still matched
    // in any case.
    std::filesystem::create_directory_symlink(m.Host("C:\\Dir\\Sub"), m.Host("C:\\Inside"));
    krn::ResolvedPath r;
    EXPECT_EQ(krn::ResolvePath("C:\\Escape\\passwd", r), krn::err::AccessDenied);
    EXPECT_EQ(krn::ResolvePath("C:\\Dir\\pw", r), krn::err::AccessDenied);
    std::string data;
    EXPECT_NE(krn::ReadWholeFile("C:\\Escape\\passwd", data), krn::err::Ok);
    EXPECT_EQ(krn::ResolvePath("C:\\inside\\file.txt", r), krn::err::Ok);
    EXPECT_TRUE(r.exists);
}

TEST_F(Paths, DotDotNeverLeavesTheDrive) {
    std::string data;
    // machine.ini lies in the machine's root, outside the drive directories. The path is clamped
    // to C:\machine.ini, which does not exist, so the answer is FileNotFound.
    EXPECT_EQ(krn::ReadWholeFile("C:\\..\\..\\machine.ini", data), krn::err::FileNotFound);
    EXPECT_EQ(krn::ReadWholeFile("C:\\Dir\\..\\..\\..\\Dir\\other.c", data), krn::err::Ok);
    EXPECT_EQ(data, "y");
}

TEST(Wildcards, Match) {
    // '?' stands for exactly one character. A final ".*" may match nothing, so "*.*" takes "NODOT"
    // and "DLL.*" takes "DLL".
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "ANY.TXT", true},
        {"*.*", "NODOT", true},
        {"*.c", "MAIN.C", true},
        {"*.c", "MAIN.CPP", false},
        {"*.*", "a.b.c", true},
        {"a*c", "a.b.c", true},       // '*' runs over dots
        {"?", "ab", false},
        {"??.sys", "GX.SYS", true},
        {"vyrkrnl*", "VYRKRNLD", true},
        {"DLL.*", "DLL", true},
        {"*.SYS", "x.sy", false},
        {"", "", true},
        {"abc", "ABC", true},
    };
    for (const auto& c : cases) EXPECT_EQ(krn::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(Paths, HostFilesMapBackToTheirDrive) {
    // Opened a second time because drive A has gained a medium since SetUp opened the machine.
    m.Medium("DISK1", "VYR BRVK 1").Insert('A', "DISK1").File("A:\\INSTALL.EXE", "x").Open();
    std::string vyr;
    ASSERT_EQ(krn::HostToVyrPath(m.Host("C:\\Dir\\Sub\\File.TXT"), vyr), krn::err::Ok);
    EXPECT_EQ(vyr, "C:\\Dir\\Sub\\File.TXT");
    ASSERT_EQ(krn::HostToVyrPath(m.Host("A:\\INSTALL.EXE"), vyr), krn::err::Ok);
    EXPECT_EQ(vyr, "A:\\INSTALL.EXE");
    EXPECT_EQ(krn::HostToVyrPath("/etc/passwd", vyr), krn::err::FileNotFound);
    EXPECT_EQ(krn::HostToVyrPath(m.Root() + "/machine.ini", vyr), krn::err::FileNotFound);
}

TEST_F(Paths, CurrentDirectoryAndDisk) {
    ASSERT_EQ(krn::SetCurrentDir("C:\\dir\\sub"), krn::err::Ok);
    std::string dir;
    ASSERT_EQ(krn::QueryCurrentDir(0, dir), krn::err::Ok);
    // The answer has the stored spelling and neither drive letter nor leading backslash.
    EXPECT_EQ(dir, "Dir\\Sub");
    krn::ResolvedPath r;
    ASSERT_EQ(krn::ResolvePath("file.txt", r), krn::err::Ok);
    EXPECT_TRUE(r.exists);
    ASSERT_EQ(krn::SetDefaultDisk(4), krn::err::Ok);
    std::uint32_t disk, map;
    krn::QueryCurrentDisk(disk, map);
    EXPECT_EQ(disk, 4u);
    // Disk numbers count from 1 but map bits from 0: disk 4 is D, which is bit 3. The bits set are
    // A, C, D and E, 29 in all. B is missing, so choosing disk 2 fails below.
    EXPECT_EQ(map, (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_EQ(krn::SetDefaultDisk(2), krn::err::InvalidDrive);
    EXPECT_EQ(krn::SetCurrentDir("C:\\Dir\\other.c"), krn::err::PathNotFound);
}

}  // namespace
