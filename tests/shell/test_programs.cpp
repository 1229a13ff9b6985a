// Programs started through the shell: found along the PATH, given their arguments and the
// current directory, their output redirected, their exit code answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/files.h"
#include "tests/shell/capture.h"
#include "tests/support/testmachine.h"

namespace {

namespace fs = std::filesystem;
using shelltest::Sh;

class Programs : public ::testing::Test {
protected:
    void SetUp() override {
        m.Dir("C:\\VYR").Dir("C:\\TOOLS").Dir("C:\\WORK").File("C:\\VYR\\NOTEXE.EXE", "just text").Open();
        Install("C:\\VYR\\ARGS.EXE");
    }
    // Puts the helper program at a VYR path, as the kit builder puts programs on a machine.
    void Install(std::string_view vyrPath) {
        fs::copy_file(brv::test::BuildProgram("shell_args_helper"), m.Host(vyrPath), fs::copy_options::overwrite_existing);
    }
    std::string Content(std::string_view path) {
        std::string data;
        EXPECT_EQ(krn::ReadWholeFile(path, data), krn::err::Ok) << path;
        return data;
    }
    brv::test::TestMachine m;
};

TEST_F(Programs, AProgramOnThePathGetsItsArgumentsAndAnswersItsExitCode) {
    auto r = Sh("args one  \"two words\" exit=5");
    EXPECT_EQ(r.result, 5);
    EXPECT_NE(r.out.find("prog=C:\\VYR\\ARGS.EXE\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("arg=one\narg=two words\narg=exit=5\n"), std::string::npos) << r.out;

    EXPECT_EQ(Sh("ARGS.exe").result, 0);
    EXPECT_EQ(Sh("c:\\vyr\\args exit=7").result, 7);
    EXPECT_EQ(Sh("\\vyr\\args.exe exit=9").result, 9);
}

TEST_F(Programs, TheCurrentDirectoryGoesToTheProgramAndIsSearchedFirst) {
    ASSERT_EQ(Sh("cd \\work").result, 0);
    EXPECT_NE(Sh("args").out.find("cwd=C:\\WORK\n"), std::string::npos);

    Install("C:\\WORK\\ARGS.EXE");
    EXPECT_NE(Sh("args").out.find("prog=C:\\WORK\\ARGS.EXE\n"), std::string::npos);
}

TEST_F(Programs, PathEntriesAreTakenInOrderAndBadOnesSkipped) {
    Install("C:\\TOOLS\\ARGS.EXE");
    // machine.ini takes a ';' after a blank for a comment: the entries carry no blank before one.
    m.Path("Q:\\NONE;; A:\\;C:\\NOWHERE;C:\\TOOLS;C:\\VYR").Open();
    EXPECT_NE(Sh("args").out.find("prog=C:\\TOOLS\\ARGS.EXE\n"), std::string::npos);
    m.Path("").Open();
    EXPECT_EQ(Sh("args").result, 2);
}

TEST_F(Programs, RedirectionCapturesOrDiscardsTheProgramsOutput) {
    EXPECT_EQ(Sh("args x >c:\\work\\out.txt").result, 0);
    EXPECT_EQ(Content("C:\\WORK\\OUT.TXT"), "prog=C:\\VYR\\ARGS.EXE\ncwd=C:\\\narg=x\n");
    EXPECT_EQ(Sh("args y >>c:\\work\\out.txt").result, 0);
    EXPECT_NE(Content("C:\\WORK\\OUT.TXT").find("arg=x\nprog="), std::string::npos);

    auto quiet = Sh("args exit=4 >nul");
    EXPECT_EQ(quiet.result, 4);
    EXPECT_EQ(quiet.out, "");
}

TEST_F(Programs, WhatCannotBeStartedIsReported) {
    auto missing = Sh("nosuch a b");
    EXPECT_EQ(missing.result, 2);
    EXPECT_EQ(missing.out, "SYS1001: The name nosuch is not a command, a program or a command file.\r\n");
    auto dir = Sh("c:\\work");
    EXPECT_EQ(dir.result, 2);
    auto text = Sh("notexe");
    EXPECT_EQ(text.result, 193);
    EXPECT_NE(text.out.find("SYS0193:"), std::string::npos) << text.out;
}



// Command scripts: a ".CMD" file's lines run one after the other; one written for the REXX
// interpreter, which the machine has not, is refused in one line; scripts that run themselves
// end at a fixed depth.
class Scripts : public Programs {};

TEST_F(Scripts, ALinePerCommandTheLastResultIsTheScripts) {
    m.File("C:\\WORK\\TWO.CMD", "args first\r\n\r\n  \r\nargs second exit=4\r\n").Open();
    auto r = Sh("C:\\WORK\\TWO.CMD");
    EXPECT_EQ(r.result, 4);
    EXPECT_NE(r.out.find("arg=first\n"), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("arg=first\n"), r.out.find("arg=second\n")) << r.out;
}

TEST_F(Scripts, AnExitEndsTheScript) {
    m.File("C:\\WORK\\EXIT.CMD", "exit 3\nargs never\n").Open();
    auto r = Sh("C:\\WORK\\EXIT.CMD");
    EXPECT_EQ(r.out.find("arg=never"), std::string::npos) << r.out;
}

TEST_F(Scripts, AREXXScriptIsRefusedInOneLine) {
    m.File("C:\\WORK\\SYSINFO.CMD", "  /* SYSINFO.CMD - facts */\nsay 'x'\n").Open();
    auto r = Sh("c:\\work\\sysinfo.cmd");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "SYSINFO.CMD is a REXX script, and this machine has no REXX interpreter to run it, so it cannot "
                     "run here.\r\n");
}

TEST_F(Scripts, AScriptThatRunsItselfEndsAtAFixedDepth) {
    m.File("C:\\WORK\\SELF.CMD", "C:\\WORK\\SELF.CMD\n").Open();
    auto r = Sh("C:\\WORK\\SELF.CMD");
    EXPECT_NE(r.out.find("SELF.CMD: scripts nested too deeply."), std::string::npos) << r.out;
    EXPECT_EQ(r.result, 1);
}

}  // namespace
