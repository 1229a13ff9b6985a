// Whole installs with the real installer on machines made by `vyr new --demo`: a scenario of
// user steps drives the headless display, and the tests then compare the files on the target
// drives with the kit's unpacked content, the resulting CONFIG.SYS, and the screens shown with
// the golden snapshots in tests/e2e/install/golden (BRENVIK_UPDATE_SNAPSHOTS=1 rewrites them).
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using namespace brv::test;

class InstallRunE2E : public InstallRun {};

TEST_F(InstallRunE2E, AllThreeGroupsFromTheDiskettesEachAskedForOnceInOrder) {
    int rc = Run(kStart + kTickAll +
                 "menu \"Options\" \"Install\"\n"
                 // Diskette 1 is in the drive: no prompt for it; then diskette 2 is asked for.
                 "wait msgbox\n"
                 "expect msgbox contains \"Insert VYR Brenvik diskette 2 into drive A.\"\n"
                 "snapshot prompt2.txt\n"
                 // The wrong diskette: asked for again.
                 "insert A: BRVK3\n"
                 "key Enter\n"
                 "wait msgbox\n"
                 "expect msgbox contains \"Insert VYR Brenvik diskette 2 into drive A.\"\n"
                 "insert A: BRVK2\n"
                 "key Enter\n" +
                 DiskettePrompts(3) +
                 "wait text #12 \"- Install successful on drive C\"\n"
                 "snapshot results.txt\n"
                 "expect disabled 220\n"
                 "expect unchecked \"Sample Programs  (8.1MB)\"\n" +
                 kExitWithRestartNotice);
    ASSERT_EQ(rc, 0) << Output();
    const char drives[3] = {'C', 'C', 'C'};
    ExpectInstalled(drives);
    EXPECT_EQ(ReadHost(dir_ + "/drives/c/BRENVK21/READ.ME"), ReadHost(dir_ + "/media/brvk1/READ.ME"));
    EXPECT_EQ(ReadHost(dir_ + "/drives/c/CONFIG.ORI"), originalConfig_);
    const std::string config = Config();
    EXPECT_NE(config.find("LIBPATH=.;C:\\VYR\\DLL;C:\\;C:\\BRENVK21\\DLL;"), std::string::npos) << config;
    EXPECT_NE(config.find("SET PATH=C:\\VYR;C:\\VYR\\APPS;C:\\;C:\\BRENVK21\\VYRBIN;"), std::string::npos) << config;
    EXPECT_NE(config.find("SET LIB=C:\\BRENVK21\\VYRLIB;"), std::string::npos) << config;
    ExpectGolden("prompt2.txt", "prompt_630.txt");
    ExpectGolden("results.txt", "main_results.txt");
    // The copies on the boot drive are gone with the program.
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BKXFER.EXE"));
}

