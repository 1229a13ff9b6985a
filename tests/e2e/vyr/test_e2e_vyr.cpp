// Whole-program tests of vyr: a demo machine made by the real vyr, looked at through the real
// command shell, its diskettes changed, and the kit unpacked by the machine's own UNPACK.EXE
// read through a pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/testmachine.h"

namespace fs = std::filesystem;

namespace {

std::string Bin(const char* program) { return brv::test::BuildProgram(program); }

// Single-quotes a text for the host shell.
std::string Q(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

struct Result {
    int code = -1;
    std::string out;   // standard output and error, as the bytes came
};

Result RunVyr(const std::string& args) {
    Result r;
    std::string cmd = Bin("vyr") + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string l = out.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        at = end + 1;
    }
    return lines;
}

class Vyr : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "vyr-e2e-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        root_ = new std::string(::mkdtemp(buf.data()));
        made_ = new Result(RunVyr("new " + Q(*root_ + "/m") + " --demo"));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*root_, ec);
        delete root_;
        delete made_;
    }
    void SetUp() override {
        ASSERT_EQ(made_->code, 0) << made_->out;
        RunVyr("insert " + M() + " A: BRVK1");
    }
    static std::string M() { return Q(*root_ + "/m"); }
    static Result Shell(const std::string& line) { return RunVyr("shell " + M() + " " + Q(line)); }

    static std::string* root_;
    static Result* made_;
};
std::string* Vyr::root_;
Result* Vyr::made_;

TEST_F(Vyr, DirListsTheFirstDiskette) {
    Result r = Shell("dir a:\\");
    ASSERT_EQ(r.code, 0) << r.out;
    for (const char* name : {"READ.ME", "DISK.NUM", "BKXFER.EXE"}) EXPECT_NE(r.out.find(name), std::string::npos) << name;
    bool hasDir = false;
    for (const auto& l : Lines(r.out)) hasDir = hasDir || l.find("<DIR>") != std::string::npos;
    EXPECT_TRUE(hasDir) << r.out;
    EXPECT_NE(r.out.find("VYR BRVK 1"), std::string::npos) << r.out;
}

TEST_F(Vyr, VolNamesTheLabelOfTheDisketteInTheDrive) {
    Result r = Shell("vol a:");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("VYR BRVK 1"), std::string::npos) << r.out;

    ASSERT_EQ(RunVyr("insert " + M() + " a BRVK3").code, 0);
    r = Shell("vol a:");
    EXPECT_NE(r.out.find("VYR BRVK 3"), std::string::npos) << r.out;
    ASSERT_EQ(RunVyr("insert " + M() + " A: DEBUG1").code, 0);
    r = Shell("vol a:");
    EXPECT_NE(r.out.find("VYR DEBUG 1"), std::string::npos) << r.out;
    r = Shell("dir a:\\kelmora.doc");
    EXPECT_EQ(r.code, 0) << r.out;

    ASSERT_EQ(RunVyr("eject " + M() + " A:").code, 0);
    r = Shell("vol a:");
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("SYS0021"), std::string::npos) << r.out;   // not ready, as the message file words it
}

