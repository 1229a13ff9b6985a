// Two installers started on one machine: the second, started while the first transfers
// files, says so and ends with nothing touched; the first completes exactly as an install
// alone on a machine of its own does (every file of the drives, CONFIG.SYS, the desktop, and
// its run log, times and host paths masked).
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/install/runlogtext.h"
#include "tests/support/installrun.h"
#include "tests/support/waits.h"

namespace {

namespace fs = std::filesystem;
using namespace brv::test;

class TwoInstallers : public InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        if (IsSkipped()) return;
        ::setenv("XDG_STATE_HOME", (base_ + "/state").c_str(), 1);
    }

    // A second demo machine made as the fixture makes its own.
    void MakeMachine(const std::string& dir) const {
        ASSERT_EQ(std::system(("'" + vyr_ + "' new '" + dir + "' --demo >/dev/null 2>&1").c_str()), 0);
        for (const fs::path& root : {fs::path(dir + "/media/brvk1"), fs::path(dir + "/drives/e/KIT")}) {
            Put(install_, root / "INSTALL.EXE");
            Put(unpack_, root / "BKXFER.EXE");
            std::error_code ec;
            fs::remove(root / "BKINSTAL.HLP", ec);
        }
        std::ofstream(dir + "/inserted/A") << "BRVK1\n";
    }

    // Every file of the machine's drives, keyed by its path below drives/; the run log with
    // its times and the machine's directory masked.
    static std::map<std::string, std::string> DriveFiles(const std::string& dir) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir + "/drives"))
            if (e.is_regular_file()) {
                const std::string key = fs::relative(e.path(), dir + "/drives").generic_string();
                out[key] = key == "c/BRENVK21/INSTALL.LOG" ? MaskedRunLog(ReadHost(e.path()), dir) : ReadHost(e.path());
            }
        return out;
    }

    // The installer among the processes of its program: a utility it is starting runs the
    // same program until its exec, as the installer's child.
    static pid_t Installer(const std::vector<pid_t>& processes) {
        std::set<pid_t> all(processes.begin(), processes.end());
        pid_t found = 0;
        for (pid_t pid : processes) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // "PID (NAME) STATE PPID ...": the name may hold blanks, so read after its ")".
            std::istringstream rest(line.substr(line.rfind(')') + 1));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            if (!all.count(parent)) {
                EXPECT_EQ(found, 0) << "two installers of the first";
                found = pid;
            }
        }
        return found;
    }

    std::string Desktop(const std::string& dir) const {
        std::string out;
        EXPECT_EQ(RunCapture({vyr_, "desk", dir, "--json"}, out), 0) << out;
        for (std::size_t at; (at = out.find(dir)) != std::string::npos;) out.replace(at, dir.size(), "<machine>");
        return out;
    }

    const std::string kWholeInstall = kStart + kTickAll +
                                      "menu \"Options\" \"Install\"\n"
                                      "wait text #12 \"- Install successful on drive C\"\n" +
                                      kExitWithRestartNotice;
};

TEST_F(TwoInstallers, TheSecondSaysSoAndTheFirstCompletesAsAlone) {
    const pid_t first = Start(kWholeInstall, "E:\\KIT\\INSTALL.EXE");
    // The first is transferring files: its log shows a run of the utility.
    const std::string log = dir_ + "/drives/c/BRENVK21/INSTALL.LOG";
    ASSERT_TRUE(brv::test::WaitForChange(
        fs::path(log).parent_path().string(), [&] { return ReadHost(log).find("utility run: ") != std::string::npos; },
        std::chrono::seconds(kRunSeconds)))
        << Output();
    // Held still where it stands while the second runs, so that the second surely meets it
    // running however loaded the machine is.
    const pid_t installer = Installer(ProcessesOf(kit_ + "/INSTALL.EXE"));
    ASSERT_GT(installer, 0);
    ASSERT_EQ(::kill(installer, SIGSTOP), 0);
    const std::string utility = ReadHost(dir_ + "/drives/c/BKXFER.EXE");
    ASSERT_FALSE(utility.empty());

    const std::string scenario = base_ + "/second.scn";
    std::ofstream(scenario) << "timeout " << kStepSeconds << "\n"
                            << "wait msgbox\n"
                               "snapshot second.txt\n"
                               "key Enter\n";
    const pid_t second = StartHeadless({vyr_, "run", dir_, "A:\\INSTALL.EXE"}, scenario, snapshots_, base_ + "/second.out");
    const int secondRc = WaitForExit(second, kRunSeconds);
    ::kill(installer, SIGCONT);
    EXPECT_EQ(secondRc, 1) << ReadHost(base_ + "/second.out");
    ExpectGolden("second.txt", "second_installer.txt");
    // Its refusal is in the host's log, the first's copy of the utility is where it was.
    EXPECT_EQ(MaskedRunLog(ReadHost(base_ + "/state/brenvik/install.log"), dir_),
              "<time> another installer is running on the machine <machine>: this one ends, changing nothing\n");
    EXPECT_EQ(ReadHost(dir_ + "/drives/c/BKXFER.EXE"), utility);

    ASSERT_EQ(Wait(first), 0) << Output();

    // The same install alone, on a machine of its own.
    const std::string alone = base_ + "/alone";
    MakeMachine(alone);
    std::ofstream(base_ + "/alone.scn") << "timeout " << kStepSeconds << "\n" << kWholeInstall;
    fs::create_directories(base_ + "/snap-alone");
    const pid_t lone = StartHeadless({vyr_, "run", alone, "E:\\KIT\\INSTALL.EXE"}, base_ + "/alone.scn",
                                     base_ + "/snap-alone", base_ + "/alone.out");
    ASSERT_EQ(WaitForExit(lone, kRunSeconds), 0) << ReadHost(base_ + "/alone.out");

    const auto together = DriveFiles(dir_);
    const auto byItself = DriveFiles(alone);
    for (const auto& [key, data] : byItself) {
        auto it = together.find(key);
        if (it == together.end()) ADD_FAILURE() << "missing: " << key;
        else EXPECT_TRUE(it->second == data) << "differs: " << key << "\n" << it->second << "\n---\n" << data;
    }
    for (const auto& [key, data] : together) EXPECT_TRUE(byItself.count(key)) << "stray: " << key;
    EXPECT_EQ(Config(), ReadHost(alone + "/drives/c/CONFIG.SYS"));
    EXPECT_EQ(Desktop(dir_), Desktop(alone));
}

}  // namespace
