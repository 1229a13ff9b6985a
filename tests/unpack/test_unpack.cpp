// The unpack utility run as the installer runs it: a child process on a test machine, its
// standard output and error in one pipe, read byte by byte and split at carriage returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tests/pack/packbytes.h"
#include "tests/support/testmachine.h"
#include "tests/support/unnamedfiles.h"
#include "tests/support/waits.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using krn::Rc;

struct Output {
    Rc start = 0;
    std::string raw;                  // every byte the utility wrote
    std::vector<std::string> lines;   // split as the installer splits them
    std::uint32_t exitCode = 0;

    // The lines that begin with "-": the files written, by the path the installer takes
    // from the character before the first ":".
    std::vector<std::string> Progress() const {
        std::vector<std::string> r;
        for (const auto& l : lines)
            if (!l.empty() && l[0] == '-') r.push_back(l.substr(l.find(':') - 1));
        return r;
    }
    const std::string& Last() const { return lines.back(); }
};

// Starts the utility from an argument block, as the installer does, and reads its output.
Output RunBlock(std::string_view program, std::string_view name, std::string_view args) {
    Output r;
    krn::HFile rd = krn::kNoFile, wr = krn::kNoFile;
    EXPECT_EQ(krn::CreatePipe(rd, wr, 0), 0u);
    krn::StartOptions o;
    o.stdOut = wr;
    o.stdErr = wr;
    std::string block(name);
    block += '\0';
    block += args;
    block += '\0';
    block += '\0';
    krn::Pid pid = 0;
    r.start = krn::StartProgramBlock(program, block.data(), block.size(), o, pid);
    krn::Close(wr);
    if (r.start == 0) {
        char c;
        std::uint32_t n = 0;
        std::string line;
        while (krn::Read(rd, &c, 1, n) == 0 && n == 1) {
            r.raw += c;
            if (c == '\r') {
                r.lines.push_back(line);
                line.clear();
            } else if (c != '\n') {
                line += c;
            }
        }
        if (!line.empty()) r.lines.push_back(line);
        krn::ChildResult cr;
        EXPECT_EQ(krn::WaitChild(pid, cr), 0u);
        r.exitCode = cr.exitCode;
    }
    krn::Close(rd);
    return r;
}

Output RunUnpack(std::string_view args) { return RunBlock("C:\\VYR\\UNPACK.EXE", "C:\\VYR\\UNPACK", args); }

// The protocol: lines in CR LF, none longer than 259 characters, information and progress
// lines and then exactly one closing line (leading blank) or error line (three letters and
// four digits), which is the last.
void ExpectProtocol(const Output& r) {
    ASSERT_EQ(r.start, 0u);
    ASSERT_FALSE(r.lines.empty());
    std::string joined;
    for (const auto& l : r.lines) joined += l + "\r\n";
    EXPECT_EQ(r.raw, joined) << "every line ends in CR LF, and only there";
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        const std::string& l = r.lines[i];
        EXPECT_LE(l.size(), 259u) << l;
        bool last = i + 1 == r.lines.size();
        bool progress = !l.empty() && l[0] == '-';
        bool end = !l.empty() && l[0] == ' ';
        bool info = !progress && !end && l.size() >= 2 && l[1] == ':';
        if (!last) {
            EXPECT_TRUE(progress || info) << "line " << i << ": " << l;
        } else if (!end) {
            ASSERT_GE(l.size(), 9u) << l;
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(l[k]))) << l;
            for (int k = 3; k < 7; ++k) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(l[k]))) << l;
        }
    }
}

// The error number the installer reads: characters 4 to 7 of the error line.
int ErrorNumber(const Output& r) { return std::stoi(r.Last().substr(3, 4)); }

std::string Packed(std::vector<pack::Member> ms) {
    std::string out;
    EXPECT_EQ(pack::Pack(ms, out), 0u);
    return out;
}

std::string Text(std::size_t n, const char* word = "sample") {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += std::string(word) + " line " + std::to_string(i) + "\r\n";
    s.resize(n);
    return s;
}

