// A drive's cap changed in machine.ini while a program runs: the running program (the
// interactive command shell on a machine made by `vyr new`) sees the new free space at its next
// look, and a copy refused for want of room succeeds once the cap is raised.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/kernel/atomicfile.h"
#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

namespace fs = std::filesystem;
using brv::test::BuildProgram;
using brv::test::ReadHost;

// The interactive shell of a machine, driven through pipes.
class Shell {
public:
    Shell(const std::string& vyr, const std::string& machine) {
        ::signal(SIGPIPE, SIG_IGN);   // a shell that ended shows as a failed write
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(vyr.c_str(), vyr.c_str(), "shell", machine.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Shell() {
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    // What the shell prints up to its next prompt.
    std::string UpToPrompt() {
        brv::test::Deadline guard("the shell's prompt");
        std::string got;
        char buf[4096];
        while (got.find("C:\\>") == std::string::npos) {
            const ssize_t n = ::read(from_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    // Runs one command line; answers what it printed.
    std::string Command(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
        return UpToPrompt();
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

std::uint64_t FreeIn(const std::string& dirOutput) {
    std::smatch m;
    if (!std::regex_search(dirOutput, m, std::regex("([0-9]+) bytes free"))) {
        ADD_FAILURE() << "no free space in: " << dirOutput;
        return 0;
    }
    return std::stoull(m[1]);
}

TEST(ARunningProgram, SeesADriveCapChangedInMachineIni) {
    const std::string vyr = BuildProgram("vyr");
    char tmpl[] = "/tmp/cap-change-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string base = tmpl, dir = base + "/m";
    ASSERT_EQ(std::system(("'" + vyr + "' new '" + dir + "' >/dev/null 2>&1").c_str()), 0);
    const std::string ini = dir + "/machine.ini";
    auto setCap = [&](std::uint64_t cap) {
        std::string text = ReadHost(ini);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("\\[drive D\\][^\\[]*cap = ([0-9]+)")));
        text.replace(static_cast<std::size_t>(m.position(1)), static_cast<std::size_t>(m.length(1)), std::to_string(cap));
        ASSERT_EQ(krn::host::ReplaceFile(ini, text), 0);
    };
    setCap(200000);
    std::ofstream(dir + "/drives/d/A.BIN", std::ios::binary) << std::string(150000, 'a');
    std::ofstream(dir + "/drives/c/BIG.BIN", std::ios::binary) << std::string(80000, 'b');
    {
        Shell shell(vyr, dir);
        const std::string banner = shell.UpToPrompt();
        ASSERT_NE(banner.find("C:\\>"), std::string::npos) << banner;
        EXPECT_EQ(FreeIn(shell.Command("dir d:\\")), 50000u);
        const std::string refused = shell.Command("copy c:\\BIG.BIN d:\\BIG.BIN");
        EXPECT_NE(refused.find("SYS0112"), std::string::npos) << refused;
        EXPECT_FALSE(fs::exists(dir + "/drives/d/BIG.BIN"));
        // Raised while the shell runs: seen at its next look, and the copy goes through.
        setCap(300000);
        EXPECT_EQ(FreeIn(shell.Command("dir d:\\")), 150000u);
        const std::string copied = shell.Command("copy c:\\BIG.BIN d:\\BIG.BIN");
        EXPECT_EQ(copied.find("SYS"), std::string::npos) << copied;
        EXPECT_EQ(FreeIn(shell.Command("dir d:\\")), 70000u);
        // Lowered below what the drive holds: no room at all.
        setCap(200000);
        EXPECT_EQ(FreeIn(shell.Command("dir d:\\")), 0u);
        shell.Command("exit");
    }
    fs::remove_all(base);
}

}  // namespace
