// Whole installs with the real installer on a machine made by `vyr new --demo`, for tests: a
// scenario of user steps drives the headless display, and the fixture compares the files on
// the target drives with the kit's unpacked content.
//
//   class MyTest : public brv::test::InstallRun {};
//   TEST_F(MyTest, X) {
//       ASSERT_EQ(Run(kStart + kTickAll + "menu \"Options\" \"Install\"\n" ...), 0) << Output();
//       const char drives[3] = {'C', 'C', 'C'};
//       ExpectInstalled(drives);
//   }
//
// The machine has this build's installer and unpack utility on diskette 1 and in the kit's
// fixed-disk copy E:\KIT, and no help library. Start() runs the installer without waiting, for
// tests that act on the machine while it runs.
#pragma once
#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brv::test {

// Sanitizer builds run every unpack utility many times slower: their waits get more time.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kStepSeconds = 120;
inline constexpr int kRunSeconds = 280;
#else
inline constexpr int kStepSeconds = 20;
inline constexpr int kRunSeconds = 60;
#endif

std::string ReadHost(const std::filesystem::path& path);
std::string Upper(std::string s);

// The files an install of the ticked groups (drive letter per group, 0 for not ticked) puts
// under \BRENVK21\, keyed "D:BRENVK21/DIR/NAME", with their unpacked contents, from the kit's
// fixed-disk copy.
std::map<std::string, std::string> ExpectedFiles(const std::filesystem::path& kit, const char drives[3]);

// Runs a command line of arguments; answers its exit code and its output (both streams), or -1
// when it is still running after kRunSeconds (it is then killed).
int RunCapture(const std::vector<std::string>& argv, std::string& output);

// Starts `argv` on the headless display, driven by `scenarioFile`, its snapshots written to
// `snapshotDir` and its output (both streams) to `outputFile`, on a screen of `screen` cells;
// answers the process id. `display` names another display (VYR_DISPLAY=window, `screen` then
// in pixels). `inChild` runs in the forked child before the program starts.
pid_t StartHeadless(std::vector<std::string> argv, const std::string& scenarioFile, const std::string& snapshotDir,
                    const std::string& outputFile, const std::string& screen = "80x30",
                    const std::function<void()>& inChild = {}, const std::string& display = "headless");

// Waits for a started process; answers its exit code, 128 + the signal for a killed one, or -1
// after `seconds` (the process is then killed).
int WaitForExit(pid_t pid, int seconds);

// Ids of the running processes whose program is the host file `program` (also once the file is
// removed).
std::vector<pid_t> ProcessesOf(const std::string& program);

// Scenario pieces: the start up to the main window (the missing help library reported), all
// three groups ticked, and leaving with or without the restart notice.
inline const std::string kStart =
    "wait msgbox\n"
    "expect msgbox \"Error copying help file from the source drive.\"\n"
    "key Enter\n"
    "wait window 101\n"
    "key Enter\n"
    "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n";
inline const std::string kTickAll =
    "click \"Sample Programs  (8.1MB)\"\n"
    "click \"Online Information  (7.4MB)\"\n"
    "click \"Development Tools  (9.9MB)\"\n";
inline const std::string kExit =
    "menu \"Options\" \"Exit\"\n"
    "wait msgbox\n"
    "click \"Yes\"\n";
inline const std::string kExitWithRestartNotice = kExit +
    "wait msgbox\n"
    "expect msgbox contains \"You must perform a shutdown for these changes to take effect.\"\n"
    "key Enter\n";

class InstallRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void Put(const std::string& from, const std::filesystem::path& to);

    // Starts the installer with a scenario (the installer's output to Output()); answers the
    // process id of `vyr run`. `inChild` runs in its forked process before `vyr run` starts.
    pid_t Start(const std::string& scenario, const std::string& program = "A:\\INSTALL.EXE",
                const std::vector<std::string>& args = {}, const std::function<void()>& inChild = {});
    // Waits for a started run; answers its exit code, 128 + the signal for a killed one, or -1
    // after the time limit (the run is then killed).
    static int Wait(pid_t pid, int seconds = kRunSeconds);
    // Start and Wait.
    int Run(const std::string& scenario, const std::string& program = "A:\\INSTALL.EXE",
            const std::vector<std::string>& args = {}, int seconds = kRunSeconds);

    std::string Output() const;
    std::string Snap(const std::string& name) const;
    // The whole screen against its golden file in `goldenDir_` (BRENVIK_UPDATE_SNAPSHOTS=1
    // rewrites it).
    void ExpectGolden(const std::string& snap, const std::string& golden) const;

    // Every file below \BRENVK21\ on C:, D: and E:, keyed as ExpectedFiles keys them.
    std::map<std::string, std::string> InstalledFiles() const;
    // Every file of the ticked groups arrived, byte-equal; no temporary file or directory is
    // left behind.
    void ExpectInstalled(const char drives[3]) const;

    std::string Config() const;

    // The number of diskettes of the kit on this machine, from DISK.NUM on diskette 1 (the
    // sanitizer builds' larger programs spread the kit over more diskettes).
    int DisketteCount() const;
    // Steps that answer the prompts for diskettes `first` to the last: each asked for, put
    // into drive A:, Enter.
    std::string DiskettePrompts(int first) const;

    std::string vyr_, install_, unpack_, base_, dir_, snapshots_, kit_, originalConfig_;
    // The display Start() runs the installer on, and its screen size.
    std::string display_ = "headless", screen_ = "80x30";
    std::string goldenDir_ = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/install/golden";
};

}  // namespace brv::test
