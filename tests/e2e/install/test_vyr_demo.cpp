// vyr demo: the default machine directory, the build's programs put over their copies on a
// demo machine, and the whole command starting the installer.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"
#include "tools/vyr/demo.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing file
// from an empty one.
std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is a temporary, so it is flushed and closed before the function returns and the next
// step sees the whole data. Truncating an existing file keeps its mode and extended attributes.
void WriteHost(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Gives an empty string when the attribute is missing or longer than 31 bytes, since getxattr then
// fails with -1. The value carries no terminator, so the length comes from the call.
std::string Attributes(const std::string& path) {
    char text[32] = {};
    ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// Runs a command with extra environment entries; answers its exit code, output in `out`. A
// command still running after a minute (a scenario that waits for ever) is killed: -1.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string& out,
        const std::string& logFile) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    int status = 0;
    const bool ended = brv::test::WaitChildEnd(pid, status, std::chrono::seconds(60));
    if (!ended) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    out = ReadHost(logFile);
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class VyrDemo : public ::testing::Test {
protected:
    void SetUp() override {
        vyr_ = brv::test::BuildProgram("vyr");
        install_ = brv::test::BuildProgram("install");
        // Built before this test (its CMake dependencies): one missing is a fault.
        ASSERT_EQ(::access(vyr_.c_str(), X_OK), 0) << "not built: " << vyr_;
        ASSERT_EQ(::access(install_.c_str(), X_OK), 0) << "not built: " << install_;
        char tmpl[] = "/tmp/vyr-demo-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base_ = tmpl;
    }
    void TearDown() override {
        if (!base_.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base_);
    }
    std::string vyr_, install_, base_;
};

TEST_F(VyrDemo, DefaultDirectoryFollowsXdgDataHomeThenHome) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because later setenv calls may invalidate the pointers getenv returned.
    std::string keepData = oldData ? oldData : "", keepHome = oldHome ? oldHome : "";
    ::setenv("XDG_DATA_HOME", "/data/x", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(vyr::DefaultDemoDirectory(), "/data/x/brenvik/demo");
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);   // not absolute: ignored
    EXPECT_EQ(vyr::DefaultDemoDirectory(), "/home/u/.local/share/brenvik/demo");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(vyr::DefaultDemoDirectory(), "/home/u/.local/share/brenvik/demo");
    ::unsetenv("HOME");
    // With neither variable to go by, the answer is an empty path.
    EXPECT_EQ(vyr::DefaultDemoDirectory(), "");
    // Both variables are unset by now, so one that was unset at the start needs no restoring. The
    // checks above are EXPECTs, so a failure still gets here.
    if (oldData) ::setenv("XDG_DATA_HOME", keepData.c_str(), 1);
    if (oldHome) ::setenv("HOME", keepHome.c_str(), 1);
}

TEST_F(VyrDemo, TheBuildsProgramsReplaceStaleCopiesKeepingTheirAttributes) {
    const std::string dir = base_ + "/m";
    std::string out;
    ASSERT_EQ(RunCommand({vyr_, "new", dir, "--demo"}, {}, out, base_ + "/new.txt"), 0) << out;

    // A build directory of our own: a new installer and unpack utility, no kelmora.
    const std::string build = base_ + "/bin";
    fs::create_directories(build);
    WriteHost(build + "/install", "fresh installer");
    WriteHost(build + "/unpack", "fresh unpack");

    const std::string disk1 = dir + "/media/brvk1/";
    const std::string kit = dir + "/drives/e/KIT/";
    // The attribute set next is stored as 4 bytes, the text 0x21 without its terminator, and must
    // survive the update.
    WriteHost(disk1 + "INSTALL.EXE", "stale installer");
    ::setxattr((disk1 + "INSTALL.EXE").c_str(), "user.DOSATTRIB", "0x21", 4, 0);
    // The kit copy is optional, so its presence is noted before the update and checked only if it
    // was there.
    const bool kitCopy = fs::exists(kit + "INSTALL.EXE");
    const std::string kelmoraBefore = ReadHost(dir + "/media/debug1/KELMORA.EXE");

    std::vector<std::string> updated;
    std::string error;
    ASSERT_TRUE(vyr::UpdateDemoPrograms(dir, build, updated, error)) << error;
    EXPECT_EQ(ReadHost(disk1 + "INSTALL.EXE"), "fresh installer");
    EXPECT_EQ(Attributes(disk1 + "INSTALL.EXE"), "0x21");
    EXPECT_NE(fs::status(disk1 + "INSTALL.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
    // The build's unpack goes by the name BKXFER.EXE on the machine.
    EXPECT_EQ(ReadHost(disk1 + "BKXFER.EXE"), "fresh unpack");
    if (kitCopy) {
        EXPECT_EQ(ReadHost(kit + "INSTALL.EXE"), "fresh installer");
        EXPECT_EQ(ReadHost(kit + "BKXFER.EXE"), "fresh unpack");
    }
    // A program the build has not made keeps its copy.
    EXPECT_EQ(ReadHost(dir + "/media/debug1/KELMORA.EXE"), kelmoraBefore);
    // The list holds full host paths, not bare program names.
    EXPECT_TRUE(std::find(updated.begin(), updated.end(), disk1 + "INSTALL.EXE") != updated.end());
    // Nothing is left beside the replaced files.
    for (const auto& e : fs::directory_iterator(disk1))
        EXPECT_FALSE(krn::host::IsTempName(e.path().filename().string())) << e.path();

    // Up to date: nothing more to do.
    updated.clear();
    ASSERT_TRUE(vyr::UpdateDemoPrograms(dir, build, updated, error)) << error;
    EXPECT_TRUE(updated.empty());

    // A directory with no machine in it is a failure with a message, not an empty update.
    EXPECT_FALSE(vyr::UpdateDemoPrograms(base_ + "/no-machine", build, updated, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(VyrDemo, MakesTheMachineAndStartsTheInstaller) {
    // Steps for one complete installer session: pass window 101, wait for the sample programs
    // line, then press F3 and answer Yes to leave. Unless the session ends by itself, RunCommand
    // kills it after a minute and gives -1.
    const std::string scenario = base_ + "/scenario.txt";
    std::ofstream(scenario) << "wait window 101\n"
                               "key Enter\n"
                               "wait gone 101\n"
                               "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                               "key F3\n"
                               "wait msgbox\n"
                               "click \"Yes\"\n";
    const std::string dir = base_ + "/demo";
    std::string out;
    const std::vector<std::string> env = {"VYR_DISPLAY=headless", "VYR_SCENARIO=" + scenario};
    // The demo machine carries the kit's help library, so no notice comes before the box.
    ASSERT_EQ(RunCommand({vyr_, "demo", dir}, env, out, base_ + "/demo.txt"), 0) << out;
    EXPECT_TRUE(fs::exists(dir + "/machine.ini"));
    // A second run uses the machine as it is, with diskette 1 in A: again.
    std::ofstream(dir + "/inserted/A") << "BRVK2\n";
    ASSERT_EQ(RunCommand({vyr_, "demo", dir}, env, out, base_ + "/demo.txt"), 0) << out;
    std::string inserted = ReadHost(dir + "/inserted/A");
    // The diskette was set to BRVK2 before the second run, so BRVK1 can only come from that run.
    // Comparing five characters leaves out whatever follows the label, such as a line end.
    EXPECT_EQ(inserted.substr(0, 5), "BRVK1");
}

}  // namespace
