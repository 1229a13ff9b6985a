// The mkkit program: writes all media into a directory, or nothing at all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/mkkit/tempdir.h"
#include "tests/support/testmachine.h"

namespace fs = std::filesystem;

namespace {

using mkkit::test::Slurp;
using mkkit::test::Spit;
using mkkit::test::TempDir;

// Runs the built mkkit program as a child process and judges it by its exit code, its printed text
// and the directories it leaves. RunMkkit does the running, Entries lists the result, and each
// test that writes files works in its own TempDir. Expected exit codes are 0 for success and help,
// 1 for a refused or failed build and 2 for bad arguments.
std::string Program() { return brv::test::BuildProgram("mkkit"); }

// Runs mkkit with `args`; answers its exit code and its output (standard output and error).
int RunMkkit(const std::string& args, std::string& out) {
    // The shell splits args into words, and 2>&1 is needed because popen hands back standard
    // output only.
    std::string cmd = Program() + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    out.clear();
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = ::pclose(p);
    // -1 also stands for a child that was ended by a signal, so a crash cannot be mistaken for one
    // of mkkit's own exit codes.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, and the tests compare whole lists.
    std::sort(n.begin(), n.end());
    return n;
}

TEST(MkkitProgram, WritesEveryMediumOfBothKits) {
    TempDir t;
    std::string out;
    // The programs directory is the temporary one, where the test puts no INSTALL.EXE. That must
    // cost only the note checked below, not the exit code 0.
    ASSERT_EQ(RunMkkit("--programs " + t.Path() + " " + (t / "media"), out), 0) << out;
    std::vector<std::string> want = {"brvk1", "brvk2", "brvk3", "debug", "debug1", "debug2", "kit"};
    EXPECT_EQ(Entries(t / "media"), want);
    EXPECT_EQ(Entries(t / "media/debug"), (std::vector<std::string>{"2_40", "2_45"}));
    EXPECT_NE(out.find("\"VYR BRVK 1\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"VYR DEBUG 2\""), std::string::npos) << out;
    EXPECT_NE(out.find("Note: INSTALL.EXE left out"), std::string::npos) << out;
    EXPECT_EQ(Slurp(t / "media/brvk1/DISK.NUM"), Slurp(t / "media/kit/DISK.NUM"));
}

TEST(MkkitProgram, RefusesADirectoryInUse) {
    TempDir t;
    Spit(t / "media/keep.txt", "mine");
    std::string out;
    EXPECT_EQ(RunMkkit(t / "media", out), 1);
    EXPECT_NE(out.find("not an empty directory"), std::string::npos) << out;
    EXPECT_EQ(Entries(t / "media"), (std::vector<std::string>{"keep.txt"}));
}

TEST(MkkitProgram, AFailedBuildLeavesNothingBehind) {
    TempDir t;
    // Product data whose debug kit is broken: the developer kit is written first, and must go.
    const std::string kit = std::string(BRENVIK_SOURCE_DIR) + "/kit";
    for (const auto& e : fs::recursive_directory_iterator(kit)) {
        if (!e.is_regular_file()) continue;
        Spit(t / ("kit/" + fs::relative(e.path(), kit).string()), Slurp(e.path().string()));
    }
    // The module kind zz is neither lx nor ne, which is what the message checked below complains
    // about.
    Spit(t / "kit/debug/KIT.txt", Slurp(t / "kit/debug/KIT.txt") + "\nfile 1 BROKEN.SYS module zz 10 \"x\"\n");
    std::string out;
    EXPECT_EQ(RunMkkit("--kit " + (t / "kit") + " " + (t / "media"), out), 1);
    EXPECT_NE(out.find("debug/KIT.txt:"), std::string::npos) << out;
    EXPECT_NE(out.find("lx or ne"), std::string::npos) << out;
    // Not even the media directory itself may remain, only the copied kit.
    EXPECT_EQ(Entries(t.Path()), (std::vector<std::string>{"kit"}));
}

TEST(MkkitProgram, HelpAndBadArguments) {
    std::string out;
    EXPECT_EQ(RunMkkit("--help", out), 0);
    EXPECT_NE(out.find("usage: mkkit"), std::string::npos);
    EXPECT_EQ(RunMkkit("", out), 2);
    EXPECT_EQ(RunMkkit("--colour blue /tmp/x", out), 2);
}

}  // namespace