std::string Random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

std::string Content(std::string_view path) {
    std::string d;
    EXPECT_EQ(krn::ReadWholeFile(path, d), 0u) << path;
    return d;
}

bool Exists(std::string_view path) {
    krn::FileStatus st;
    return krn::QueryPathInfo(path, st) == 0;
}

// Every name in a directory, hidden and system ones too: no temporary file may be left.
std::vector<std::string> Names(std::string_view dir) {
    std::vector<std::string> r;
    krn::HDir h;
    krn::FindEntry e;
    std::string pattern = std::string(dir) + "\\*";
    if (krn::FindFirst(pattern, krn::attr::Hidden | krn::attr::System | krn::attr::Directory, h, e) != 0) return r;
    do
        if (e.name != "." && e.name != "..") r.push_back(e.name);
    while (krn::FindNext(h, e) == 0);
    krn::FindClose(h);
    return r;
}

// Every name in a directory as the host sees it: the kernel's hidden temporaries too.
std::vector<std::string> HostNames(const brv::test::TestMachine& m, std::string_view dir) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(m.Host(dir))) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

class Unpack : public ::testing::Test {
protected:
    void SetUp() override {
        m.Medium("DISK1", "VYR BRVK 1").Insert('A', "DISK1");
        m.File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile());
        m.Open();
        Install("C:\\VYR\\UNPACK.EXE");
    }
    void Install(std::string_view vyrPath) {
        std::string host = m.Host(vyrPath);
        fs::create_directories(fs::path(host).parent_path());
        fs::copy_file(brv::test::BuildProgram("unpack"), host, fs::copy_options::overwrite_existing);
    }
    brv::test::TestMachine m;
};

TEST_F(Unpack, AGoodRunNamesEveryFileWrittenAndEndsWithABlankLine) {
    const std::string hello = "int main(void) { return 0; }\r\n", big = Text(400000);
    m.File("A:\\SAMPLES\\HELLO.C", Packed({{"HELLO.C", 0, 0, hello}}))
        .File("A:\\SAMPLES\\BIG.TXT", Packed({{"BIG.TXT", 0x01, 0, big}}))
        .File("A:\\SAMPLES\\INCLUDE.PAK", Packed({{"INCLUDE\\DEFS.H", 0, 0, "#define X 1\r\n"}, {"INCLUDE\\SYS\\IO.H", 0, 0, "io"}}))
        .File("A:\\SAMPLES\\MAKEFILE", "plain: copied unchanged\r\n")
        .Dir("A:\\SAMPLES\\SUBDIR");
    Output r = RunUnpack("A:\\SAMPLES\\* C:\\BRENVK21\\C\\SAMPLES");
    ExpectProtocol(r);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.Last()[0], ' ') << r.Last();
    EXPECT_EQ(r.Progress(), (std::vector<std::string>{
                                "C:\\BRENVK21\\C\\SAMPLES\\BIG.TXT",
                                "C:\\BRENVK21\\C\\SAMPLES\\HELLO.C",
                                "C:\\BRENVK21\\C\\SAMPLES\\INCLUDE\\DEFS.H",
                                "C:\\BRENVK21\\C\\SAMPLES\\INCLUDE\\SYS\\IO.H",
                                "C:\\BRENVK21\\C\\SAMPLES\\MAKEFILE",
                            }));
    // Each source is announced in an information line before its files.
    EXPECT_EQ(r.lines[0], "A:\\SAMPLES\\BIG.TXT");
    EXPECT_EQ(Content("C:\\BRENVK21\\C\\SAMPLES\\HELLO.C"), hello);
    EXPECT_EQ(Content("C:\\BRENVK21\\C\\SAMPLES\\BIG.TXT"), big);
    EXPECT_EQ(Content("C:\\BRENVK21\\C\\SAMPLES\\INCLUDE\\SYS\\IO.H"), "io");
    EXPECT_EQ(Content("C:\\BRENVK21\\C\\SAMPLES\\MAKEFILE"), "plain: copied unchanged\r\n");
    std::uint32_t a = 0;
    ASSERT_EQ(krn::QueryPathAttributes("C:\\BRENVK21\\C\\SAMPLES\\BIG.TXT", a), 0u);
    EXPECT_EQ(a, krn::attr::ReadOnly | krn::attr::Archive);
    ASSERT_EQ(krn::QueryPathAttributes("C:\\BRENVK21\\C\\SAMPLES\\HELLO.C", a), 0u);
    EXPECT_EQ(a, krn::attr::Archive);
    EXPECT_EQ(Names("C:\\BRENVK21\\C\\SAMPLES"), (std::vector<std::string>{"BIG.TXT", "HELLO.C", "INCLUDE", "MAKEFILE"}));
}

