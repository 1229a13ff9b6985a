// Whole-program tests of vyr: a demo machine made by the real vyr, looked at through the real
// command shell, its diskettes changed, and the kit unpacked by the machine's own UNPACK.EXE
// read through a pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Runs a program of the build with `args` (host shell words), standard input empty.
Result RunBuilt(const char* program, const std::string& args) {
    Result r;
    std::string cmd = Bin(program) + " " + args + " </dev/null 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

Result RunVyr(const std::string& args) { return RunBuilt("vyr", args); }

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
    for (const char* f : {"HELLO.C", "HELLO.DEF", "HELLO.EXE", "HELLO.ICO", "MAKEFILE"})
        EXPECT_NE(std::find(written.begin(), written.end(), std::string("D:\\BRENVK21\\C\\SAMPLES\\HELLO\\") + f), written.end()) << f;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()[0], ' ') << r.out;
    std::ifstream in(*root_ + "/m/drives/d/BRENVK21/C/SAMPLES/HELLO/HELLO.C", std::ios::binary);
    std::stringstream hello;
    hello << in.rdbuf();
    EXPECT_NE(hello.str().find("#include <vyrgx.h>\r\n"), std::string::npos);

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

// A program asked for on a diskette that is not in the drive: the error names the medium that
// holds it and how to put it in; a program no medium holds gets the error alone.
TEST_F(Vyr, RunOfAProgramOnAnotherDisketteSaysWhichHoldsIt) {
    const std::string cannot = ": SYS0002: The system cannot find the file specified.\n";
    struct Case {
        const char* inserted;   // "" for an empty drive
        const char* program;
        std::string out;
    };
    const std::string hint = "; insert BRVK1: vyr insert " + *root_ + "/m A: BRVK1\n";
    for (const Case& c : {Case{"BRVK3", "A:\\INSTALL.EXE", "vyr: cannot start A:\\INSTALL.EXE" + cannot + "vyr: A: holds BRVK3" + hint},
                          Case{"", "a:\\install.exe", "vyr: cannot start a:\\install.exe" + cannot + "vyr: A: is empty" + hint},
                          Case{"BRVK2", "A:\\NOPE.EXE", "vyr: cannot start A:\\NOPE.EXE" + cannot}}) {
        SCOPED_TRACE(c.program);
        ASSERT_EQ(RunVyr(std::string(*c.inserted ? "insert " : "eject ") + M() + " A: " + c.inserted).code, 0);
        const Result r = RunVyr("run " + M() + " " + Q(c.program));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Vyr, TheDebugKitsDirectorySourceMatchesTheDemoKernel) {
    ASSERT_EQ(::access(Bin("kelmora").c_str(), X_OK), 0) << "not built: " << Bin("kelmora");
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

TEST_F(Vyr, RunFindsABareProgramNameOnTheMachinesPath) {
    // As in the command shell: UNPACK is C:\VYR\UNPACK.EXE, found along PATH, ".EXE" added.
    Result r = RunVyr("run " + M() + " UNPACK /?");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("unpack SOURCE DESTINATION"), std::string::npos) << r.out;
    r = RunVyr("run " + M() + " NOSUCH");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("vyr: cannot start NOSUCH: SYS0002"), std::string::npos) << r.out;
}

