// Whole installs that meet an error and recover from it, and a request to end at every moment:
// - SIGTERM in each of the installer's modal loops (a message box, a dialog, an open menu, the
//   transfer dialog with its unpack utility running, the error dialog) and back in the main
//   window after an error, ends the installer with 128 + SIGTERM through its exit routines (the
//   utility's copy on the boot drive removed, the utility itself ended), with no key pressed;
// - a full drive: the error dialog, room made, Yes succeeding with nothing of the failed attempt
//   left; No leaving no temporary directory and no part of a file behind.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "tests/support/installrun.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;

namespace {

using namespace brv::test;

constexpr std::chrono::milliseconds kStepLimit{kStepSeconds * 1000};

class InstallRecovery : public InstallRun {
protected:
    std::string Drive(char letter) const {
        return dir_ + "/drives/" + std::string(1, static_cast<char>(std::tolower(letter)));
    }
    int Shell(const std::string& line) const {
        return RunShell("'" + vyr_ + "' shell '" + dir_ + "' '" + line + "' >/dev/null 2>&1").code;
    }
    std::string UtilityCopy() const { return Drive('C') + "/BKXFER.EXE"; }
    static bool Alive(pid_t pid) {
        const std::string stat = ReadHost("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }
    static char State(pid_t pid) {
        const std::string stat = ReadHost("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
    }
    // A read-only file of Online Information in the way on C:.
    void BlockTheBooks() {
        fs::create_directories(Drive('C') + "/BRENVK21/BOOK");
        std::ofstream(Drive('C') + "/BRENVK21/BOOK/CREF.INF") << "an older book\n";
        ASSERT_EQ(Shell("attrib +r C:\\BRENVK21\\BOOK\\CREF.INF"), 0);
    }
    // The kit's unpack utility replaced by one that writes its process id and stops itself
    // before it does anything, until it is continued or killed; with `intoTemporary`, only a
    // run into a retry's temporary directory (a destination ending in "_") stops.
    void StoppingUtility(bool intoTemporary = false) {
        const std::string script = kit_ + "/BKXFER.EXE";
        std::ofstream(script, std::ios::trunc)
            << "#!/bin/sh\n"
            << (intoTemporary ? "case \"$2\" in *_) ;; *) exec '" + unpack_ + "' \"$@\" ;; esac\n" : "")
            << "echo $$ >'" << base_ << "/utility.tmp' && mv '" << base_ << "/utility.tmp' '" << base_
            << "/utility.pid'\n"
               "kill -STOP $$\n"
               "exec '"
            << unpack_ << "' \"$@\"\n";
        fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
    }
    // Waits for the stopping utility to have stopped; answers its process id (0 when it never
    // stopped).
    pid_t StoppedUtility() {
        if (!WaitForPath(base_ + "/utility.pid", kStepLimit)) return 0;
        const pid_t pid = std::stoi(ReadHost(base_ + "/utility.pid"));
        return WaitFor([&] { return State(pid) == 'T'; }) ? pid : 0;
    }
    // Sets the cap of drive `letter` in machine.ini.
    void Cap(char letter, std::uint64_t bytes) {
        std::string ini = ReadHost(dir_ + "/machine.ini");
        const std::size_t section = ini.find("[drive " + std::string(1, letter) + "]");
        ASSERT_NE(section, std::string::npos) << ini;
        const std::size_t cap = ini.find("cap = ", section);
        ASSERT_NE(cap, std::string::npos) << ini;
        const std::size_t digits = cap + 6, end = ini.find('\n', digits);
        ini.replace(digits, end - digits, std::to_string(bytes));
        std::ofstream(dir_ + "/machine.ini", std::ios::binary) << ini;
    }
    std::uint64_t UsedOn(char letter) const {
        std::uint64_t used = 0;
        for (const auto& e : fs::recursive_directory_iterator(Drive(letter)))
            if (e.is_regular_file()) used += e.file_size();
        return used;
    }
    // Every directory and file below \BRENVK21\ on `letter` whose name is a temporary one: a
    // directory name ending in "_" (the retry's), a kernel temporary or a .TMP.
    std::vector<std::string> Leftovers(char letter) const {
        std::vector<std::string> out;
        const fs::path root = Drive(letter) + "/BRENVK21";
        if (!fs::exists(root)) return out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string name = e.path().filename().string();
            if ((e.is_directory() && name.ends_with("_")) || krn::host::IsTempName(name) || name.ends_with(".TMP"))
                out.push_back(fs::relative(e.path(), root).generic_string());
        }
        return out;
    }
};

// Parks the scenario where it is until the test ends the installer: a snapshot tells the test
// the moment has come.
const std::string kPark = "snapshot at.txt\nwait window 9999 " + std::to_string(kRunSeconds) + "\n";

TEST_F(InstallRecovery, SigtermEndsItInEveryModalLoop) {
    struct Case {
        const char* moment;
        std::string steps;
        bool blocked = false;     // a read-only file in the way
        bool stopping = false;    // the unpack utility stops itself as it starts
        std::string shows;        // what the screen shows at the moment
    };
    const std::string books = "click \"Online Information  (7.4MB)\"\nmenu \"Options\" \"Install\"\n";
    const std::vector<Case> cases = {
        {"the exit confirmation", kStart + "menu \"Options\" \"Exit\"\nwait msgbox\n", false, false,
         "Do you really want to exit?"},
        {"the drive dialog", kStart + "click \"Sample Programs  (8.1MB)\"\nmenu \"Options\" \"Set drives...\"\nwait window 100\n",
         false, false, "Brenvik Drive Selection"},
        {"an open menu", kStart + "key Alt+o\n", false, false, "Set drives..."},
        {"the transfer dialog", kStart + books + "wait window 102\n", false, true, "Brenvik File Transfer Status"},
        {"the error dialog", kStart + books + "wait window 103\n", true, false, "SYS0005: Access is denied."},
        {"the main window after the error dialog's No",
         kStart + books + "wait window 103\nclick \"No\"\nwait text #11 \"- Install failed on drive C\"\n", true, false,
         "- Install failed on drive C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        if (c.blocked) {
            ASSERT_NO_FATAL_FAILURE(BlockTheBooks());
        }
        if (c.stopping) StoppingUtility();
        const pid_t run = Start(c.steps + kPark, "E:\\KIT\\INSTALL.EXE");
        ASSERT_TRUE(WaitForPath(snapshots_ + "/at.txt", kStepLimit)) << Output();
        EXPECT_NE(Snap("at.txt").find(c.shows), std::string::npos) << Snap("at.txt");
        pid_t utility = 0;
        if (c.stopping) {
            utility = StoppedUtility();
            ASSERT_GT(utility, 0) << Output();
        }
        ASSERT_TRUE(fs::exists(UtilityCopy()));
        ASSERT_EQ(::kill(run, SIGTERM), 0);   // `vyr run` hands it on to the installer
        EXPECT_EQ(Wait(run, kStepSeconds), 128 + SIGTERM) << Output();
        EXPECT_FALSE(fs::exists(UtilityCopy())) << "the exit routine did not run";
        if (utility) {
            EXPECT_TRUE(WaitProcessEnd(utility)) << "the unpack utility outlived the installer";
        }
    }
}

// D: gets room for Online Information up to the middle of its books: the first attempt at the
// books runs out of room part-way. The room then made (a file deleted) is enough for the books
// once, but not beside the books the failed attempt wrote: the retry through the temporary
// directory succeeds only when those are removed first.
class FullDrive : public InstallRecovery {
protected:
    void SetUp() override {
        InstallRecovery::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char drives[3] = {0, 'D', 0};
        std::uint64_t others = 0, books = 0;
        std::vector<std::uint64_t> sizes;   // of the books, in the order the utility writes them
        for (const auto& [key, data] : ExpectedFiles(kit_, drives)) {
            if (key.starts_with("D:BRENVK21/BOOK/")) {
                sizes.push_back(data.size());
                books += data.size();
            } else if (!key.starts_with("D:BRENVK21/ICON/")) {
                others += data.size();   // the directories unpacked before the books
            }
        }
        ASSERT_GE(sizes.size(), 4u);
        const std::size_t k = sizes.size() / 2;
        std::uint64_t written = 0;
        for (std::size_t i = 0; i < k; ++i) written += sizes[i];
        const std::uint64_t rest = sizes[k] / 2;   // room left when the next book does not fit
        // Deleted, the ballast leaves room for the books once with half of what the failed
        // attempt wrote to spare, and less than room for them beside it by as much.
        const std::uint64_t ballast = books - rest - written / 2;
        std::ofstream(Drive('D') + "/BALLAST.DAT", std::ios::binary) << std::string(ballast, 'b');
        Cap('D', UsedOn('D') + others + written + rest);
        before_ = Files('D');
    }
    // Every file on the drive but the ballast, by host path below the drive.
    std::map<std::string, std::string> Files(char letter) const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Drive(letter)))
            if (e.is_regular_file() && e.path().filename() != "BALLAST.DAT")
                out[fs::relative(e.path(), Drive(letter)).generic_string()] = ReadHost(e.path());
        return out;
    }
    // Online Information sent to D: (the space warning answered Yes), Install, the error.
    const std::string toTheError = kStart +
                                   "click \"Online Information  (7.4MB)\"\n"
                                   "menu \"Options\" \"Set drives...\"\n"
                                   "wait window 100\n"
                                   "pick #210 \"D\"\n"
                                   "click \"OK\"\n"
                                   "wait msgbox\n"
                                   "expect msgbox contains \"on the D: drive.\"\n"
                                   "click \"Yes\"\n"
                                   "wait gone 100\n"
                                   "menu \"Options\" \"Install\"\n"
                                   "wait window 103\n"
                                   "expect #290 contains \"SYS0112: There is not enough space on the disk.\"\n";
    std::map<std::string, std::string> before_;
};

