// Whole installs hit by faults while they run: the target drive filling up, the diskette taken
// out, the unpack utility killed, the user leaving with F3, the installer killed while it
// rewrites CONFIG.SYS. Before each, every file of the install is laid on the target as an
// older version; after the fault every visible file on the drives is that old version or the
// kit's new content, never a part of either, nothing stray is left for `dir` to show, and
// CONFIG.SYS is whole. A second install on the same machine then completes and leaves every
// file byte-equal to the kit's content, and CONFIG.SYS with the statements of an install that
// nothing interrupted (golden files in tests/e2e/installfaults/golden).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "tests/support/installrun.h"
#include "tests/support/renamegate.h"
#include "tests/support/unnamedfiles.h"
#include "tests/support/waits.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using namespace brv::test;

constexpr std::chrono::milliseconds kFaultLimit{kStepSeconds * 1000};

const std::string kInstallAll = kTickAll + "menu \"Options\" \"Install\"\n";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// An entry is whole when it ends where an entry of the complete line ends.
bool WholePrefix(const std::string& part, const std::string& whole) {
    return whole.starts_with(part) && (part.size() == whole.size() || part.back() == ';');
}

// The file is `old`, `complete`, or a state on the way from one to the other as the update
// writes it statement by statement: each old line as it was, complete, or with whole entries
// of the complete line added; the lines added after the old ones whole statements (or whole
// entries of them) of the complete file, in its order; and the last line ended.
void ExpectConfigWhole(const std::string& actual, const std::string& old, const std::string& complete) {
    SCOPED_TRACE("CONFIG.SYS:\n" + actual);
    ASSERT_FALSE(actual.empty());
    EXPECT_EQ(actual.back(), '\n') << "the last line is cut";
    const auto a = Lines(actual), o = Lines(old), c = Lines(complete);
    ASSERT_GE(a.size(), o.size());
    ASSERT_LE(a.size(), c.size());
    for (std::size_t i = 0; i < o.size(); ++i)
        EXPECT_TRUE(a[i] == o[i] || (a[i].starts_with(o[i]) && WholePrefix(a[i], c[i]))) << "line " << i + 1 << ": " << a[i];
    std::size_t next = o.size();
    for (std::size_t i = o.size(); i < a.size(); ++i) {
        while (next < c.size() && !WholePrefix(a[i], c[next])) ++next;
        EXPECT_LT(next, c.size()) << "line " << i + 1 << " is no statement of the complete file: " << a[i];
        ++next;
    }
}

