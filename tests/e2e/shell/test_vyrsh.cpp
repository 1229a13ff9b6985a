// The vyrsh program on throw-away machines: one command line with /c, the interactive prompt,
// exit codes, and the debug installer's command lines with the real unpack utility.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"
#include "tools/pack/pack.h"

namespace {

namespace fs = std::filesystem;

// Runs the real command shell as a child process and judges it by exit status and output text.
// Vyrsh does the pipes and the fork, and Line wraps it for a single /c command, so each call is a
// new shell while changes to the machine's files carry over to the next. The fixture builds and
// opens a machine, and tests check the effects through krn:: calls in their own process. A status
// of -1 means that the shell could not be started or did not exit normally.
struct Ran {
    int status = -1;
    std::string out;   // standard output and standard error together
};

// Runs build/vyr-programs/vyrsh with `args`, `input` as its standard input.
Ran Vyrsh(const std::vector<std::string>& args, std::string_view input = "") {
    std::string exe = brv::test::BuildProgram("vyrsh");
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        // execv wants writable char pointers, so the arguments are copied; the copies live until
        // the process image is replaced, and a null pointer ends the list.
        std::vector<char*> argv{exe.data()};
        std::vector<std::string> copy(args);
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The whole input is written before any output is read, so it has to stay small enough for the
    // pipe. Closing the pipe afterwards gives the shell its end of input.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
    }
    ::close(in[1]);
    Ran r;
    char buf[4096];
    // Reading ends only when every write end is closed, which is why the parent closed its own
    // copy above. Waiting for the child comes after, since a child blocked on a full pipe would
    // never exit.
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program that could not be executed shows up as 127, from the child's _exit.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Ran Line(std::string_view line) { return Vyrsh({"/c", std::string(line)}); }

class Vyrsh_ : public ::testing::Test {
protected:
    void SetUp() override {
        // VYRLDR.MSG gets all three attributes so that the installer's attrib line has something
        // to clear. Open comes last, once the machine is fully described.
        m.Medium("BRVK1", "VYR BRVK 1")
            .Insert('A', "BRVK1")
            .File("BRVK1:\\READ.ME", "read me")
            .File("BRVK1:\\DISK.NUM", "3\r\n2\r\n")
            .Dir("BRVK1:\\SAMPLES")
            .Dir("C:\\VYR")
            .File("C:\\VYRLDR.MSG", "loader messages", krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly)
            .Open();
    }
    bool Exists(std::string_view path) {
        std::uint32_t a = 0;
        return krn::QueryPathAttributes(path, a) == krn::err::Ok;
    }
    brv::test::TestMachine m;
};

TEST_F(Vyrsh_, OneCommandLineListsTheDisketteAndNamesItsLabel) {
    auto dir = Line("dir a:\\");
    EXPECT_EQ(dir.status, 0) << dir.out;
    for (const char* s : {"VYR BRVK 1", "READ.ME\r\n", "DISK.NUM\r\n", "<DIR>         SAMPLES\r\n"})
        EXPECT_NE(dir.out.find(s), std::string::npos) << s << "\n" << dir.out;

    // The line may also come as several arguments.
    auto vol = Vyrsh({"/c", "vol", "a:"});
    EXPECT_EQ(vol.status, 0);
    EXPECT_NE(vol.out.find("The volume label in drive A is VYR BRVK 1."), std::string::npos) << vol.out;
}

TEST_F(Vyrsh_, TheExitStatusIsTheCommandsResult) {
    // Each status is the error of the command: 2 for a missing file or an unknown command, 3 for a
    // missing directory, 87 for md without a name, 15 for a drive that is not there. The host
    // keeps only the low 8 bits of an exit code, so 300 would arrive as 44 if it were not capped.
    struct {
        const char* line;
        int status;
    } cases[] = {
        {"vol", 0}, {"del c:\\nothing.txt", 2}, {"cd \\nowhere", 3}, {"md", 87},
        {"exit 7", 7}, {"exit 300", 255},   // codes past 255 end as 255, never as a wrapped 0
        {"frobnicate", 2}, {"q:", 15},
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.line).status, c.status) << c.line;

    ASSERT_EQ(krn::InsertMedium('A', ""), krn::err::Ok);
    EXPECT_EQ(Line("dir a:\\").status, 21);
}

TEST_F(Vyrsh_, InteractiveShellPromptsWithTheCurrentDirectory) {
    // Mixes CR LF and LF line ends, which must both work. The vol after exit 3 must not run.
    auto r = Vyrsh({}, "cd vyr\r\nmd sub\ncd sub\ncd\nd:\nexit 3\nvol\n");
    EXPECT_EQ(r.status, 3);
    // Input is not echoed, so prompts follow each other directly: C:\> before cd vyr, C:\VYR>
    // before md and cd sub, C:\VYR\sub> before the bare cd, which prints the directory, then one
    // more before d: and D:\> before exit.
    EXPECT_EQ(r.out, "C:\\>C:\\VYR>C:\\VYR>C:\\VYR\\sub>C:\\VYR\\sub\r\nC:\\VYR\\sub>D:\\>");   // names keep their case
    EXPECT_TRUE(Exists("C:\\VYR\\SUB"));

    // At the end of input the shell ends with the last command's result.
    EXPECT_EQ(Vyrsh({}, "vol\ndel nothing").status, 2);
    // No command at all counts as success. The check before it also shows that a last line without
    // a newline is still run.
    EXPECT_EQ(Vyrsh({}, "").status, 0);
}

