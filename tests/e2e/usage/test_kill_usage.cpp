// A capped drive's free space after its writers are killed at random moments: the unpack
// utility and the whole installer, the real programs on machines made by `vyr new --demo`.
// After each kill, `dir` shows exactly the cap less the bytes of the files on the drive, again
// at the next program start, and no temporary of a dead writer is left. A normal run makes a
// few kills of each; BRENVIK_KILL_TRIES asks for more (a few hundred in a long local run).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "tests/support/installrun.h"
#include "tests/support/waits.h"
#include "tools/pack/pack.h"

namespace {

namespace fs = std::filesystem;
using brv::test::InstallRun;
using brv::test::ProcessesOf;
using brv::test::ReadHost;
using brv::test::RunCapture;

int KillTries(int normal) {
    const char* v = std::getenv("BRENVIK_KILL_TRIES");
    return v && std::atoi(v) > 0 ? std::atoi(v) : normal;
}

class KilledWriters : public InstallRun {
protected:
    void SetUp() override {
        // The programs a killed `vyr run` or installer started come to this process when their
        // parent goes, so that the test can wait for their end: a writer killed but not yet
        // gone may still hold its files.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        InstallRun::SetUp();
    }
    void TearDown() override {
        InstallRun::TearDown();
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    // Waits for every child of this process to end (those the killed programs left included).
    static void ReapAll() {
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
    }

    std::string Drive(char letter) const {
        return dir_ + "/drives/" + std::string(1, static_cast<char>(std::tolower(letter)));
    }

    std::uint64_t Cap(char letter) const {
        const std::string ini = ReadHost(dir_ + "/machine.ini");
        std::smatch m;
        const std::regex section("\\[drive " + std::string(1, letter) + "\\][^\\[]*cap = ([0-9]+)");
        return std::regex_search(ini, m, section) ? std::stoull(m[1]) : 0;
    }

    std::uint64_t HostBytes(char letter) const {
        std::uint64_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(Drive(letter)))
            if (e.is_regular_file() && !e.is_symlink()) n += e.file_size();
        return n;
    }

    std::vector<std::string> DeadTemporaries(char letter) const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(Drive(letter))) {
            const std::string name = e.path().filename().string();
            if (!krn::host::IsTempName(name)) continue;
            const pid_t pid = static_cast<pid_t>(std::stol(name.substr(krn::host::kTempPrefix.size())));
            if (::kill(pid, 0) != 0 && errno == ESRCH) found.push_back(e.path().string());
        }
        return found;
    }

    // The free space `dir` shows on a drive: a program started on the machine.
    std::uint64_t DirFree(char letter) const {
        std::string out;
        EXPECT_EQ(RunCapture({vyr_, "shell", dir_, std::string("dir ") + letter + ":\\"}, out), 0) << out;
        std::smatch m;
        if (!std::regex_search(out, m, std::regex("([0-9]+) bytes free"))) {
            ADD_FAILURE() << "no free space in: " << out;
            return 0;
        }
        return std::stoull(m[1]);
    }

    // After a kill: `dir` shows the cap less the bytes on the drive, no dead writer's temporary
    // is left, and the next program start sees the same.
    void ExpectExactFreeSpace(char letter, const std::string& what) {
        const std::uint64_t before = HostBytes(letter);
        std::string recordBefore;
        for (const auto& e : fs::directory_iterator(dir_ + "/usage")) recordBefore += e.path().filename().string() + ":\n" + ReadHost(e.path());
        const std::uint64_t shown = DirFree(letter);
        const std::uint64_t onDrive = HostBytes(letter);
        EXPECT_EQ(shown, Cap(letter) - onDrive)
            << what << ": `dir` is off by " << static_cast<std::int64_t>(shown - (Cap(letter) - onDrive))
            << " bytes (on the drive before it ran: " << before << ")\n" << recordBefore;
        for (const auto& t : DeadTemporaries(letter)) ADD_FAILURE() << what << ": a dead writer's temporary is left: " << t;
        EXPECT_EQ(DirFree(letter), Cap(letter) - HostBytes(letter)) << what << ", at the next program start";
    }

    // Ends every process of the programs `programs` (stopped first, so that none starts another).
    static void KillEvery(const std::vector<std::string>& programs) {
        for (;;) {
            std::vector<pid_t> running;
            for (const auto& p : programs)
                for (pid_t pid : ProcessesOf(p)) running.push_back(pid);
            if (running.empty()) return;
            for (pid_t pid : running) ::kill(pid, SIGSTOP);
            for (pid_t pid : running) ::kill(pid, SIGKILL);
        }
    }
};