TEST_F(Unpack, ExistingFilesAreReplacedAndOthersLeftAlone) {
    m.File("A:\\DLL\\X.DLL", Packed({{"X.DLL", 0, 0, "new"}}))
        .File("C:\\BRENVK21\\DLL\\X.DLL", "old contents")
        .File("C:\\BRENVK21\\DLL\\KEEP.DLL", "keep");
    Output r = RunUnpack("A:\\DLL\\* C:\\BRENVK21\\DLL");
    ExpectProtocol(r);
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"C:\\BRENVK21\\DLL\\X.DLL"});
    EXPECT_EQ(Content("C:\\BRENVK21\\DLL\\X.DLL"), "new");
    EXPECT_EQ(Content("C:\\BRENVK21\\DLL\\KEEP.DLL"), "keep");
    EXPECT_EQ(Names("C:\\BRENVK21\\DLL"), (std::vector<std::string>{"KEEP.DLL", "X.DLL"}));
}

// The members go in place together at the end: one named twice (in any case) is the later one.
TEST_F(Unpack, AMemberNamedTwiceInAPackageEndsAsTheLaterOne) {
    m.File("A:\\TWICE.PAK", Packed({{"DLL\\X.DLL", 0, 0, "first"}, {"dll\\x.dll", 0, 0, "second"}}));
    Output r = RunUnpack("A:\\TWICE.PAK C:\\OUT");
    ExpectProtocol(r);
    EXPECT_EQ(r.Last(), " 2 file(s) written.");
    EXPECT_EQ(Content("C:\\OUT\\DLL\\X.DLL"), "second");
    EXPECT_EQ(HostNames(m, "C:\\OUT\\DLL"), std::vector<std::string>{"X.DLL"});
}

// A package holds its first members as files with no name and writes the rest under
// temporary names: all of them are in place at the end, and no temporary is left.
TEST_F(Unpack, APackageOfManyMembersPutsEveryOneInPlace) {
    std::vector<pack::Member> members;
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        names.push_back("M" + std::to_string(100 + i) + ".TXT");
        members.push_back({names.back(), i == 99 ? 0x01u : 0u, 0, "member " + std::to_string(i)});
    }
    m.File("A:\\MANY.PAK", Packed(members)).File("C:\\OUT\\M150.TXT", "old");
    Output r = RunUnpack("A:\\MANY.PAK C:\\OUT");
    ExpectProtocol(r);
    EXPECT_EQ(r.Last(), " 100 file(s) written.");
    EXPECT_EQ(HostNames(m, "C:\\OUT"), names);
    EXPECT_EQ(Content("C:\\OUT\\M100.TXT"), "member 0");
    EXPECT_EQ(Content("C:\\OUT\\M150.TXT"), "member 50");
    EXPECT_EQ(Content("C:\\OUT\\M199.TXT"), "member 99");
    std::uint32_t a = 0;
    ASSERT_EQ(krn::QueryPathAttributes("C:\\OUT\\M199.TXT", a), 0u);
    EXPECT_EQ(a, krn::attr::ReadOnly | krn::attr::Archive);
}

