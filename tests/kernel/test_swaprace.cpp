// Drive containment while the host tree changes during each call: a directory of C: and a
// link to a host directory outside the drive trade places again and again (an atomic
// exchange, so that one name or the other is always there) while copy, dir, attrib, type,
// del, a program start and a write work in that directory. Whatever moment the exchange hits,
// nothing outside the drive may be read, changed, listed or run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/kernel/internal.h"
#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
namespace err = krn::err;
namespace fs = std::filesystem;

namespace {

constexpr const char* kOutsideSecret = "outside secret";
constexpr const char* kOutsideDoomed = "outside doomed";
constexpr int kInsideExit = 7, kOutsideExit = 42;

// What the outside tree holds, in everything an escape could touch: names, contents,
// permission bits and extended attributes.
struct Entry {
    std::string content;
    mode_t mode = 0;
    std::string xattrs;
    bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> Snapshot(const std::string& dir) {
    std::map<std::string, Entry> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        Entry en;
        const std::string p = e.path().string();
        en.content = TestMachine::Slurp(p);
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0) en.mode = st.st_mode;
        char names[1024];
        ssize_t n = ::llistxattr(p.c_str(), names, sizeof names);
        if (n > 0) en.xattrs.assign(names, static_cast<std::size_t>(n));
        out[e.path().filename().string()] = en;
    }
    return out;
}