// Room made while the retry waits to start, either way a person makes it: a file deleted from a
// shell, or the drive's cap raised in machine.ini (seen by the running installer and its
// utility): the whole install arrives, the book catalogue the installer copies itself too.
TEST_F(FullDrive, RoomMadeAndYesSucceeds) {
    struct Case {
        const char* how;
        bool raiseTheCap;
    };
    for (const Case& c : {Case{"a file deleted", false}, Case{"the cap raised", true}}) {
        SCOPED_TRACE(c.how);
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        StoppingUtility(true);
        const pid_t run = Start(toTheError +
                                    "click \"Yes\"\n"
                                    "wait text #11 \"- Install successful on drive D\"\n" +
                                    kExitWithRestartNotice,
                                "E:\\KIT\\INSTALL.EXE");
        const pid_t utility = StoppedUtility();
        ASSERT_GT(utility, 0) << Output();
        if (c.raiseTheCap)
            Cap('D', 104857600);
        else
            EXPECT_EQ(Shell("del D:\\BALLAST.DAT"), 0);
        ASSERT_EQ(::kill(utility, SIGCONT), 0);
        ASSERT_EQ(Wait(run), 0) << Output();
        const char drives[3] = {0, 'D', 0};
        ExpectInstalled(drives);
        EXPECT_EQ(Leftovers('D'), std::vector<std::string>{});
    }
}