TEST_F(Unpack, AFullDiskFailsOnTheFileItNamesLastAndLeavesNothingHalfWritten) {
    m.Drive('D', "SMALL", 256 * 1024);
    m.Open();
    const std::string small = Text(1000), large = Random(300 * 1024, 7);
    m.File("A:\\TOOLS\\A.EXE", Packed({{"A.EXE", 0, 0, small}}))
        .File("A:\\TOOLS\\B.EXE", Packed({{"B.EXE", 0, 0, large}}))
        .File("A:\\TOOLS\\C.EXE", Packed({{"C.EXE", 0, 0, small}}))
        .File("D:\\BRENVK21\\BIN\\B.EXE", "the old B");
    Output r = RunUnpack("A:\\TOOLS\\* D:\\BRENVK21\\BIN");
    ExpectProtocol(r);
    EXPECT_EQ(ErrorNumber(r), 112);
    EXPECT_TRUE(r.Last().starts_with("SYS0112: There is not enough space on the disk.")) << r.Last();
    EXPECT_EQ(r.exitCode, 112u);
    // The installer takes the failed file from the last progress line.
    ASSERT_FALSE(r.Progress().empty());
    EXPECT_EQ(r.Progress().back(), "D:\\BRENVK21\\BIN\\B.EXE");
    EXPECT_EQ(Content("D:\\BRENVK21\\BIN\\A.EXE"), small);
    EXPECT_EQ(Content("D:\\BRENVK21\\BIN\\B.EXE"), "the old B");
    EXPECT_FALSE(Exists("D:\\BRENVK21\\BIN\\C.EXE"));
    EXPECT_EQ(Names("D:\\BRENVK21\\BIN"), (std::vector<std::string>{"A.EXE", "B.EXE"}));
}

TEST_F(Unpack, ATargetInUseIsASharingViolationAndKeepsItsContents) {
    m.File("A:\\DLL\\GX.DLL", Packed({{"GX.DLL", 0, 0, "fresh"}})).File("C:\\BRENVK21\\DLL\\GX.DLL", "loaded");
    krn::HFile held;
    std::uint32_t act;
    // A loaded module: held open with deny-write.
    ASSERT_EQ(krn::Open("C:\\BRENVK21\\DLL\\GX.DLL", held, act, 0, krn::open::OpenIfExists,
                        krn::mode::ReadOnly | krn::mode::DenyWrite),
              0u);
    Output r = RunUnpack("A:\\DLL\\* C:\\BRENVK21\\DLL");
    ExpectProtocol(r);
    EXPECT_EQ(ErrorNumber(r), 32);
    EXPECT_TRUE(r.Last().starts_with("SYS0032: The process cannot access the file because it is being used by another process."))
        << r.Last();
    EXPECT_EQ(r.Progress().back(), "C:\\BRENVK21\\DLL\\GX.DLL");
    EXPECT_EQ(Content("C:\\BRENVK21\\DLL\\GX.DLL"), "loaded");
    EXPECT_EQ(Names("C:\\BRENVK21\\DLL"), std::vector<std::string>{"GX.DLL"});
    // Once the holder lets go, the same run succeeds: what the installer's retry relies on.
    krn::Close(held);
    Output again = RunUnpack("A:\\DLL\\* C:\\BRENVK21\\DLL");
    ExpectProtocol(again);
    EXPECT_EQ(again.Last()[0], ' ');
    EXPECT_EQ(Content("C:\\BRENVK21\\DLL\\GX.DLL"), "fresh");
}