// pack -C BASE takes the paths after it in BASE, as tar does; the machine's unpack utility
// gives back the same tree.
TEST_F(Vyr, PackWithABaseRoundTripsThroughUnpack) {
    const fs::path src = *root_ + "/src";
    fs::create_directories(src / "sub/deep");
    std::ofstream(src / "a.txt") << "alpha\n";
    std::ofstream(src / "sub/b.txt") << "beta\n";
    std::ofstream(src / "sub/deep/c.txt") << std::string(5000, 'c');
    const std::string pak = *root_ + "/m/drives/d/TREE.PAK";
    Result r = RunBuilt("pack", Q(pak) + " -C " + Q(src.string()) + " a.txt sub");
    ASSERT_EQ(r.code, 0) << r.out;
    r = RunBuilt("pack", "-t " + Q(pak));
    EXPECT_NE(r.out.find(" a.txt\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" sub\\deep\\c.txt\n"), std::string::npos) << r.out;

    r = RunVyr("run " + M() + " UNPACK D:\\TREE.PAK D:\\TREE");
    ASSERT_EQ(r.code, 0) << r.out;
    auto content = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    const fs::path out = *root_ + "/m/drives/d/TREE";
    for (const char* f : {"a.txt", "sub/b.txt", "sub/deep/c.txt"}) EXPECT_EQ(content(out / f), content(src / f)) << f;

    // A path that is not below BASE is still refused.
    r = RunBuilt("pack", Q(*root_ + "/bad.pak") + " -C " + Q(src.string()) + " ../m/machine.ini");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("not a name below"), std::string::npos) << r.out;
}

// What is not a machine is named as such, and `vyr new` is offered only where it would work.
TEST_F(Vyr, WhatIsNoMachineIsSaidWithTheRightHint) {
    const std::string file = *root_ + "/a-file", full = *root_ + "/full", none = *root_ + "/none";
    std::ofstream(file) << "x";
    fs::create_directories(full + "/stuff");
    for (const char* cmd : {"shell", "desk", "run", "insert"}) {
        SCOPED_TRACE(cmd);
        const std::string tail = std::string(cmd) == "run" ? " UNPACK" : std::string(cmd) == "insert" ? " A: BRVK1" : "";
        Result r = RunVyr(std::string(cmd) + " " + Q(none) + tail);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("is no machine (it has no machine.ini); make one with: vyr new " + none), std::string::npos)
            << r.out;
        r = RunVyr(std::string(cmd) + " " + Q(file) + tail);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(file + " is a file, not a machine directory"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("vyr new"), std::string::npos) << r.out;
        r = RunVyr(std::string(cmd) + " " + Q(full) + tail);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(full + " is no machine: it has no machine.ini"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("vyr new"), std::string::npos) << r.out;
    }
}

// --help on every host tool and VYR program prints its usage on standard output and succeeds,
// also where no machine and no terminal are.
TEST(EveryProgram, HelpPrintsItsUsage) {
    const std::pair<const char*, const char*> cases[] = {
        {"vyr", "--help"},     {"vyr", "demo --help"}, {"vyr", "desk --help"}, {"vyr", "run --help"},
        {"pack", "--help"},    {"mkkit", "--help"},    {"helpc", "--help"},    {"msgc", "--help"},
        {"install", "--help"}, {"kelmora", "--help"},  {"unpack", "--help"},   {"vyrsh", "--help"},
        {"gxdemo", "--help"},  {"beep", "--help"},
    };
    for (const auto& [program, args] : cases) {
        SCOPED_TRACE(std::string(program) + " " + args);
        if (::access(Bin(program).c_str(), X_OK) != 0) continue;   // not part of this build
        Result r = RunBuilt(program, args);
        EXPECT_EQ(r.code, 0) << r.out;
        // The first line is the usage line: it names the program and what follows it.
        std::string first = r.out.substr(0, r.out.find('\n'));
        for (char& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(first.find(program), std::string::npos) << r.out;
        EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}

// The VYR programs started without a machine say so under their own name.
TEST(EveryProgram, OffAMachineNameThemselvesInTheirErrors) {
    ::unsetenv("VYR_MACHINE");
    const std::pair<const char*, const char*> cases[] = {
        {"kelmora", "c"}, {"unpack", "A:\\X C:\\"}, {"vyrsh", "/c dir"},
    };
    for (const auto& [program, args] : cases) {
        SCOPED_TRACE(program);
        if (::access(Bin(program).c_str(), X_OK) != 0) continue;
        Result r = RunBuilt(program, args);
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_EQ(r.out.rfind(std::string(program) + ": VYR_MACHINE is not set", 0), 0u) << r.out;
    }
    // The installer's windows need a display first: here the headless one, asked for by name.
    if (::access(Bin("install").c_str(), X_OK) == 0) {
        Result r = RunBuilt("install", "");
        EXPECT_EQ(r.out.rfind("install: no terminal", 0), 0u) << r.out;
        ::setenv("VYR_DISPLAY", "headless", 1);
        r = RunBuilt("install", "");
        ::unsetenv("VYR_DISPLAY");
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_EQ(r.out.rfind("install: VYR_MACHINE is not set", 0), 0u) << r.out;
    }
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