// A package of 300 members of 1 KB to 100 KB (about 15 MB) in E:\PKG\BIG.PAK.
void MakeLargePackage(const std::string& eDrive) {
    std::mt19937 random(11);
    std::vector<pack::Member> members;
    for (int i = 0; i < 300; ++i) {
        std::string data(1000 + random() % 100000, ' ');
        for (auto& c : data) c = static_cast<char>('a' + random() % 26);
        members.push_back(pack::Member{"SUB" + std::to_string(i % 7) + "\\M" + std::to_string(i) + ".DAT", 0, 0, data});
    }
    std::string packed;
    ASSERT_EQ(pack::Pack(members, packed, 1), 0u);
    fs::create_directories(eDrive + "/PKG");
    std::ofstream(eDrive + "/PKG/BIG.PAK", std::ios::binary) << packed;
}

TEST_F(KilledWriters, TheUnpackUtilityKilledAtRandomMomentsLeavesTheFreeSpaceExact) {
    MakeLargePackage(Drive('E'));
    const std::vector<std::string> run = {vyr_, "run", dir_, "UNPACK", "E:\\PKG\\BIG.PAK", "D:\\OUT"};
    const std::string utility = Drive('C') + "/VYR/UNPACK.EXE";
    // One whole run, for how long one takes.
    const auto t0 = std::chrono::steady_clock::now();
    std::string out;
    ASSERT_EQ(RunCapture(run, out), 0) << out;
    const auto whole = std::chrono::steady_clock::now() - t0;
    ExpectExactFreeSpace('D', "after a whole run");
    std::mt19937 random(std::random_device{}());
    const int tries = KillTries(6);
    for (int t = 0; t < tries && !HasFailure(); ++t) {
        const auto at = std::chrono::nanoseconds(std::uniform_int_distribution<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(whole).count())(random));
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);   // a group of its own: the kill takes `vyr run` and the utility it started
            std::vector<char*> argv;
            for (const auto& a : run) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        if (!brv::test::WaitProcessEnd(pid, at)) ::kill(-pid, SIGKILL);
        KillEvery({utility});
        ReapAll();
        ExpectExactFreeSpace('D', "kill " + std::to_string(t) + " at " + std::to_string(at.count() / 1000) + " us");
    }
    // A whole run after them all.
    out.clear();
    ASSERT_EQ(RunCapture(run, out), 0) << out;
    ExpectExactFreeSpace('D', "after a whole run at the end");
}

TEST_F(KilledWriters, TheInstallerKilledAtRandomMomentsLeavesTheFreeSpaceExact) {
    const std::string install = brv::test::kStart + brv::test::kTickAll + "menu \"Options\" \"Install\"\n" +
                                "wait text #12 \"- Install successful on drive C\"\n" + brv::test::kExitWithRestartNotice;
    const std::vector<std::string> programs = {kit_ + "/INSTALL.EXE", Drive('C') + "/BKXFER.EXE"};
    // One whole install, for how long one takes.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(install, "E:\\KIT\\INSTALL.EXE"), 0) << Output();
    const auto whole = std::chrono::steady_clock::now() - t0;
    ExpectExactFreeSpace('C', "after a whole install");
    std::mt19937 random(std::random_device{}());
    const int tries = KillTries(2);
    for (int t = 0; t < tries && !HasFailure(); ++t) {
        const auto at = std::chrono::nanoseconds(std::uniform_int_distribution<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(whole).count())(random));
        const pid_t pid = Start(install, "E:\\KIT\\INSTALL.EXE");
        if (!brv::test::WaitProcessEnd(pid, at)) KillEvery(programs);
        KillEvery(programs);
        ReapAll();
        ExpectExactFreeSpace('C', "install killed " + std::to_string(t) + " at " + std::to_string(at.count() / 1000000) + " ms");
    }
    ASSERT_EQ(Run(install, "E:\\KIT\\INSTALL.EXE"), 0) << Output();
    ExpectExactFreeSpace('C', "after a whole install at the end");
}

}  // namespace