TEST_F(Unpack, DamagedAndHostileFilesAreRefusedWithTheirNumber) {
    std::string badCrc = testpack::File({testpack::Raw("GOOD.TXT", "good"), testpack::Raw("NEW\\BAD.TXT", Random(400, 1))});
    badCrc[badCrc.size() - 5] ^= 0x20;
    std::string truncated = Packed({{"GOOD.TXT", 0, 0, "good"}, {"CUT.TXT", 0, 0, Text(5000)}});
    truncated.resize(truncated.size() - 10);
    std::string wrongMark = Packed({{"GOOD.TXT", 0, 0, "good"}});
    wrongMark[6] = 'X';
    struct Case {
        const char* what;
        std::string bytes;
        int number;
        std::vector<std::string> progress;   // the files announced before the error
    } cases[] = {
        {"data against its check value", badCrc, 1903, {"C:\\OUT\\GOOD.TXT", "C:\\OUT\\NEW\\BAD.TXT"}},
        {"a cut file", truncated, 1901, {}},
        {"a damaged file header", wrongMark, 1902, {}},
        {"a newer format", testpack::File({testpack::Raw("GOOD.TXT", "good")}, 2), 1905, {}},
        {"an absolute name", testpack::File({testpack::Raw("GOOD.TXT", "good"), testpack::Raw("\\VYR\\EVIL.DLL", "x")}), 1904, {}},
        {"a drive letter", testpack::File({testpack::Raw("GOOD.TXT", "good"), testpack::Raw("C:\\EVIL.DLL", "x")}), 1904, {}},
        {"a climb out", testpack::File({testpack::Raw("GOOD.TXT", "good"), testpack::Raw("..\\..\\EVIL.DLL", "x")}), 1904, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m.File("A:\\PKG\\THE.PAK", c.bytes).File("C:\\OUT\\GOOD.TXT", "old");
        Output r = RunUnpack("A:\\PKG\\THE.PAK C:\\OUT");
        ExpectProtocol(r);
        EXPECT_EQ(ErrorNumber(r), c.number) << r.Last();
        EXPECT_EQ(r.Progress(), c.progress);
        EXPECT_EQ(r.exitCode, 1u);
        // A refused package changes nothing: the good member before the damaged one is not put
        // in place either, no temporary file is left, and nothing outside the destination appears.
        EXPECT_EQ(Content("C:\\OUT\\GOOD.TXT"), "old");
        EXPECT_EQ(Names("C:\\OUT"), std::vector<std::string>{"GOOD.TXT"});
        EXPECT_EQ(HostNames(m, "C:\\OUT"), std::vector<std::string>{"GOOD.TXT"});
        EXPECT_FALSE(Exists("C:\\VYR\\EVIL.DLL"));
        EXPECT_FALSE(Exists("C:\\EVIL.DLL"));
        fs::remove_all(m.Host("C:\\OUT"));
    }
}

// A carriage return in a source file's name would split its lines, and a blank after it would
// read as the end of a good run: such a directory is refused before anything is written.
TEST_F(Unpack, SourceNamesThatWouldBreakALineAreRefusedBeforeWriting) {
    m.File("A:\\ODD\\A.TXT", "a");
    for (const char* name : {"B\r 1 file(s) written.TXT", "B\nC.TXT", "B\x7F.TXT"}) {
        SCOPED_TRACE(name);
        {
            std::ofstream(fs::path(m.Host("A:\\ODD")) / name) << "b";
        }
        Output r = RunUnpack("A:\\ODD\\* C:\\OUT");
        ExpectProtocol(r);
        EXPECT_EQ(ErrorNumber(r), 123) << r.Last();
        EXPECT_TRUE(r.Progress().empty());
        EXPECT_FALSE(Exists("C:\\OUT\\A.TXT"));
        fs::remove(fs::path(m.Host("A:\\ODD")) / name);
    }
    Output r = RunUnpack("A:\\ODD\\* C:\\OUT");
    ExpectProtocol(r);
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"C:\\OUT\\A.TXT"});
}

TEST_F(Unpack, ReadOnlyTargetsAndDirectoriesInTheWayAreAccessDenied) {
    m.File("A:\\S\\R.TXT", Packed({{"R.TXT", 0, 0, "new"}}))
        .File("C:\\T\\R.TXT", "read-only", krn::attr::ReadOnly)
        .File("A:\\S2\\D.TXT", Packed({{"D.TXT", 0, 0, "new"}}))
        .Dir("C:\\T2\\D.TXT");
    Output r = RunUnpack("A:\\S\\* C:\\T");
    ExpectProtocol(r);
    EXPECT_EQ(ErrorNumber(r), 5);
    EXPECT_EQ(Content("C:\\T\\R.TXT"), "read-only");
    Output d = RunUnpack("A:\\S2\\* C:\\T2");
    ExpectProtocol(d);
    EXPECT_EQ(ErrorNumber(d), 5);
}