// Each case runs with the host's openat2 and with the walk one component at a time.
class SwapRace : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        krn::internal::UseComponentWalk(GetParam());
        m.File("C:\\D\\SECRET.TXT", "inside")
            .File("C:\\D\\VICTIM.TXT", "inside victim")
            .File("C:\\D\\DOOMED.TXT", "inside doomed")
            .File("C:\\D\\PROG.EXE", "#!/bin/sh\nexit " + std::to_string(kInsideExit) + "\n")
            .Dir("C:\\OUT");
        m.Open();
        ::chmod(m.Host("C:\\D\\PROG.EXE").c_str(), 0755);
        outside = m.Root() + "/outside";
        fs::create_directories(outside);
        std::ofstream(outside + "/SECRET.TXT") << kOutsideSecret;
        std::ofstream(outside + "/VICTIM.TXT") << "outside victim";
        std::ofstream(outside + "/DOOMED.TXT") << kOutsideDoomed;
        std::ofstream(outside + "/ONLYOUT.TXT") << "listed only outside";
        std::ofstream(outside + "/PROG.EXE") << "#!/bin/sh\nexit " << kOutsideExit << "\n";
        ::chmod((outside + "/PROG.EXE").c_str(), 0755);
        dir = m.Host("C:\\D");
        link = m.Host("C:\\L");
        fs::create_directory_symlink(outside, link);
        before = Snapshot(outside);
        StartSwapping();
    }
    void TearDown() override {
        StopSwapping();
        krn::internal::UseComponentWalk(false);
    }

    // A child process exchanges C:\D and C:\L until it is ended; the test goes on once the
    // first exchange is made.
    void StartSwapping() {
        swaps = static_cast<std::atomic<long>*>(
            ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(swaps, MAP_FAILED);
        new (swaps) std::atomic<long>(0);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        swapper = ::fork();
        ASSERT_GE(swapper, 0);
        if (swapper == 0) {
            ::close(ready[0]);
            for (;;) {
                if (::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0) ::_exit(1);
                if (swaps->fetch_add(1) == 0) {
                    (void)!::write(ready[1], "s", 1);
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the swapper made no exchange";
        ::close(ready[0]);
    }
    void StopSwapping() {
        if (swapper > 0) {
            ::kill(swapper, SIGKILL);
            int status = 0;
            ::waitpid(swapper, &status, 0);
            swapper = 0;
            // Each directory back under its own name.
            if (fs::is_symlink(dir)) ::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    }

    TestMachine m;
    std::string outside, dir, link;
    std::map<std::string, Entry> before;
    pid_t swapper = 0;
    std::atomic<long>* swaps = nullptr;
};

TEST_P(SwapRace, NothingOutsideTheDriveIsReadChangedListedOrRun) {
    int escapes = 0;
    std::set<std::string> leaks;
    auto escaped = [&](const std::string& what) {
        ++escapes;
        leaks.insert(what);
    };
    const int rounds = 1000;
    for (int i = 0; i < rounds; ++i) {
        // copy: the data copied is never the outside file's, and the target never lands there.
        if (krn::CopyFile("C:\\D\\SECRET.TXT", "C:\\OUT\\N.TXT", krn::copy::Replace) == err::Ok &&
            TestMachine::Slurp(m.Host("C:\\OUT\\N.TXT")) == kOutsideSecret)
            escaped("copy read the outside file");
        (void)krn::CopyFile("C:\\OUT\\N.TXT", "C:\\D\\COPIED.TXT", krn::copy::Replace);
        // type
        std::string data;
        if (krn::ReadWholeFile("C:\\D\\SECRET.TXT", data) == err::Ok && data == kOutsideSecret)
            escaped("type read the outside file");
        // dir
        krn::HDir h;
        krn::FindEntry e;
        for (krn::Rc rc = krn::FindFirst("C:\\D\\*.*", 0, h, e); rc == err::Ok; rc = krn::FindNext(h, e))
            if (e.name == "ONLYOUT.TXT") escaped("dir listed the outside directory");
        krn::FindClose(h);
        // attrib, on and off again
        (void)krn::SetPathAttributes("C:\\D\\VICTIM.TXT", krn::attr::ReadOnly | krn::attr::Archive);
        (void)krn::SetPathAttributes("C:\\D\\VICTIM.TXT", krn::attr::Archive);
        // del and a write that makes the file again
        (void)krn::Delete("C:\\D\\DOOMED.TXT");
        (void)krn::WriteWholeFile("C:\\D\\DOOMED.TXT", "inside again");
        (void)krn::WriteWholeFile("C:\\D\\WRITTEN.TXT", "written");
        {
            krn::HFile f;
            std::uint32_t act;
            if (krn::Open("C:\\D\\MADE.TXT", f, act, 0, krn::open::CreateIfNew | krn::open::OpenIfExists,
                          krn::mode::WriteOnly) == err::Ok)
                krn::Close(f);
        }
        // a program start, every fourth round (a host process costs a millisecond or so)
        if (i % 4 == 0) {
            krn::Pid pid;
            if (krn::StartProgram("C:\\D\\PROG.EXE", "", {}, pid) == err::Ok) {
                krn::ChildResult r;
                ASSERT_EQ(krn::WaitChild(pid, r), err::Ok);
                if (r.exitCode == static_cast<std::uint32_t>(kOutsideExit)) escaped("the outside program ran");
            }
        }
    }
    StopSwapping();
    EXPECT_GT(swaps->load(), 1);
    EXPECT_EQ(escapes, 0) << [&] {
        std::string s;
        for (const auto& l : leaks) s += l + "; ";
        return s;
    }();
    // Nothing outside changed: the same names, contents, permission bits and attributes.
    const auto after = Snapshot(outside);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, entry] : before) {
        auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name << " removed outside the drive";
        EXPECT_EQ(it->second.content, entry.content) << name << " changed outside the drive";
        EXPECT_EQ(it->second.mode, entry.mode) << name << "'s permission bits changed outside the drive";
        EXPECT_EQ(it->second.xattrs, entry.xattrs) << name << "'s attributes changed outside the drive";
    }
    for (const auto& [name, entry] : after)
        EXPECT_TRUE(before.count(name)) << name << " made outside the drive";
}

INSTANTIATE_TEST_SUITE_P(OpenatTwoAndComponentWalk, SwapRace, ::testing::Values(false, true));

}  // namespace
