// Whole installs with the real installer on machines made by `vyr new --demo`: a scenario of
// user steps drives the headless display, and the tests then compare the files on the target
// drives with the kit's unpacked content, the resulting CONFIG.SYS, and the screens shown with
// the golden snapshots in tests/e2e/install/golden (BRENVIK_UPDATE_SNAPSHOTS=1 rewrites them).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "tests/support/testmachine.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

// Sanitizer builds run every unpack utility many times slower: their waits get more time.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kStepSeconds = 120;
constexpr int kRunSeconds = 280;
#else
constexpr int kStepSeconds = 20;
constexpr int kRunSeconds = 60;
#endif

std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The groups' source directories and which of them go into one fixed directory.
const std::vector<std::vector<std::string>> kGroupDirs = {
    {"C/SAMPLES", "SC", "REXX/SAMPLES", "ASM/SAMPLES", "CPLUS/SAMPLES", "ICON", "DLL", "CARHELP"},
    {"QA", "QADLL", "QAHELP", "BOOK", "ICON"},
    {"VYRBIN", "SC", "VYRHELP", "VYRLIB", "HVXC", "C/VYRH", "CPLUS/VYRH", "ASM/VYRINC", "ICON", "DLL"},
};
const std::map<std::string, std::string> kRedirected = {
    {"CARHELP", "VYRHELP"}, {"QA", "VYRBIN"}, {"QADLL", "DLL"}, {"QAHELP", "VYRHELP"}};

// The files an install of the ticked groups (drive letter per group, 0 for not ticked) puts
// under \BRENVK21\, keyed "D:BRENVK21/DIR/NAME", with their unpacked contents, from the kit's
// fixed-disk copy.
std::map<std::string, std::string> ExpectedFiles(const fs::path& kit, const char drives[3]) {
    std::map<std::string, std::string> out;
    for (int g = 0; g < 3; ++g) {
        if (!drives[g]) continue;
        for (const std::string& entry : kGroupDirs[g]) {
            fs::path dir = kit / entry;
            if (!fs::exists(dir)) continue;
            auto redirected = kRedirected.find(entry);
            char letter = redirected != kRedirected.end() && drives[2] ? drives[2] : drives[g];
            for (const auto& e : fs::recursive_directory_iterator(dir)) {
                if (!e.is_regular_file()) continue;
                std::string rel = fs::relative(e.path().parent_path(), kit).generic_string();
                std::string target = redirected != kRedirected.end() ? redirected->second : rel;
                std::string data = ReadHost(e.path());
                std::vector<pack::Member> members;
                if (pack::IsPacked(std::string_view(data)) && pack::Unpack(data, members) == 0) {
                    for (const pack::Member& m : members)
                        out[std::string(1, letter) + ":BRENVK21/" + Upper(target) + "/" + Upper(m.name)] = m.data;
                } else {
                    out[std::string(1, letter) + ":BRENVK21/" + Upper(target) + "/" + Upper(e.path().filename().string())] = data;
                }
            }
        }
    }
    // The last pass's module placement moves the book catalogue from VYRBIN up to the root.
    for (const char* letter : {"C", "D", "E"}) {
        auto it = out.find(std::string(letter) + ":BRENVK21/VYRBIN/BOOKCAT.ASC");
        if (it == out.end()) continue;
        out[std::string(letter) + ":BRENVK21/BOOKCAT.ASC"] = it->second;
        out.erase(it);
    }
    return out;
}

class InstallRunE2E : public ::testing::Test {
protected:
    void SetUp() override {
        vyr_ = brv::test::BuildProgram("vyr");
        install_ = brv::test::BuildProgram("install");
        unpack_ = brv::test::BuildProgram("unpack");
        if (::access(vyr_.c_str(), X_OK) != 0 || ::access(install_.c_str(), X_OK) != 0)
            GTEST_SKIP() << "the machine tool or the installer is not built";
        char tmpl[] = "/tmp/install-run-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        dir_ = base_ + "/m";
        snapshots_ = base_ + "/snap";
        fs::create_directories(snapshots_);
        ASSERT_EQ(std::system(("'" + vyr_ + "' new '" + dir_ + "' --demo >/dev/null 2>&1").c_str()), 0);
        kit_ = dir_ + "/drives/e/KIT";
        // This build's programs on every medium and in the kit's copy; no help library.
        for (const fs::path& root : {fs::path(dir_ + "/media/brvk1"), fs::path(kit_)}) {
            Put(install_, root / "INSTALL.EXE");
            if (::access(unpack_.c_str(), X_OK) == 0) Put(unpack_, root / "BKXFER.EXE");
            std::error_code ec;
            fs::remove(root / "BKINSTAL.HLP", ec);
        }
        std::ofstream(dir_ + "/inserted/A") << "BRVK1\n";
        originalConfig_ = ReadHost(dir_ + "/drives/c/CONFIG.SYS");
    }
    void TearDown() override {
        if (!base_.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base_);
    }
    static void Put(const std::string& from, const fs::path& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
    }