TEST_F(Unpack, ABareDriveMeansItsRootAsTheDebugScriptsUseIt) {
    m.File("A:\\symbols.pak", Packed({{"VYR\\DLL\\GXWIN.SYM", 0, 0, "sym1"}, {"VYR\\DLL\\QZSHELL.SYM", 0, 0, "sym2"}}));
    // The current directory of C: is not the root: the bare drive still means the root.
    ASSERT_EQ(krn::CreateDir("C:\\WORK"), 0u);
    Output r;
    {
        krn::HFile rd, wr;
        ASSERT_EQ(krn::CreatePipe(rd, wr, 0), 0u);
        krn::StartOptions o;
        o.stdOut = o.stdErr = wr;
        o.currentDir = "C:\\WORK";
        krn::Pid pid;
        ASSERT_EQ(krn::StartProgram("C:\\VYR\\UNPACK.EXE", "A:\\symbols.pak     C:", o, pid), 0u);
        krn::Close(wr);
        char buf[4096];
        std::uint32_t n;
        while (krn::Read(rd, buf, sizeof buf, n) == 0 && n) r.raw.append(buf, n);
        krn::Close(rd);
        krn::ChildResult cr;
        krn::WaitChild(pid, cr);
        r.exitCode = cr.exitCode;
    }
    EXPECT_EQ(r.exitCode, 0u) << r.raw;
    EXPECT_NE(r.raw.find("-C:\\VYR\\DLL\\GXWIN.SYM\r\n"), std::string::npos) << r.raw;
    EXPECT_EQ(Content("C:\\VYR\\DLL\\GXWIN.SYM"), "sym1");
    EXPECT_EQ(Content("C:\\VYR\\DLL\\QZSHELL.SYM"), "sym2");
    EXPECT_FALSE(Exists("C:\\WORK\\VYR"));
}

TEST_F(Unpack, BadCommandLinesAndSourcesAreOneErrorLine) {
    m.File("A:\\S\\F.TXT", "x");
    struct Case {
        const char* what;
        const char* args;
        int number;
    } cases[] = {
        {"no arguments", "", 1906},
        {"one argument", "A:\\S\\*", 1906},
        {"three arguments", "A:\\S\\* C:\\T C:\\U", 1906},
        {"nothing matches", "A:\\S\\*.EXE C:\\T", 2},
        {"no such file", "A:\\S\\NONE.TXT C:\\T", 2},
        {"no such directory", "A:\\NODIR\\* C:\\T", 3},
        {"no such drive", "Q:\\S\\* C:\\T", 15},
        {"a name the system cannot hold", "A:\\S\\* C:\\T<>", 123},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Output r = RunUnpack(c.args);
        ExpectProtocol(r);
        EXPECT_EQ(r.lines.size(), 1u) << r.raw;
        EXPECT_EQ(ErrorNumber(r), c.number) << r.Last();
        EXPECT_NE(r.exitCode, 0u);
    }
    EXPECT_FALSE(Exists("C:\\T"));
}

TEST_F(Unpack, AnEmptyDriveIsNotReady) {
    m.File("A:\\S\\F.TXT", "x");
    m.Insert('A', "");
    Output r = RunUnpack("A:\\S\\* C:\\T");
    ExpectProtocol(r);
    EXPECT_EQ(ErrorNumber(r), 21);
}