TEST_F(InstallRunE2E, AllThreeGroupsFromTheFixedDiskCopyInOnePassWithoutAPrompt) {
    int rc = Run(kStart + kTickAll +
                 "menu \"Options\" \"Install\"\n"
                 "wait text #12 \"- Install successful on drive C\"\n"
                 "expect #10 \"- Install successful on drive C\"\n"
                 "expect #11 \"- Install successful on drive C\"\n" +
                 kExitWithRestartNotice,
                 "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    const char drives[3] = {'C', 'C', 'C'};
    ExpectInstalled(drives);
    EXPECT_EQ(ReadHost(dir_ + "/drives/c/BRENVK21/READ.ME"), ReadHost(kit_ + "/READ.ME"));
    EXPECT_NE(Config().find("SET HELP=C:\\VYR\\HELP;C:\\BRENVK21\\VYRHELP;"), std::string::npos) << Config();
}

TEST_F(InstallRunE2E, GroupsMovedWithTheDrivesDialogAndCancelRestoresThem) {
    int rc = Run(kStart +
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "click \"Online Information  (7.4MB)\"\n"
                 "menu \"Options\" \"Set drives...\"\n"
                 "wait window 100\n"
                 "snapshot drives.txt\n"
                 "pick #210 \"E\"\n"
                 "click \"Cancel\"\n"
                 "wait gone 100\n"
                 "menu \"Options\" \"Set drives...\"\n"
                 "wait window 100\n"
                 "expect #210 \"C\"\n"
                 "expect #211 \"C\"\n"
                 "pick #210 \"D\"\n"
                 "pick #211 \"E\"\n"
                 "click \"OK\"\n"
                 "wait gone 100\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait text #11 \"- Install successful on drive E\"\n"
                 "expect #10 \"- Install successful on drive D\"\n"
                 "expect #12 \"\"\n" +
                 kExitWithRestartNotice,
                 "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    const char drives[3] = {'D', 'E', 0};
    ExpectInstalled(drives);
    EXPECT_TRUE(fs::exists(dir_ + "/drives/d/BRENVK21/READ.ME"));
    ExpectGolden("drives.txt", "drives_100.txt");
}

// With all three groups ticked the drives dialog fills three rows; each drop-down list stands
// on the row of its group's name, as the template puts them on one row.
TEST_F(InstallRunE2E, TheDrivesDialogShowsEachListOnItsGroupsRow) {
    int rc = Run(kStart + kTickAll +
                 "menu \"Options\" \"Set drives...\"\n"
                 "wait window 100\n"
                 "snapshot drives_three.txt\n"
                 "click \"Cancel\"\n"
                 "wait gone 100\n" +
                 kExit,
                 "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    ExpectGolden("drives_three.txt", "drives_three_groups.txt");
}

TEST_F(InstallRunE2E, OptionTCopiesNoFilesButUpdatesTheConfiguration) {
    int rc = Run(kStart +
                 "click \"Development Tools  (9.9MB)\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait text #12 \"- Install successful on drive C\"\n" +
                 kExitWithRestartNotice,
                 "E:\\KIT\\INSTALL.EXE", {"/T"});
    ASSERT_EQ(rc, 0) << Output();
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BRENVK21/VYRBIN"));
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BRENVK21/READ.ME"));   // no kit root to copy it to
    EXPECT_NE(Config().find("SET LIB=C:\\BRENVK21\\VYRLIB;"), std::string::npos) << Config();
}

// D: is made too small for Sample Programs: the warning, No keeps the ticks, Yes goes on, and
// the drive fills up during the transfer: the error dialog, No, and the group fails while the
// other succeeds.
TEST_F(InstallRunE2E, TooLittleSpaceWarnsAndAFullDriveIsAnErrorOfTheGroup) {
    std::uint64_t used = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_ + "/drives/d"))
        if (e.is_regular_file()) used += e.file_size();
    std::string ini = ReadHost(dir_ + "/machine.ini");
    ini = std::regex_replace(ini, std::regex("cap = 104857600"), "cap = " + std::to_string(used + 20000));
    std::ofstream(dir_ + "/machine.ini", std::ios::binary) << ini;
    int rc = Run(kStart +
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "menu \"Options\" \"Set drives...\"\n"
                 "wait window 100\n"
                 "pick #210 \"D\"\n"
                 "click \"OK\"\n"
                 "wait msgbox\n"
                 "expect msgbox contains \"on the D: drive. Selected components require 8.1MB of disk space\"\n"
                 "snapshot warning.txt\n"
                 "click \"No\"\n"
                 "wait window 100\n"
                 "expect #210 \"D\"\n"
                 "click \"OK\"\n"
                 "wait msgbox\n"
                 "click \"Yes\"\n"
                 "wait gone 100\n"
                 // A further tick clears the confirmation: Install checks again; No keeps all.
                 "click \"Online Information  (7.4MB)\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait msgbox\n"
                 "click \"No\"\n"
                 "expect checked \"Sample Programs  (8.1MB)\"\n"
                 "expect checked \"Online Information  (7.4MB)\"\n"
                 "expect #10 \"\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait msgbox\n"
                 "click \"Yes\"\n"
                 "wait window 103\n"
                 "expect #290 contains \"An error occurred while transferring files for Sample Programs:\"\n"
                 "snapshot error.txt\n"
                 "key Esc\n"
                 "expect #290 contains \"Sample Programs\"\n"
                 "click \"No\"\n"
                 "wait text #11 \"- Install successful on drive C\"\n"
                 "expect #10 \"- Install failed on drive D\"\n" +
                 kExitWithRestartNotice,
                 "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    ExpectGolden("warning.txt", "warning_610.txt");
    ExpectGolden("error.txt", "error_103.txt");
    const char drives[3] = {0, 'C', 0};
    ExpectInstalled(drives);
    // The failed group's statements are left out of CONFIG.SYS.
    EXPECT_EQ(Config().find("D:\\BRENVK21"), std::string::npos) << Config();
}

// A damaged packed file on diskette 1: the error, No, the failed group is reported with text
// 36 and the other with text 35, and no further diskette is asked for. A second install in the
// same run counts its passes from 1 again: its read-me copy and its last-pass steps run.
TEST_F(InstallRunE2E, ADamagedDisketteFileStopsTheInstallAndASecondInstallWorks) {
    fs::path damaged;
    for (const auto& e : fs::recursive_directory_iterator(dir_ + "/media/brvk1/C/SAMPLES"))
        if (e.is_regular_file()) {
            damaged = e.path();
            break;
        }
    ASSERT_FALSE(damaged.empty());
    std::string data = ReadHost(damaged);
    ASSERT_GT(data.size(), 40u);
    data.resize(data.size() / 2);
    std::ofstream(damaged, std::ios::binary) << data;
    int rc = Run(kStart +
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "click \"Development Tools  (9.9MB)\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait window 103\n"
                 "click \"No\"\n"
                 "wait text #10 \"- Install failed on drive C\"\n"
                 "expect #12 \"- Install successful on drive C\"\n"
                 // The second install: Development Tools alone, on D:, all three diskettes.
                 "click \"Development Tools  (9.9MB)\"\n"
                 "menu \"Options\" \"Set drives...\"\n"
                 "wait window 100\n"
                 "pick #210 \"D\"\n"
                 "click \"OK\"\n"
                 "wait gone 100\n"
                 "menu \"Options\" \"Install\"\n" +
                 DiskettePrompts(2) +
                 "wait text #12 \"- Install successful on drive D\"\n"
                 "expect #10 \"\"\n" +
                 kExitWithRestartNotice);
    ASSERT_EQ(rc, 0) << Output();
    const char drives[3] = {0, 0, 'D'};
    ExpectInstalled(drives);
    EXPECT_TRUE(fs::exists(dir_ + "/drives/d/BRENVK21/READ.ME"));
    EXPECT_NE(Config().find("SET LIB=D:\\BRENVK21\\VYRLIB;"), std::string::npos) << Config();
}

// A read-only file in the way: the error, Yes retries through the temporary directory, the
// file still cannot be put in place, so the error comes again; No gives the group up.
TEST_F(InstallRunE2E, AReadOnlyTargetFileIsReportedAndRetried) {
    const char drives[3] = {'C', 0, 0};
    const auto expected = ExpectedFiles(kit_, drives);
    std::string victim;
    for (const auto& [path, data] : expected)
        if (path.rfind("C:BRENVK21/C/SAMPLES/", 0) == 0) victim = path.substr(2);
    ASSERT_FALSE(victim.empty());
    fs::path host = fs::path(dir_) / "drives/c" / victim;
    fs::create_directories(host.parent_path());
    std::ofstream(host) << "old";
    ASSERT_EQ(::setxattr(host.c_str(), "user.DOSATTRIB", "0x1", 3, 0), 0);
    int rc = Run(kStart +
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait window 103\n"
                 "expect #290 contains \"Sample Programs:\"\n"
                 "click \"Yes\"\n"
                 "wait window 103\n"
                 "click \"No\"\n"
                 "wait text #10 \"- Install failed on drive C\"\n" +
                 kExit,
                 "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    EXPECT_EQ(ReadHost(host), "old");
}

// Quitting while the utility runs ends it; what is on the target is whole.
TEST_F(InstallRunE2E, QuitDuringATransferLeavesNoHalfWrittenFile) {
    int rc = Run(kStart + kTickAll +
                 "menu \"Options\" \"Install\"\n"
                 "wait window 102\n"
                 "close 1\n"
                 "wait msgbox\n"
                 "click \"Yes\"\n",
                 "E:\\KIT\\INSTALL.EXE");
    EXPECT_EQ(rc, 0) << Output();
    const char drives[3] = {'C', 'C', 'C'};
    const auto expected = ExpectedFiles(kit_, drives);
    for (const auto& [path, data] : InstalledFiles()) {
        EXPECT_EQ(path.find(".TMP"), std::string::npos) << path;
        auto it = expected.find(path);
        if (it != expected.end()) {
            EXPECT_TRUE(it->second == data) << "half-written: " << path;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BKXFER.EXE"));
}

// A module of the kit's DLL directory held open by a running program (this test, with
// deny-write) during a second install: the utility cannot replace it, Yes retries through
// \BRENVK21\DL_, and the module replacement puts the new file in place; FILE.BAK and the
// temporary directory are gone, and the holder still reads the old contents.
TEST_F(InstallRunE2E, AModuleInUseIsReplacedThroughTheTemporaryDirectory) {
    const std::string firstRun = kStart +
                                 "click \"Development Tools  (9.9MB)\"\n"
                                 "menu \"Options\" \"Install\"\n"
                                 "wait text #12 \"- Install successful on drive C\"\n" +
                                 kExitWithRestartNotice;
    ASSERT_EQ(Run(firstRun, "E:\\KIT\\INSTALL.EXE"), 0) << Output();
    // A new version of one module in the kit.
    fs::path packedModule;
    for (const auto& e : fs::directory_iterator(kit_ + "/DLL"))
        if (e.is_regular_file()) packedModule = e.path();
    ASSERT_FALSE(packedModule.empty());
    std::vector<pack::Member> members;
    ASSERT_EQ(pack::Unpack(ReadHost(packedModule), members), 0u);
    ASSERT_EQ(members.size(), 1u);
    const std::string oldData = members[0].data;
    members[0].data = "the module's new version\n";
    std::string packed;
    ASSERT_EQ(pack::Pack(members, packed), 0u);
    std::ofstream(packedModule, std::ios::binary) << packed;
    const std::string module = "C:\\BRENVK21\\DLL\\" + Upper(members[0].name);

    std::string error;
    ASSERT_TRUE(krn::OpenMachineAt(dir_, error)) << error;
    krn::HFile held = krn::kNoFile;
    std::uint32_t action = 0;
    ASSERT_EQ(krn::Open(module, held, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                        krn::mode::ReadOnly | krn::mode::DenyWrite),
              0u);
    const int rc = Run(kStart +
                       "click \"Development Tools  (9.9MB)\"\n"
                       "menu \"Options\" \"Install\"\n"
                       "wait window 103\n"
                       "expect #290 contains \"Development Tools:\"\n"
                       "click \"Yes\"\n"
                       "wait text #12 \"- Install successful on drive C\"\n" +
                       kExitWithRestartNotice,
                       "E:\\KIT\\INSTALL.EXE");
    char buffer[4096];
    std::uint32_t got = 0;
    std::uint64_t position = 0;
    krn::SetPosition(held, 0, krn::Origin::Begin, position);
    krn::Read(held, buffer, sizeof buffer, got);
    krn::Close(held);
    ASSERT_EQ(rc, 0) << Output();
    EXPECT_EQ(std::string(buffer, got), oldData.substr(0, sizeof buffer));
    std::string now;
    ASSERT_EQ(krn::ReadWholeFile(module, now), 0u);
    EXPECT_EQ(now, "the module's new version\n");
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BRENVK21/DL_"));
    const char drives[3] = {0, 0, 'C'};
    ExpectInstalled(drives);
}

// F3 in the transfer dialog while the utility runs (a stand-in that names a file and then
// waits, on a pipe no one ever writes to, until it is ended): the exit question, Yes, and the
// utility's process is ended with the program.
TEST_F(InstallRunE2E, F3DuringATransferEndsTheUtility) {
    const std::string pidFile = base_ + "/utility.pid";
    const std::string never = base_ + "/never";
    ASSERT_EQ(::mkfifo(never.c_str(), 0600), 0);
    std::ofstream(kit_ + "/BKXFER.EXE") << "#!/bin/sh\necho $$ > '" << pidFile
                                        << "'\nprintf '%s\\r\\n' '-C:\\BRENVK21\\C\\SAMPLES\\SLOW.C'\nexec cat '" << never
                                        << "'\n";
    fs::permissions(kit_ + "/BKXFER.EXE", fs::perms::owner_all, fs::perm_options::add);
    int rc = Run(kStart +
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait text #260 \"Transferring SLOW.C to\"\n"
                 "key Enter\n"
                 "key Esc\n"
                 "expect #260 \"Transferring SLOW.C to\"\n"
                 "key F3\n"
                 "wait msgbox\n"
                 "expect msgbox \"Do you really want to exit?\"\n"
                 "click \"Yes\"\n",
                 "E:\\KIT\\INSTALL.EXE");
    EXPECT_EQ(rc, 0) << Output();
    const int pid = std::atoi(ReadHost(pidFile).c_str());
    ASSERT_GT(pid, 0);
    // Ended (gone, or a zombie waiting for its new parent to collect it).
    const bool ended = brv::test::WaitProcessEnd(pid);
    EXPECT_TRUE(ended) << ReadHost("/proc/" + std::to_string(pid) + "/stat");
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BKXFER.EXE"));
}

// A utility that cannot be started: text 54 with the system message; Yes starts the same
// command again, No gives the group up.
TEST_F(InstallRunE2E, AUtilityThatCannotStartIsReportedAndStartedAgain) {
    std::ofstream(kit_ + "/BKXFER.EXE", std::ios::binary) << std::string(64, '\x7f');
    fs::permissions(kit_ + "/BKXFER.EXE", fs::perms::owner_all, fs::perm_options::add);
    int rc = Run(kStart +
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait window 103\n"
                 "expect #290 contains \"An error occured while trying to execute the UNPACK utility for Sample Programs:\"\n"
                 "key Enter\n"
                 "wait window 103\n"
                 "click \"No\"\n"
                 "wait text #10 \"- Install failed on drive C\"\n" +
                 kExit,
                 "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    // The run never named a file: Yes started the same command again, and no temporary
    // directory (a directory's name with its last letter made "_") was made for a retry.
    ASSERT_TRUE(fs::exists(dir_ + "/drives/c/BRENVK21/C/SAMPLES"));
    for (const auto& e : fs::recursive_directory_iterator(dir_ + "/drives/c/BRENVK21"))
        EXPECT_FALSE(e.path().filename().string().ends_with("_")) << "temporary directory made: " << e.path();
}

// With the help library on the source, leaving after an install shows the restart notice and
// removes both copies on the boot drive.
TEST_F(InstallRunE2E, LeavingAfterAnInstallRemovesTheCopiesOnTheBootDrive) {
    const std::string helpc = brv::test::BuildProgram("helpc");
    ASSERT_EQ(::access(helpc.c_str(), X_OK), 0) << "not built: " << helpc;
    ASSERT_EQ(std::system(("'" + helpc + "' '" + BRENVIK_SOURCE_DIR + "/kit/help/BKINSTAL.txt' '" + kit_ +
                           "/BKINSTAL.HLP' >/dev/null 2>&1").c_str()),
              0);
    int rc = Run("wait window 101\n"
                 "key Enter\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "click \"Online Information  (7.4MB)\"\n"
                 "menu \"Options\" \"Install\"\n"
                 "wait text #11 \"- Install successful on drive C\"\n" +
                 kExitWithRestartNotice,
                 "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BKXFER.EXE"));
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/VYR/HELP/BKINSTAL.HLP"));
    const char drives[3] = {0, 'C', 0};
    ExpectInstalled(drives);
}

}  // namespace