    // Runs the installer with a scenario; answers its exit code (-1 after the time limit).
    int Run(const std::string& scenario, const std::string& program = "A:\\INSTALL.EXE",
            const std::vector<std::string>& args = {}, int seconds = kRunSeconds) {
        std::string file = base_ + "/scenario.txt";
        std::ofstream(file) << "timeout " << kStepSeconds << "\n" << scenario;
        std::vector<std::string> argv = {vyr_, "run", dir_, program};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t pid = ::fork();
        if (pid == 0) {
            int fd = ::open((base_ + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::setenv("VYR_DISPLAY", "headless", 1);
            ::setenv("VYR_SCENARIO", file.c_str(), 1);
            ::setenv("VYR_SNAPSHOT_DIR", snapshots_.c_str(), 1);
            ::setenv("VYR_SCREEN", "80x30", 1);
            std::vector<char*> cargv;
            for (std::string& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::string Output() const { return ReadHost(base_ + "/output.txt"); }
    std::string Snap(const std::string& name) const { return ReadHost(snapshots_ + "/" + name); }

    // The whole screen against its golden file.
    void ExpectGolden(const std::string& snap, const std::string& golden) const {
        const std::string file = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/install/golden/" + golden;
        const std::string screen = Snap(snap);
        ASSERT_FALSE(screen.empty()) << snap << "\n" << Output();
        if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << screen;
        EXPECT_EQ(screen, ReadHost(file)) << golden;
    }

    // Every file below \BRENVK21\ on C:, D: and E:, keyed as ExpectedFiles keys them.
    std::map<std::string, std::string> InstalledFiles() const {
        std::map<std::string, std::string> out;
        for (char letter : {'C', 'D', 'E'}) {
            fs::path root = fs::path(dir_) / "drives" / std::string(1, static_cast<char>(std::tolower(letter))) / "BRENVK21";
            if (!fs::exists(root)) continue;
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.is_regular_file())
                    out[std::string(1, letter) + ":BRENVK21/" + Upper(fs::relative(e.path(), root).generic_string())] =
                        ReadHost(e.path());
        }
        return out;
    }

    // Every file of the ticked groups arrived, byte-equal; no temporary file or directory is
    // left behind.
    void ExpectInstalled(const char drives[3]) const {
        const auto expected = ExpectedFiles(kit_, drives);
        ASSERT_FALSE(expected.empty());
        const auto installed = InstalledFiles();
        for (const auto& [path, data] : expected) {
            auto it = installed.find(path);
            if (it == installed.end()) {
                ADD_FAILURE() << "missing " << path;
                continue;
            }
            EXPECT_TRUE(it->second == data) << "differs: " << path;
        }
        for (const auto& [path, data] : installed) {
            EXPECT_EQ(path.find(".TMP"), std::string::npos) << path;
            EXPECT_EQ(path.find("_/"), std::string::npos) << "temporary directory left: " << path;
        }
    }

    std::string Config() const { return ReadHost(dir_ + "/drives/c/CONFIG.SYS"); }

    std::string vyr_, install_, unpack_, base_, dir_, snapshots_, kit_, originalConfig_;
};

const std::string kStart =
    "wait msgbox\n"
    "expect msgbox \"Error copying help file from the source drive.\"\n"
    "key Enter\n"
    "wait window 101\n"
    "key Enter\n"
    "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n";
const std::string kTickAll =
    "click \"Sample Programs  (8.1MB)\"\n"
    "click \"Online Information  (7.4MB)\"\n"
    "click \"Development Tools  (9.9MB)\"\n";
const std::string kExit =
    "menu \"Options\" \"Exit\"\n"
    "wait msgbox\n"
    "click \"Yes\"\n";
const std::string kExitWithRestartNotice = kExit +
    "wait msgbox\n"
    "expect msgbox contains \"You must perform a shutdown for these changes to take effect.\"\n"
    "key Enter\n";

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
                 "key Enter\n"
                 "wait msgbox\n"
                 "expect msgbox contains \"Insert VYR Brenvik diskette 3 into drive A.\"\n"
                 "insert A: BRVK3\n"
                 "key Enter\n"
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
                 "menu \"Options\" \"Install\"\n"
                 "wait msgbox\n"
                 "expect msgbox contains \"diskette 2\"\n"
                 "insert A: BRVK2\n"
                 "key Enter\n"
                 "wait msgbox\n"
                 "expect msgbox contains \"diskette 3\"\n"
                 "insert A: BRVK3\n"
                 "key Enter\n"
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
// waits): the exit question, Yes, and the utility's process is ended with the program.
TEST_F(InstallRunE2E, F3DuringATransferEndsTheUtility) {
    const std::string pidFile = base_ + "/utility.pid";
    std::ofstream(kit_ + "/BKXFER.EXE") << "#!/bin/sh\necho $$ > '" << pidFile
                                        << "'\nprintf '%s\\r\\n' '-C:\\BRENVK21\\C\\SAMPLES\\SLOW.C'\nexec sleep 60\n";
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
    const std::string stat = ReadHost("/proc/" + std::to_string(pid) + "/stat");
    const bool running = !stat.empty() && stat.find(") Z") == std::string::npos;
    EXPECT_FALSE(running) << stat;
    if (running) ::kill(pid, SIGKILL);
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
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BRENVK21/C/SAMPLES/_"));
}

// With the help library on the source, leaving after an install shows the restart notice and
// removes both copies on the boot drive.
TEST_F(InstallRunE2E, LeavingAfterAnInstallRemovesTheCopiesOnTheBootDrive) {
    const std::string helpc = brv::test::BuildProgram("helpc");
    if (::access(helpc.c_str(), X_OK) != 0) GTEST_SKIP() << "the help compiler is not built";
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