// A "-" line is the target's path and one character more: a target of 258 characters is the
// longest one a line can carry; one more is refused before anything is written.
TEST_F(Unpack, TargetsUpToTheLongestALineCarriesAreWrittenAndLongerOnesRefusedBeforeWriting) {
    const std::string deep = "C:\\" + std::string(120, 'D') + "\\" + std::string(120, 'E');   // 244 characters
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int number;   // 0: written
    } cases[] = {
        {"the longest target", {std::string(9, 'L') + ".TXT"}, 0},
        {"one character longer", {std::string(10, 'L') + ".TXT"}, 206},
        {"a short member before a long one", {"SHORT.TXT", std::string(20, 'L') + ".TXT"}, 206},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<pack::Member> members;
        for (const auto& n : c.names) members.push_back({n, 0, 0, "contents of " + n});
        m.File("A:\\S\\F.PAK", Packed(members));
        Output r = RunUnpack("A:\\S\\F.PAK " + deep);
        ExpectProtocol(r);
        if (c.number == 0) {
            EXPECT_EQ(r.Last()[0], ' ') << r.Last();
            const std::string target = deep + "\\" + c.names[0];
            ASSERT_EQ(target.size(), 258u);
            EXPECT_EQ(r.Progress(), std::vector<std::string>{target});
            EXPECT_EQ(Content(target), "contents of " + c.names[0]);
        } else {
            EXPECT_EQ(ErrorNumber(r), c.number) << r.Last();
            EXPECT_TRUE(r.Progress().empty());
            EXPECT_TRUE(Names(deep).empty());
        }
        fs::remove_all(m.Host("C:\\" + std::string(120, 'D')));
    }
}

// A utility killed outright (SIGKILL: no exit routine runs) in the middle of a package leaves
// nothing of it: its members are files with no name, which go with the process, and what they
// took of a capped drive is free again for the next user.
TEST_F(Unpack, AKilledRunLeavesNothingOfItsPackage) {
    m.Drive('F', "CAPPED", 1ull << 32);
    m.Open();
    std::vector<pack::Member> members;
    for (int i = 0; i < 4; ++i) members.push_back({"PART" + std::to_string(i) + ".BIN", 0, 0, Random(16 << 20, i)});
    std::string packed;
    ASSERT_EQ(pack::Pack(members, packed, 0), 0u);
    m.File("A:\\BIG.PAK", packed);
    for (const std::string out : {"C:\\OUT", "F:\\OUT"}) {
        SCOPED_TRACE(out);
        m.File(out + "\\OLD.TXT", "old");
        std::uint64_t freeBefore = 0, freeAfter = 0;
        ASSERT_EQ(krn::QueryFreeBytes(out[0], freeBefore), 0u);
        // Killed the moment a member is seen being written: each write to a file with no name
        // shows as a change in its directory. A loaded host can keep the test from running
        // until the utility has ended on its own, with its whole package in place: that run
        // is put back and the kill tried again, a few times at most.
        krn::ChildResult cr;
        for (int tries = 0; tries < 5; ++tries) {
            krn::HFile rd = krn::kNoFile, wr = krn::kNoFile;
            ASSERT_EQ(krn::CreatePipe(rd, wr, 0), 0u);
            krn::StartOptions o;
            o.stdOut = o.stdErr = wr;
            krn::Pid pid = 0;
            ASSERT_EQ(krn::StartProgram("C:\\VYR\\UNPACK.EXE", "A:\\BIG.PAK " + out, o, pid), 0u);
            krn::Close(wr);
            const bool writing = brv::test::WaitForChange(m.Host(out), [&] {
                if (!brv::test::HoldsUnnamedFile(static_cast<pid_t>(pid), m.Host(out))) return false;
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                return true;
            });
            if (!writing) ::kill(static_cast<pid_t>(pid), SIGKILL);
            cr = {};
            ASSERT_EQ(krn::WaitChild(pid, cr), 0u);
            krn::Close(rd);
            ASSERT_TRUE(writing) << "the utility wrote no member in time";
            if (cr.signalled) break;
            ASSERT_EQ(HostNames(m, out), (std::vector<std::string>{"OLD.TXT", "PART0.BIN", "PART1.BIN", "PART2.BIN", "PART3.BIN"}))
                << "the utility ended on its own without its whole package";
            for (int i = 0; i < 4; ++i) ASSERT_EQ(krn::ForceDelete(out + "\\PART" + std::to_string(i) + ".BIN"), 0u);
        }
        ASSERT_TRUE(cr.signalled) << "the utility ended on its own before each of the kills";
        EXPECT_EQ(HostNames(m, out), std::vector<std::string>{"OLD.TXT"});
        ASSERT_EQ(krn::QueryFreeBytes(out[0], freeAfter), 0u);
        if (out[0] == 'F') {
            EXPECT_EQ(freeAfter, freeBefore);
        }
    }
}