std::vector<std::string> Sorted(const std::string& text) {
    auto lines = Lines(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Whether `key` holds a whole copy of a file of the install under another name's place: the
// module placement copies modules into the kit's DLL directories, and the book catalogue
// waits in VYRBIN until the placement moves it to the kit's root.
bool IsPlacedCopy(const std::string& key, const std::string& data, const std::map<std::string, std::string>& fresh) {
    const std::string name = fs::path(key).filename().string();
    for (const auto& [other, content] : fresh)
        if (fs::path(other).filename().string() == name && content == data) return true;
    return false;
}

class InstallFaults : public InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        if (HasFatalFailure()) return;
        goldenDir_ = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/installfaults/golden";
    }

    std::string Drive(char letter) const {
        return dir_ + "/drives/" + std::string(1, static_cast<char>(std::tolower(letter)));
    }
    std::string HostOf(const std::string& key) const { return Drive(key[0]) + "/" + key.substr(2); }

    // The files of the ticked groups and the read-me, as the kit has them now.
    std::map<std::string, std::string> NewFiles(const char drives[3]) const {
        auto files = ExpectedFiles(kit_, drives);
        const char readMe = drives[2] ? drives[2] : drives[0] ? drives[0] : drives[1];
        files[std::string(1, readMe) + ":BRENVK21/READ.ME"] = ReadHost(kit_ + "/READ.ME");
        return files;
    }

    // An older version of every file of the install, where the install will put it.
    void LayOldFiles(const char drives[3]) {
        for (const auto& [key, data] : NewFiles(drives)) {
            fs::create_directories(fs::path(HostOf(key)).parent_path());
            std::ofstream(HostOf(key), std::ios::binary) << "old version of " << key << "\n";
        }
    }

    // Every file on C:, D: and E: that a directory listing shows (the kernel's own temporaries
    // it never shows), keyed "D:PATH" with the path in upper case.
    std::map<std::string, std::string> VisibleFiles() const {
        std::map<std::string, std::string> out;
        for (char letter : {'C', 'D', 'E'}) {
            const fs::path root = Drive(letter);
            for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
                if (krn::host::IsTempName(it->path().filename().string())) {
                    if (it->is_directory()) it.disable_recursion_pending();
                    continue;
                }
                if (it->is_regular_file())
                    out[std::string(1, letter) + ":" + Upper(fs::relative(it->path(), root).generic_string())] =
                        ReadHost(it->path());
            }
        }
        return out;
    }

    // Remembers the drives as they are before the faulty install.
    void Remember() { before_ = VisibleFiles(); }

    // After the fault: every file of the install old or new (or a whole copy the module
    // placement made), every other file as it was (the backup CONFIG.ORI a copy of CONFIG.SYS
    // before the install, the utility's copy on the boot drive, left by a killed installer, the
    // utility itself), nothing lost and nothing else there.
    void ExpectOldOrNew(const char drives[3]) {
        const auto fresh = NewFiles(drives);
        const auto now = VisibleFiles();
        for (const auto& [key, data] : now) {
            auto n = fresh.find(key);
            auto b = before_.find(key);
            if (key == "C:CONFIG.SYS" || key == "C:BRENVK21/INSTALL.LOG") continue;   // changed, and the run log
            if (key == "C:CONFIG.ORI") {
                EXPECT_EQ(data, originalConfig_) << key;
            } else if (key == "C:BKXFER.EXE") {
                EXPECT_TRUE(data == ReadHost(kit_ + "/BKXFER.EXE") || data == ReadHost(dir_ + "/media/brvk1/BKXFER.EXE"))
                    << "the utility's copy is damaged";
            } else if (n != fresh.end()) {
                EXPECT_TRUE(data == n->second || (b != before_.end() && data == b->second))
                    << "neither old nor new: " << key << " (" << data.size() << " bytes)";
            } else if (b != before_.end()) {
                EXPECT_TRUE(data == b->second) << "changed: " << key;
            } else if (!IsPlacedCopy(key, data, fresh)) {
                ADD_FAILURE() << "stray file: " << key << " (" << data.size() << " bytes)";
            }
        }
        for (const auto& [key, data] : before_)
            EXPECT_TRUE(now.count(key)) << "lost: " << key;
    }

    // After the second install: every file of the install byte-equal to the kit's content,
    // nothing else below \BRENVK21\ (no temporary file or directory), and no temporary of any
    // writer left on the drives, not even the hidden ones of the kernel.
    void ExpectCleanInstall(const char drives[3]) {
        const auto expected = NewFiles(drives);
        const auto installed = InstalledFiles();
        for (const auto& [key, data] : expected) {
            auto it = installed.find(key);
            if (it == installed.end())
                ADD_FAILURE() << "missing " << key;
            else
                EXPECT_TRUE(it->second == data) << "differs: " << key;
        }
        for (const auto& [key, data] : installed) {
            if (expected.count(key) || key == "C:BRENVK21/INSTALL.LOG" || krn::host::IsTempName(fs::path(key).filename().string())) continue;
            EXPECT_TRUE(IsPlacedCopy(key, data, expected) && key.find("/VYRBIN/") == std::string::npos)
                << "stray file: " << key;
        }
        for (char letter : {'C', 'D', 'E'})
            for (const auto& e : fs::recursive_directory_iterator(Drive(letter))) {
                const std::string name = e.path().filename().string();
                EXPECT_FALSE(krn::host::IsTempName(name)) << "temporary left: " << e.path();
                EXPECT_FALSE(name.ends_with(".TMP")) << "temporary left: " << e.path();
            }
        EXPECT_FALSE(fs::exists(Drive('C') + "/BKXFER.EXE"));
    }

    // CONFIG.SYS after the second install has the statements of an install nothing
    // interrupted (the order of the statements a fault put off may differ).
    // A second install of all three groups from the fixed-disk copy, after a fault (with
    // `moreSteps` after its result): it completes and leaves what a clean install leaves.
    void ExpectASecondInstallCompletes(const char drives[3], const std::string& moreSteps = "") {
        ASSERT_EQ(Run(kStart + kInstallAll + "wait text #12 \"- Install successful on drive C\"\n" + moreSteps +
                          kExitWithRestartNotice,
                      "E:\\KIT\\INSTALL.EXE"),
                  0)
            << Output();
        ExpectCleanInstall(drives);
        ExpectCompleteConfig("config_all_c.sys");
    }

    void ExpectCompleteConfig(const std::string& golden) {
        const std::string file = goldenDir_ + "/" + golden;
        if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << Config();
        EXPECT_EQ(Sorted(Config()), Sorted(ReadHost(file))) << Config();
    }
    std::string CompleteConfig(const std::string& golden) const { return ReadHost(goldenDir_ + "/" + golden); }

    // A 16 MiB member in C\SAMPLES of the kit (and of diskette 1), so that a fault during the
    // transfer finds the utility in the middle of writing a file.
    void AddLargeFile(bool onDiskette = false) {
        std::string data;
        data.reserve(16u << 20);
        for (int i = 0; data.size() < (16u << 20); ++i) data += "line " + std::to_string(i) + " of the large sample\n";
        std::vector<pack::Member> members = {pack::Member{"BIG.DAT", 0, 0, data}};
        std::string packed;
        ASSERT_EQ(pack::Pack(members, packed, 1), 0u);
        std::ofstream(kit_ + "/C/SAMPLES/BIG.DAT", std::ios::binary) << packed;
        if (onDiskette) std::ofstream(dir_ + "/media/brvk1/C/SAMPLES/BIG.DAT", std::ios::binary) << packed;
    }

    // Waits until the utility holds the large file part-written in the host directory `dir`:
    // more than a MiB of it, in a file with no name yet or in a temporary that was not there
    // before (each of its writes there is a change in the directory). The utility is stopped
    // the moment it is seen so, and looked at again once stopped, so that what follows comes
    // in the middle of the file however loaded the host is. Answers its processes, stopped;
    // none when it was not seen writing the file.
    std::vector<pid_t> StopAtLargeTemporary(const std::string& dir) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        auto writing = [&](const std::vector<pid_t>& pids) {
            for (pid_t pid : pids)
                if (brv::test::HoldsUnnamedFile(pid, dir, (1u << 20) + 1)) return true;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir, ec))
                if (!names.count(e.path().filename().string()) && e.is_regular_file(ec) &&
                    e.file_size(ec) > (1u << 20) && !ec)
                    return true;
            return false;
        };
        std::vector<pid_t> stopped;
        brv::test::WaitForChange(
            dir,
            [&] {
                const std::vector<pid_t> pids = ProcessesOf(UtilityCopy());
                if (!writing(pids)) return false;
                for (pid_t pid : pids) ::kill(pid, SIGSTOP);
                for (pid_t pid : pids) brv::test::WaitSignalTaken(pid, SIGSTOP);
                if (!writing(pids)) {
                    for (pid_t pid : pids) ::kill(pid, SIGCONT);   // past the file already
                    return false;
                }
                stopped = pids;
                return true;
            },
            kFaultLimit);
        return stopped;
    }

    // The program on the boot drive that the installer runs as the unpack utility.
    std::string UtilityCopy() const { return Drive('C') + "/BKXFER.EXE"; }

    void KillAll(const std::string& program) {
        for (pid_t pid : ProcessesOf(program)) ::kill(pid, SIGKILL);
    }

    std::map<std::string, std::string> before_;
};