TEST_F(Vyr, InsertRefusesWhatTheMachineLacks) {
    Result r = RunVyr("insert " + M() + " A: BRVK9");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("BRVK9"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DEBUG2"), std::string::npos) << r.out;   // the media it has
    r = RunVyr("insert " + M() + " C: BRVK1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("no removable drive"), std::string::npos) << r.out;
    r = RunVyr("insert " + M() + " AB: BRVK1");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(Shell("vol a:").out.find("VYR BRVK 1") != std::string::npos, true);
}

TEST_F(Vyr, TheMachinesUnpackUtilityUnpacksTheKitThroughAPipe) {
    Result r = RunVyr("run " + M() + " " + Q("C:\\VYR\\UNPACK.EXE") + " " + Q("E:\\KIT\\C\\SAMPLES\\HELLO\\*") + " " +
                      Q("D:\\BRENVK21\\C\\SAMPLES\\HELLO"));
    ASSERT_EQ(r.code, 0) << r.out;
    // Every line ends in CR LF; the "-" lines name the files written; the last line starts with a blank.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::count(r.out.begin(), r.out.end(), '\r')) << r.out;
    std::vector<std::string> lines = Lines(r.out);
    std::vector<std::string> written;
    for (const auto& l : lines)
        if (!l.empty() && l[0] == '-') written.push_back(l.substr(1));
    for (const char* f : {"HELLO.C", "HELLO.DEF", "HELLO.EXE", "HELLO.H", "HELLO.ICO", "HELLO.RC", "MAKEFILE"})
        EXPECT_NE(std::find(written.begin(), written.end(), std::string("D:\\BRENVK21\\C\\SAMPLES\\HELLO\\") + f), written.end()) << f;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()[0], ' ') << r.out;
    std::ifstream in(*root_ + "/m/drives/d/BRENVK21/C/SAMPLES/HELLO/HELLO.C", std::ios::binary);
    std::stringstream hello;
    hello << in.rdbuf();
    EXPECT_NE(hello.str().find("#include \"hello.h\"\r\n"), std::string::npos);

    // The shell finds UNPACK.EXE on the PATH, as the debug installer's scripts call it.
    r = Shell("unpack e:\\debug\\2_45\\symbols.pak d:");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("-D:\\VYR\\DLL\\GXWIN.SYM"), std::string::npos) << r.out;
}

TEST_F(Vyr, RunPassesTheProgramsFailureOn) {
    Result r = RunVyr("run " + M() + " " + Q("C:\\VYR\\UNPACK.EXE") + " " + Q("A:\\NOWHERE\\*") + " " + Q("D:\\X"));
    EXPECT_NE(r.code, 0);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back().empty() && lines.size() > 1 ? lines[lines.size() - 2] : lines.back();
    ASSERT_GE(last.size(), 8u) << r.out;
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(last[0])) && std::isdigit(static_cast<unsigned char>(last[3])) &&
                std::isdigit(static_cast<unsigned char>(last[6])) && last[7] == ':')
        << last;
    r = RunVyr("run " + M() + " " + Q("A:\\NOPE.EXE"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("SYS0002"), std::string::npos) << r.out;
}

TEST_F(Vyr, TheDebugKitsDirectorySourceMatchesTheDemoKernel) {
    if (::access(Bin("kelmora").c_str(), X_OK) != 0) GTEST_SKIP() << "the build has no kelmora";
    ASSERT_EQ(RunVyr("insert " + M() + " A: DEBUG1").code, 0);
    // Option 1 (utilities and symbols) from D:\VYRDEBUG, then E to leave.
    std::string cmd = "printf 1e | " + Bin("vyr") + " run " + M() + " " + Q("A:\\KELMORA.EXE") + " C " +
                      Q("-sD:\\VYRDEBUG") + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << out;
    EXPECT_NE(out.find("Installation successful"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(*root_ + "/m/drives/c/VYR/DLL/GXWIN.SYM")) << out;
    EXPECT_TRUE(fs::exists(*root_ + "/m/drives/c/VYR/APPS/KELTRACE.EXE")) << out;
}

TEST_F(Vyr, NewRefusesAMachineThatIsThere) {
    Result r = RunVyr("new " + M());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("not an empty directory"), std::string::npos) << r.out;
    EXPECT_EQ(Shell("vol a:").code, 0);
}

TEST(VyrProgram, HelpAndBadCommands) {
    Result r = RunVyr("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* c : {"vyr new DIR", "vyr insert", "vyr eject", "vyr run", "vyr shell"})
        EXPECT_NE(r.out.find(c), std::string::npos) << c;
    EXPECT_EQ(RunVyr("shell --help").code, 0);
    EXPECT_EQ(RunVyr("").code, 2);
    EXPECT_EQ(RunVyr("paint /tmp/x").code, 2);
    EXPECT_EQ(RunVyr("shell /nonexistent/machine").code, 1);
}

}  // namespace