TEST_F(Unpack, WithoutAMessageFileTheErrorLineStillCarriesItsNumber) {
    ASSERT_EQ(krn::ForceDelete("C:\\VYR\\QMS001.MSG"), 0u);
    Output r = RunUnpack("A:\\NODIR\\* C:\\T");
    ExpectProtocol(r);
    EXPECT_EQ(ErrorNumber(r), 3);
    EXPECT_TRUE(r.Last().starts_with("SYS0003: SYS0318: ")) << r.Last();
}

TEST_F(Unpack, AsBkxferFromTheBootDriveWithTheInstallersArgumentBlock) {
    Install("C:\\BKXFER.EXE");
    m.File("A:\\BRENVK21\\BOOK\\GUIDE.INF", Packed({{"GUIDE.INF", 0, 0, Text(20000, "book")}}));
    Output r = RunBlock("C:\\bkxfer.exe", "C:\\bkxfer", "A:\\BRENVK21\\BOOK\\* C:\\BRENVK21\\BOOK");
    ExpectProtocol(r);
    EXPECT_EQ(r.Last()[0], ' ');
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"C:\\BRENVK21\\BOOK\\GUIDE.INF"});
    EXPECT_EQ(Content("C:\\BRENVK21\\BOOK\\GUIDE.INF"), Text(20000, "book"));
}

// A package of several small members whose second target cannot be replaced (held open by a
// running program, or read-only): the run fails with that target's error, and none of the
// package's members is put in place, neither the one before it nor the one after. The target
// that was in the way keeps its contents, and nothing of the package is left behind.
TEST_F(Unpack, APackageWithOneTargetInTheWayPutsNoneOfItsMembersInPlace) {
    struct Case {
        const char* what;
        bool held;   // held open with deny-write; else read-only
        int error;
    } cases[] = {{"held open", true, 32}, {"read-only", false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = std::string("C:\\") + (c.held ? "HELD" : "RO");
        m.File("A:\\" + std::string(c.held ? "HELD" : "RO") + "\\PKG.DAT",
               Packed({{"FIRST.TXT", 0, 0, "new first"}, {"SECOND.TXT", 0, 0, "new second"}, {"THIRD.TXT", 0, 0, "new third"}}))
            .File(dir + "\\FIRST.TXT", "old first")
            .File(dir + "\\SECOND.TXT", "old second", c.held ? 0 : krn::attr::ReadOnly);
        krn::HFile held = krn::kNoFile;
        std::uint32_t act = 0;
        if (c.held) {
            ASSERT_EQ(krn::Open(dir + "\\SECOND.TXT", held, act, 0, krn::open::OpenIfExists,
                                krn::mode::ReadOnly | krn::mode::DenyWrite),
                      0u);
        }
        Output r = RunUnpack(std::string("A:\\") + (c.held ? "HELD" : "RO") + "\\* " + dir);
        if (held != krn::kNoFile) krn::Close(held);
        ExpectProtocol(r);
        EXPECT_EQ(ErrorNumber(r), c.error) << r.Last();
        EXPECT_EQ(Content(dir + "\\FIRST.TXT"), "old first");
        EXPECT_EQ(Content(dir + "\\SECOND.TXT"), "old second");
        EXPECT_FALSE(Exists(dir + "\\THIRD.TXT"));
        EXPECT_EQ(HostNames(m, dir), (std::vector<std::string>{"FIRST.TXT", "SECOND.TXT"}));
    }
}

}  // namespace
