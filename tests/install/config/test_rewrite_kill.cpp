// A process ended in the middle of rewriting CONFIG.SYS leaves the whole old file or the whole
// new one, never a mixture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "install/config/configsys.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

namespace fs = std::filesystem;
using brv::test::TestMachine;

std::string LargeConfig() {
    std::string s;
    int i = 0;
    while (s.size() < 30000) s += "REM line " + std::to_string(i++) + " of the configuration file\r\n";
    s += "SET PATH=C:\\VYR;C:\\VYR\\SYSTEM;\r\n";
    while (s.size() < 60000) s += "DEVICE=C:\\VYR\\DEV" + std::to_string(i++) + ".SYS\r\n";
    return s;
}

TEST(ConfigSysRewrite, KilledInTheMiddleLeavesAWholeFile) {
    const std::string a = LargeConfig();
    const std::string pathLine = "SET PATH=C:\\VYR;C:\\VYR\\SYSTEM;\r\n";
    std::string b = a;
    b.replace(b.find(pathLine), pathLine.size(), "SET PATH=C:\\VYR;C:\\VYR\\SYSTEM;D:\\BRENVK21\\VYRBIN;\r\n");
    const std::string c = b + "SET BKTEST=D:\\BRENVK21\\HVXC;\r\n";

    TestMachine m;
    m.File("C:\\CONFIG.SYS", a).Open();
    std::strcpy(BootDrive, "C:");
    const std::string host = m.Host("C:\\CONFIG.SYS");

    std::mt19937 random(20261218);
    std::set<int> seen;
    // Each kill falls after a chosen number of looks at CONFIG.SYS's directory, one after each
    // batch of its changes (a temporary made, written, renamed over the file), so that the kills
    // follow the rewriting child's progress however fast the machine runs it. At least 400
    // rounds; more, with later kills, until they have fallen in every stage.
    for (int round = 0; round < 400 || (seen.size() < 3 && round < 2000); ++round) {
        std::uniform_int_distribution<int> looks(0, 30 * (1 + round / 200));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Old file, a merged value, an appended statement, and round again.
            for (;;) {
                krn::WriteWholeFile("C:\\CONFIG.SYS", a);
                UpdateStatement("PATH", "D:\\BRENVK21\\VYRBIN;", SetStatement, 1);
                UpdateStatement("BKTEST", "D:\\BRENVK21\\HVXC;", SetStatement, 1);
            }
        }
        const int killAfter = looks(random);
        int looked = 0;
        const bool reached = brv::test::WaitForChange(fs::path(host).parent_path().string(),
                                                      [&] { return looked++ >= killAfter; });
        ::kill(child, SIGKILL);
        ASSERT_TRUE(reached) << "round " << round << ": the child stopped rewriting CONFIG.SYS";
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string now = TestMachine::Slurp(host);
        int which = now == a ? 0 : now == b ? 1 : now == c ? 2 : -1;
        ASSERT_NE(which, -1) << "round " << round << ": CONFIG.SYS of " << now.size() << " bytes is neither file";
        seen.insert(which);
    }
    // The rounds caught the child at every stage, so the kills did fall among the rewrites.
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