// D: has room for about half of Sample Programs: the utility runs out of room part-way through
// the group, the error dialog, No; the group fails and CONFIG.SYS is untouched. With the room
// back, a second install of the group completes.
TEST_F(InstallFaults, TheTargetDriveFillsUpMidPass) {
    const char drives[3] = {'D', 0, 0};
    LayOldFiles(drives);
    std::uint64_t used = 0, group = 0;
    for (const auto& e : fs::recursive_directory_iterator(Drive('D')))
        if (e.is_regular_file()) used += e.file_size();
    for (const auto& [key, data] : ExpectedFiles(kit_, drives)) group += data.size();
    // At most 4 MB, below the 8.1 MB the installer asks for, also where a sanitizer build's
    // samples make the group many times larger.
    const std::uint64_t room = std::min<std::uint64_t>(group / 2, 4u << 20);
    const std::string ini = ReadHost(dir_ + "/machine.ini");
    ASSERT_NE(ini.find("cap = 104857600"), std::string::npos);
    std::ofstream(dir_ + "/machine.ini", std::ios::binary)
        << std::regex_replace(ini, std::regex("cap = 104857600"), "cap = " + std::to_string(used + room));
    Remember();
    const std::string toD =
        "click \"Sample Programs  (8.1MB)\"\n"
        "menu \"Options\" \"Set drives...\"\n"
        "wait window 100\n"
        "pick #210 \"D\"\n"
        "click \"OK\"\n";
    ASSERT_EQ(Run(kStart + toD +
                  "wait msgbox\n"
                  "expect msgbox contains \"on the D: drive.\"\n"
                  "click \"Yes\"\n"
                  "wait gone 100\n"
                  "menu \"Options\" \"Install\"\n"
                  "wait window 103\n"
                  "expect #290 contains \"An error occurred while transferring files for Sample Programs:\"\n"
                  "click \"No\"\n"
                  "wait text #10 \"- Install failed on drive D\"\n" +
                  kExit,
                  "E:\\KIT\\INSTALL.EXE"),
              0)
        << Output();
    ExpectOldOrNew(drives);
    // Part of the group did arrive before the room ran out.
    std::size_t arrived = 0;
    for (const auto& [key, data] : ExpectedFiles(kit_, drives)) arrived += ReadHost(HostOf(key)) == data;
    EXPECT_GT(arrived, 0u);
    EXPECT_LT(arrived, ExpectedFiles(kit_, drives).size());
    EXPECT_EQ(Config(), originalConfig_);

    std::ofstream(dir_ + "/machine.ini", std::ios::binary) << ini;
    ASSERT_EQ(Run(kStart + toD +
                  "wait gone 100\n"
                  "menu \"Options\" \"Install\"\n"
                  "wait text #10 \"- Install successful on drive D\"\n" +
                  kExitWithRestartNotice,
                  "E:\\KIT\\INSTALL.EXE"),
              0)
        << Output();
    ExpectCleanInstall(drives);
    ExpectCompleteConfig("config_samples_d.sys");
}