TEST_F(FullDrive, NoAfterAFailedRetryLeavesNoTemporaryDirectory) {
    ASSERT_EQ(Run(toTheError +
                      "click \"Yes\"\n"
                      "wait window 103\n"
                      "expect #290 contains \"SYS0112: There is not enough space on the disk.\"\n"
                      "click \"No\"\n"
                      "wait text #11 \"- Install failed on drive D\"\n" +
                      kExit,
                  "E:\\KIT\\INSTALL.EXE"),
              0)
        << Output();
    EXPECT_EQ(Leftovers('D'), std::vector<std::string>{});
    // What is on D: now is what was there, or a whole file of the group: no part of one.
    const char drives[3] = {0, 'D', 0};
    auto fresh = ExpectedFiles(kit_, drives);
    fresh["D:BRENVK21/READ.ME"] = ReadHost(kit_ + "/READ.ME");
    for (const auto& [path, data] : Files('D')) {
        if (before_.count(path)) {
            EXPECT_TRUE(before_.at(path) == data) << "changed: " << path;
            continue;
        }
        const auto it = fresh.find("D:" + Upper(path));
        EXPECT_TRUE(it != fresh.end() && it->second == data) << "a part or a stray: " << path;
    }
    EXPECT_TRUE(fs::exists(Drive('D') + "/BALLAST.DAT"));
}

}  // namespace