TEST_F(Vyrsh_, DeletingEveryFileWaitsForTheAnswer) {
    m.File("D:\\X\\ONE.TXT", "1").File("D:\\X\\TWO.TXT", "2");
    // Both * and *.* stand for every file and so ask first. Answering n is no error: the status
    // stays 0 and the files stay.
    auto no = Vyrsh({"/c", "del d:\\x\\*"}, "n");
    EXPECT_EQ(no.status, 0);
    EXPECT_NE(no.out.find("(Y/N)?"), std::string::npos) << no.out;
    EXPECT_TRUE(Exists("D:\\X\\ONE.TXT"));
    EXPECT_EQ(Vyrsh({"/c", "del d:\\x\\*.*"}, "y").status, 0);
    EXPECT_FALSE(Exists("D:\\X\\ONE.TXT"));
    EXPECT_FALSE(Exists("D:\\X\\TWO.TXT"));
}

TEST_F(Vyrsh_, TheDebugInstallersCommandLinesRunTheUnpackUtility) {
    // UNPACK.EXE in the system directory, a package and drivers on the diskette.
    fs::copy_file(brv::test::BuildProgram("unpack"), m.Host("C:\\VYR\\UNPACK.EXE"));
    std::vector<pack::Member> members{{"VYR\\APPS\\KELSYM.EXE", 0x20, 0, "symbol map tool"},
                                      {"VYR\\APPS\\KELTRACE.EXE", 0x20, 0, "trace formatter"}};
    std::string pak;
    ASSERT_EQ(pack::Pack(members, pak), pack::err::Ok);
    m.File("BRVK1:\\UTILITY.PAK", pak).File("BRVK1:\\GXDD.SYS", "gx").File("BRVK1:\\KDCOM.SYS", "com");

    // The command lines here and below keep the installer's odd spacing and mixed case, since the
    // shell has to take them as they come.
    EXPECT_EQ(Line("attrib c:\\vyrldr.msg  -h -s -a -r").status, 0);
    // The parent directory is made first, by a command of its own, as the copy further down needs
    // the full path to exist.
    EXPECT_EQ(Line("md c:\\vyr\\debug").status, 0);
    EXPECT_EQ(Line("md c:\\vyr\\debug\\dll").status, 0);
    auto unpacked = Line("unpack A:\\utility.pak     c:");
    EXPECT_EQ(unpacked.status, 0) << unpacked.out;
    // Member names are relative in the package; the target c: turns them into full paths in the
    // report.
    EXPECT_NE(unpacked.out.find("-C:\\VYR\\APPS\\KELSYM.EXE\r\n"), std::string::npos) << unpacked.out;
    std::string data;
    ASSERT_EQ(krn::ReadWholeFile("C:\\VYR\\APPS\\KELTRACE.EXE", data), krn::err::Ok);
    EXPECT_EQ(data, "trace formatter");
    EXPECT_EQ(Line("copy A:\\*.sys         c:\\vyr\\debug\\dll").status, 0);
    EXPECT_TRUE(Exists("C:\\VYR\\DEBUG\\DLL\\GXDD.SYS"));
    EXPECT_TRUE(Exists("C:\\VYR\\DEBUG\\DLL\\KDCOM.SYS"));

    // The attribute reset at start-up: output discarded, a missing file not reported.
    for (const char* line : {"attrib c:\\vyr\\apps\\kelsym.exe -h -s -r>nul", "attrib c:\\vyr\\debug\\nothing\\* -h -s -r>nul"}) {
        // Only the output is checked: >nul has to silence the message about the missing path as
        // well.
        auto r = Line(line);
        EXPECT_EQ(r.out, "") << line;
    }
    auto quiet = Line("unpack A:\\utility.pak c: >nul");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");

    // A failing unpack answers its code through the shell.
    m.File("BRVK1:\\BROKEN.PAK", pak.substr(0, pak.size() / 2));
    // Half of a package is left, so the unpack cannot succeed; its code must come back through /c
    // instead of a plain 0.
    auto broken = Line("unpack A:\\broken.pak c:");
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.out.find("SYS1901"), std::string::npos) << broken.out;
}

TEST(VyrshProgram, UsageAndMachineErrors) {
    auto help = Vyrsh({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("vyrsh /c LINE"), std::string::npos);
    EXPECT_EQ(Vyrsh({"/x"}).status, 1);

    const char* saved = std::getenv("VYR_MACHINE");
    // Copied because setenv may overwrite the text that getenv points to.
    std::string keep = saved ? saved : "";
    ::setenv("VYR_MACHINE", "/nonexistent/machine", 1);
    // The child inherits the changed variable. It is put back right after the call, before any
    // check, so later tests find it as it was.
    auto none = Line("dir");
    if (saved) ::setenv("VYR_MACHINE", keep.c_str(), 1);
    else ::unsetenv("VYR_MACHINE");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("vyrsh: "), std::string::npos) << none.out;
}

}  // namespace