// A named pipe the test holds open at both ends: a script that writes to it never waits, and
// one that reads from it waits for a line of the test's, or for the end of the test (its
// descriptor closed, the read sees the end), never longer.
struct TestPipe {
    int fd = -1;
    explicit TestPipe(const std::string& path) {
        if (::mkfifo(path.c_str(), 0600) == 0) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~TestPipe() {
        if (fd >= 0) ::close(fd);
    }
    TestPipe(const TestPipe&) = delete;
    TestPipe& operator=(const TestPipe&) = delete;
    void Line() const { (void)!::write(fd, "\n", 1); }
};

// The installer's unpack utility, on diskette 1, stops before its third run until the test has
// taken the diskette out: that run cannot read its source, the error dialog; Yes with the drive
// still empty fails again; the diskette goes back in and No gives Sample Programs up, while the
// other groups are transferred from it. No further diskette is asked for and CONFIG.SYS is
// untouched. A second install from the diskettes completes.
TEST_F(InstallFaults, TheDisketteIsTakenOutMidPass) {
    const std::string real = base_ + "/unpack";
    Put(unpack_, real);
    // The utility's third run says it is there through one pipe, and waits on the other.
    const TestPipe reached(base_ + "/gate.reached"), open(base_ + "/gate.open");
    ASSERT_GE(reached.fd, 0);
    ASSERT_GE(open.fd, 0);
    {
        std::ofstream gate(dir_ + "/media/brvk1/BKXFER.EXE");
        gate << "#!/bin/sh\n"
             << "n=$(cat '" << base_ << "/gate.count' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '" << base_
             << "/gate.count'\n"
             << "if [ $n -eq 3 ]; then echo > '" << base_ << "/gate.reached'; read line < '" << base_
             << "/gate.open'; fi\n"
             << "exec '" << real << "' \"$@\"\n";
    }
    fs::permissions(dir_ + "/media/brvk1/BKXFER.EXE", fs::perms::owner_all, fs::perm_options::add);
    const char drives[3] = {'C', 'C', 'C'};
    LayOldFiles(drives);
    Remember();
    const pid_t run = Start(kStart + kInstallAll +
                            "wait window 103\n"
                            "expect #290 contains \"An error occurred while transferring files for Sample Programs:\"\n"
                            "click \"Yes\"\n"
                            "wait window 103\n"
                            "insert A: BRVK1\n"
                            "click \"No\"\n"
                            "wait text #10 \"- Install failed on drive C\"\n"
                            "expect #11 \"- Install successful on drive C\"\n"
                            "expect #12 \"- Install successful on drive C\"\n" +
                            kExitWithRestartNotice);
    const bool atGate = WaitReadable(reached.fd, kFaultLimit);
    EXPECT_TRUE(atGate) << "the utility's third run never started";
    EXPECT_EQ(std::system(("'" + vyr_ + "' eject '" + dir_ + "' A: >/dev/null 2>&1").c_str()), 0);
    open.Line();
    ASSERT_EQ(Wait(run), 0) << Output();
    ASSERT_TRUE(atGate);
    ExpectOldOrNew(drives);
    EXPECT_EQ(Config(), originalConfig_);

    ASSERT_EQ(Run(kStart + kInstallAll +
                  DiskettePrompts(2) +
                  "wait text #12 \"- Install successful on drive C\"\n"
                  "expect #10 \"- Install successful on drive C\"\n" +
                  kExitWithRestartNotice),
              0)
        << Output();
    ExpectCleanInstall(drives);
    ExpectCompleteConfig("config_all_c.sys");
}

// The diskette is taken out while the utility writes the large file of C\SAMPLES: that file
// still arrives (it is open), the next one cannot be read, the error dialog. The diskette goes
// back in and Yes unpacks the directory again through the temporary directory beside it; the
// install goes on over all three diskettes and completes, and so does a second one.
TEST_F(InstallFaults, TheDisketteIsTakenOutWhileAFileIsWritten) {
    AddLargeFile(true);
    ASSERT_FALSE(HasFatalFailure());
    const char drives[3] = {'C', 'C', 'C'};
    LayOldFiles(drives);
    Remember();
    const pid_t run = Start(kStart + kInstallAll +
                            "wait window 103\n"
                            "expect #290 contains \"An error occurred while transferring files for Sample Programs:\"\n"
                            "insert A: BRVK1\n"
                            "click \"Yes\"\n" +
                            DiskettePrompts(2) +
                            "wait text #12 \"- Install successful on drive C\"\n"
                            "expect #10 \"- Install successful on drive C\"\n" +
                            kExitWithRestartNotice);
    // The utility is held while the diskette is taken out, so that the diskette goes in the
    // middle of the large file however fast the rest would be written.
    const std::vector<pid_t> held = StopAtLargeTemporary(Drive('C') + "/BRENVK21/C/SAMPLES");
    const bool writing = !held.empty();
    EXPECT_TRUE(writing) << "no temporary of the utility seen";
    EXPECT_EQ(std::system(("'" + vyr_ + "' eject '" + dir_ + "' A: >/dev/null 2>&1").c_str()), 0);
    for (pid_t pid : held) ::kill(pid, SIGCONT);
    ASSERT_EQ(Wait(run), 0) << Output();
    ASSERT_TRUE(writing);
    ExpectOldOrNew(drives);
    ExpectCleanInstall(drives);
    EXPECT_FALSE(fs::exists(Drive('C') + "/BRENVK21/C/SAMPLE_"));
    EXPECT_EQ(Sorted(Config()), Sorted(CompleteConfig("config_all_c.sys"))) << Config();

    ExpectASecondInstallCompletes(drives);
}

// The unpack utility is killed (SIGKILL) while it writes a large file; the installer reports
// the run's end as an error of the group. The answer decides what follows: No gives the group
// up, Yes unpacks the directory again through the temporary directory beside it.
struct KillCase {
    const char* answer;
    const char* result;   // Sample Programs' result line
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << "answer " << c.answer; }

class InstallFaultsUtilityKilled : public InstallFaults, public ::testing::WithParamInterface<KillCase> {};

TEST_P(InstallFaultsUtilityKilled, TheUnpackUtilityIsKilledWhileItWrites) {
    AddLargeFile();
    ASSERT_FALSE(HasFatalFailure());
    const char drives[3] = {'C', 'C', 'C'};
    LayOldFiles(drives);
    Remember();
    const pid_t run = Start(kStart + kInstallAll +
                                "wait window 103\n"
                                "expect #290 contains \"An error occurred while transferring files for Sample Programs:\"\n"
                                "click \"" + GetParam().answer + "\"\n"
                                "wait text #12 \"- Install successful on drive C\"\n"
                                "expect #10 \"" + GetParam().result + "\"\n" +
                                kExitWithRestartNotice,
                            "E:\\KIT\\INSTALL.EXE");
    const bool writing = !StopAtLargeTemporary(Drive('C') + "/BRENVK21/C/SAMPLES").empty();
    EXPECT_TRUE(writing) << "no temporary of the utility seen";
    KillAll(UtilityCopy());
    ASSERT_EQ(Wait(run), 0) << Output();
    ASSERT_TRUE(writing);
    ExpectOldOrNew(drives);
    // No leaves Sample Programs out of CONFIG.SYS; the other groups' statements are in.
    ExpectConfigWhole(Config(), originalConfig_, CompleteConfig("config_all_c.sys"));
    EXPECT_NE(Config().find("SET LIB=C:\\BRENVK21\\VYRLIB;"), std::string::npos);

    ExpectASecondInstallCompletes(drives, "expect #10 \"- Install successful on drive C\"\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, InstallFaultsUtilityKilled,
                         ::testing::Values(KillCase{"No", "- Install failed on drive C"},
                                           KillCase{"Yes", "- Install successful on drive C"}),
                         [](const auto& info) { return std::string(info.param.answer); });

// F3 while the transfer runs, and Yes: the utility is ended with the program, which leaves
// through its exit routine (the utility's copy on the boot drive removed). The key comes as
// the first file is named, or while the large file is written.
struct QuitCase {
    const char* name;
    const char* waitStep;
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class InstallFaultsQuit : public InstallFaults, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(InstallFaultsQuit, F3AndYesMidPass) {
    AddLargeFile();
    ASSERT_FALSE(HasFatalFailure());
    const char drives[3] = {'C', 'C', 'C'};
    LayOldFiles(drives);
    Remember();
    ASSERT_EQ(Run(kStart + kInstallAll +
                  GetParam().waitStep +
                  "key F3\n"
                  "wait msgbox\n"
                  "expect msgbox \"Do you really want to exit?\"\n"
                  "click \"Yes\"\n",
                  "E:\\KIT\\INSTALL.EXE"),
              0)
        << Output();
    EXPECT_TRUE(ProcessesOf(UtilityCopy()).empty());
    EXPECT_FALSE(fs::exists(UtilityCopy()));
    ExpectOldOrNew(drives);
    // The quit came while files were still to be transferred.
    std::size_t old = 0;
    for (const auto& [key, data] : NewFiles(drives)) old += ReadHost(HostOf(key)) != data;
    RecordProperty("old_files_left", static_cast<int>(old));
    EXPECT_GT(old, 0u);
    ExpectConfigWhole(Config(), originalConfig_, CompleteConfig("config_all_c.sys"));

    ExpectASecondInstallCompletes(drives);
}

INSTANTIATE_TEST_SUITE_P(Moments, InstallFaultsQuit,
                         ::testing::Values(QuitCase{"AtTheFirstFile", "wait text #260 contains \"Transferring \"\n"},
                                           QuitCase{"InTheLargeFile", "wait text #260 \"Transferring BIG.DAT to\"\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The installer is killed (SIGKILL) during the configuration update, after it has made the
// backup CONFIG.ORI and then replaced CONFIG.SYS the given number of times: its next
// replacement is held and its process killed before it renames (the gate holds every rename of
// the run, so the moment is exact however loaded the machine is). CONFIG.SYS is then what it
// was at the kill, the old file or one between it and the complete one with whole statements;
// the backup is the file before the install. The second install completes the statements.
class InstallFaultsConfigKill : public InstallFaults, public ::testing::WithParamInterface<int> {};

TEST_P(InstallFaultsConfigKill, TheInstallerIsKilledWhileItRewritesConfigSys) {
    const char drives[3] = {'C', 'C', 'C'};
    LayOldFiles(drives);
    Remember();
    const std::string config = Drive('C') + "/CONFIG.SYS", backup = Drive('C') + "/CONFIG.ORI";
    // The update replaces CONFIG.SYS only once it has made the backup.
    RenameGate gate(config, GetParam(), [&] { return fs::exists(backup); });
    const pid_t run = Start(kStart + kInstallAll + "wait text #12 \"- Install successful on drive C\"\n" + kExitWithRestartNotice,
                            "E:\\KIT\\INSTALL.EXE", {}, [&] { gate.InChild(); });
    const bool attached = gate.Attach(run);
    Wait(run);
    gate.Stop();
    ASSERT_TRUE(attached) << "the renames of the run could not be held";
    RecordProperty("replacements_seen", gate.Passed());
    ASSERT_TRUE(gate.Fired()) << "the update made only " << gate.Passed() << " replacements\n" << Output();
    EXPECT_EQ(gate.Passed(), GetParam());
    EXPECT_TRUE(ProcessesOf(kit_ + "/INSTALL.EXE").empty());
    // The held replacement never happened, and those before it did.
    EXPECT_EQ(Config(), gate.FileAtKill());
    if (GetParam() > 0) {
        EXPECT_NE(Config(), originalConfig_);
    }
    ExpectConfigWhole(Config(), originalConfig_, CompleteConfig("config_all_c.sys"));
    EXPECT_EQ(ReadHost(backup), originalConfig_);
    ExpectOldOrNew(drives);

    ExpectASecondInstallCompletes(drives);
}

INSTANTIATE_TEST_SUITE_P(KillMoments, InstallFaultsConfigKill, ::testing::Values(0, 1, 3, 6, 10),
                         [](const auto& info) { return "After" + std::to_string(info.param) + "Replacements"; });

}  // namespace
