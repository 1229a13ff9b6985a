// A capped drive's usage: the free space every program sees is the cap less the bytes of the
// files on the drive, whatever writers at once, writers killed at any moment, files with no
// name yet, or a record file changed behind the kernel's back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/krn.h"
#include "platform/kernel/usage.h"
#include "tests/support/forked.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

using brv::test::TestMachine;
using krn::Rc;
namespace err = krn::err;
namespace fs = std::filesystem;

namespace {

using brv::test::InAnotherProcess;

// The free space this process sees on `drive`.
std::uint64_t FreeBytes(char drive) {
    std::uint64_t n = 0;
    EXPECT_EQ(krn::QueryFreeBytes(drive, n), err::Ok);
    return n;
}

// The free space a new process on the machine sees (a program started after the others).
std::uint64_t FreeBytesOfANewProcess(const TestMachine& m, char drive) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        std::uint64_t n = 0;
        if (krn::QueryFreeBytes(drive, n) != err::Ok) n = ~0ull;
        ::_exit(::write(p[1], &n, sizeof n) == sizeof n ? 0 : 1);
    }
    ::close(p[1]);
    std::uint64_t n = ~0ull;
    EXPECT_EQ(::read(p[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return n;
}

// The bytes of the regular files below a host directory (links not followed).
std::uint64_t HostBytes(const std::string& dir) {
    std::uint64_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink()) n += e.file_size();
    return n;
}

// Temporaries below a host directory whose writer has ended.
std::vector<std::string> DeadTemporaries(const std::string& dir) {
    std::vector<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!krn::host::IsTempName(name)) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name.substr(krn::host::kTempPrefix.size())));
        if (::kill(pid, 0) != 0 && errno == ESRCH) found.push_back(e.path().string());
    }
    return found;
}

// A process id that has ended (reaped).
pid_t EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The order in which two processes did their steps, in memory both share: how often the one
// that stepped changed tells whether they ran at the same time.
struct StepLog {
    static constexpr int kMost = 1 << 16;
    std::atomic<int> next{0};
    char who[kMost];

    static StepLog* Make() {
        void* p = ::mmap(nullptr, sizeof(StepLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : new (p) StepLog;
    }
    static void Drop(StepLog* log) { ::munmap(log, sizeof(StepLog)); }
    void Step(char tag) {
        const int i = next.fetch_add(1);
        if (i < kMost) who[i] = tag;
    }
    int Switches() const {
        int n = 0;
        const int steps = std::min(next.load(), kMost);
        for (int i = 1; i < steps; ++i) n += who[i] != who[i - 1];
        return n;
    }
};

// Runs `work(tag)` in two processes started together ('A' and 'B'), each round on a fresh
// machine from `make`, until `rounds` rounds have run them at the same time (their steps
// interleaved often enough to tell a fault from a loaded machine, which may run them one after
// the other); `check` looks at each of those rounds' machines. Answers whether enough did.
constexpr int kEnoughSwitches = 20;
bool RunTogether(int rounds, const std::function<void(TestMachine&)>& make,
                 const std::function<void(TestMachine&, StepLog&, char)>& work, const std::function<void(TestMachine&)>& check) {
    int together = 0;
    for (int round = 0; round < 50 * rounds && together < rounds; ++round) {
        TestMachine m;
        make(m);
        StepLog* log = StepLog::Make();
        if (!log) return false;
        int go[2];
        if (::pipe(go) != 0) return false;
        pid_t kids[2];
        for (int k = 0; k < 2; ++k) {
            kids[k] = ::fork();
            if (kids[k] == 0) {
                ::close(go[1]);
                char c;
                if (::read(go[0], &c, 1) != 1) ::_exit(2);
                std::string error;
                krn::OpenMachineAt(m.Root(), error);
                work(m, *log, k == 0 ? 'A' : 'B');
                // Ends well, as a program does: the next user finds the record as it was left,
                // and must not need to count the drive to be right.
                std::exit(0);
            }
        }
        ::close(go[0]);
        EXPECT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[1]);
        bool ok = true;
        int lastStatus = 0;
        for (pid_t kid : kids) {
            int status = 0;
            ::waitpid(kid, &status, 0);
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) lastStatus = status;
        }
        EXPECT_TRUE(ok) << "a writer failed: status " << lastStatus;
        const bool interleaved = log->Switches() >= kEnoughSwitches;
        StepLog::Drop(log);
        if (!ok) return false;
        if (interleaved) {
            check(m);
            ++together;
        }
    }
    return together == rounds;
}

// Two processes write files of ten 1,000-byte pieces until the drive is full: named files
// (each write counted under the record's lock), or unnamed ones placed when whole (their room
// comes from each writer's credit, a file refused on the way is dropped).
class TwoWritersAtOnce : public ::testing::TestWithParam<bool> {};

TEST_P(TwoWritersAtOnce, StayWithinTheCap) {
    const bool unnamed = GetParam();
    // Long enough that the two run across several of the host's time slices, also on a loaded
    // machine; unnamed files change the record only when a writer's credit runs out: a larger
    // drive, so that that happens often.
    const std::uint64_t kCap = unnamed ? 16000000 : 2000000, kChunk = unnamed ? 10000 : 1000, kPieces = 10;
    auto make = [&](TestMachine& m) { m.Drive('D', "CAPPED", kCap).Open(); };
    auto work = [&](TestMachine&, StepLog& log, char tag) {
        std::string piece(kChunk, tag);
        for (int f = 0;; ++f) {
            krn::HFile h;
            std::uint32_t act, n;
            std::string name = std::string("D:\\W") + tag + std::to_string(f) + ".BIN";
            Rc made = unnamed ? krn::CreateUnnamed(name, 0, h)
                              : krn::Open(name, h, act, 0, krn::open::CreateIfNew, krn::mode::WriteOnly);
            if (made) ::_exit(1);
            for (std::uint64_t i = 0; i < kPieces; ++i) {
                log.Step(tag);
                if (krn::Write(h, piece.data(), kChunk, n) != err::Ok) {
                    krn::Close(h);
                    return;
                }
            }
            if (unnamed && krn::PlaceUnnamed(h, name, 0)) ::_exit(1);
            krn::Close(h);
        }
    };
    bool ran = RunTogether(unnamed ? 4 : 2, make, work, [&](TestMachine& m) {
        std::uint64_t total = 0;
        bool sawA = false, sawB = false;
        for (auto& e : fs::directory_iterator(m.Host("D:\\"))) {
            total += fs::file_size(e.path());
            std::string n = e.path().filename().string();
            sawA |= n[1] == 'A';
            sawB |= n[1] == 'B';
        }
        EXPECT_TRUE(sawA && sawB);
        // The cap holds exactly, and the drive is full to within one piece (a file for each
        // writer, when a refused file is dropped).
        EXPECT_LE(total, kCap);
        EXPECT_GT(total + (unnamed ? 2 * kPieces * kChunk : kChunk), kCap);
        EXPECT_EQ(FreeBytes('D'), kCap - total);
    });
    EXPECT_TRUE(ran) << "the two writers never ran at the same time";
}

INSTANTIATE_TEST_SUITE_P(NamedAndUnnamedFiles, TwoWritersAtOnce, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// Two processes copy over the same file 150 times each, one files of about 1,000 bytes and the
// other files of about 5,000 (of a few sizes each, so that miscounts cannot cancel out); the
// drive is then filled. Each replacement counts the file it replaced as it was at that moment:
// never more than the cap on the drive, the free space exact.
TEST(DriveUsage, TwoReplacersOfOneFileKeepTheCountExact) {
    constexpr std::uint64_t kCap = 100000;
    const int sizes[2][3] = {{1000, 1130, 1370}, {5000, 5710, 6290}};
    auto make = [&](TestMachine& m) {
        m.Drive('D', "CAPPED", kCap);
        for (int w = 0; w < 2; ++w)
            for (int k = 0; k < 3; ++k)
                m.File("C:\\" + std::string(1, static_cast<char>('A' + w)) + std::to_string(k) + ".TXT",
                       std::string(static_cast<std::size_t>(sizes[w][k]), 's'));
        m.Open();
    };
    auto work = [&](TestMachine&, StepLog& log, char tag) {
        for (int i = 0; i < 150; ++i) {
            log.Step(tag);
            const std::string source = "C:\\" + std::string(1, tag) + std::to_string(i % 3) + ".TXT";
            if (krn::CopyFile(source, "D:\\X.TXT", krn::copy::Replace) != err::Ok) ::_exit(1);
        }
    };
    bool ran = RunTogether(4, make, work, [&](TestMachine& m) {
        const std::uint64_t afterCopies = HostBytes(m.Host("D:\\"));
        EXPECT_EQ(FreeBytes('D'), kCap - afterCopies);
        // Filled: the drive takes exactly what the count says it has room for.
        for (int f = 0;; ++f)
            if (krn::WriteWholeFile("D:\\FILL" + std::to_string(f) + ".BIN", std::string(1000, 'f')) != err::Ok) break;
        const std::uint64_t full = HostBytes(m.Host("D:\\"));
        EXPECT_LE(full, kCap);
        EXPECT_GT(full + 1000, kCap);
        EXPECT_EQ(FreeBytes('D'), kCap - full);
        EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - full);
    });
    EXPECT_TRUE(ran) << "the two writers never ran at the same time";
}

// How many random kills a kill test makes: a few in a normal run, as many as
// BRENVIK_KILL_TRIES asks for in a long one.
int KillTries(int normal) {
    const char* v = std::getenv("BRENVIK_KILL_TRIES");
    return v && std::atoi(v) > 0 ? std::atoi(v) : normal;
}

// Writers killed at a random moment of their work, of each kind the kernel has: named files
// written piece by piece, whole files replaced, temporaries, files with no name yet. Afterwards
// every process sees the cap less the bytes on the drive, and no temporary of the dead writer
// is left.
TEST(DriveUsage, WritersKilledAtAnyMomentLeaveTheFreeSpaceExact) {
    enum Kind { Pieces, WholeFiles, Temporaries, Unnamed, kKinds };
    const char* names[] = {"pieces", "whole files", "temporaries", "unnamed files"};
    constexpr std::uint64_t kCap = 4000000;
    std::mt19937 random(std::random_device{}());
    const int tries = KillTries(8);
    for (int t = 0; t < tries; ++t) {
        for (int kind = 0; kind < kKinds; ++kind) {
            SCOPED_TRACE(std::string(names[kind]) + ", try " + std::to_string(t));
            TestMachine m;
            m.Drive('D', "CAPPED", kCap).File("D:\\OLD\\KEEP.BIN", std::string(3000, 'k')).Open();
            EXPECT_EQ(FreeBytes('D'), kCap - 3000);   // this process has used the record before
            int steps[2];
            ASSERT_EQ(::pipe(steps), 0);
            const int killAt = std::uniform_int_distribution<int>(1, 40)(random);
            const pid_t writer = ::fork();
            if (writer == 0) {
                std::string error;
                krn::OpenMachineAt(m.Root(), error);
                const std::string piece(20000, 'p');
                for (int f = 0;; ++f) {
                    const std::string name = "D:\\OLD\\F" + std::to_string(f % 7) + ".BIN";
                    krn::HFile h = krn::kNoFile;
                    std::uint32_t act = 0, n = 0;
                    std::string path;
                    if (kind == Pieces) {
                        if (krn::Open(name, h, act, 0, krn::open::CreateIfNew | krn::open::ReplaceIfExists, krn::mode::WriteOnly)) ::_exit(1);
                        for (int i = 0; i < 5; ++i) krn::Write(h, piece.data(), static_cast<std::uint32_t>(piece.size()), n);
                        krn::Close(h);
                    } else if (kind == WholeFiles) {
                        krn::WriteWholeFile(name, std::string(10000 + 5000 * (f % 5), 'w'));
                    } else if (kind == Temporaries) {
                        if (krn::CreateTemporary(name, 0, h, path)) ::_exit(1);
                        for (int i = 0; i < 3; ++i) krn::Write(h, piece.data(), static_cast<std::uint32_t>(piece.size()), n);
                        krn::Close(h);
                        krn::Move(path, name, krn::move::Replace);
                    } else {
                        if (krn::CreateUnnamed(name, 0, h)) ::_exit(1);
                        for (int i = 0; i < 3; ++i) krn::Write(h, piece.data(), static_cast<std::uint32_t>(piece.size()), n);
                        krn::PlaceUnnamed(h, name, krn::move::Replace);
                        krn::Close(h);
                    }
                    char c = 's';
                    if (::write(steps[1], &c, 1) != 1) ::_exit(1);
                }
            }
            ::close(steps[1]);
            char c;
            for (int i = 0; i < killAt; ++i) ASSERT_EQ(::read(steps[0], &c, 1), 1);
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            ::close(steps[0]);
            const std::uint64_t onDisk = HostBytes(m.Host("D:\\"));
            const std::uint64_t seen = FreeBytes('D');
            EXPECT_TRUE(DeadTemporaries(m.Host("D:\\")).empty());
            EXPECT_EQ(seen, kCap - HostBytes(m.Host("D:\\"))) << "on the drive before the look: " << onDisk;
            EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - HostBytes(m.Host("D:\\")));
        }
    }
}

// A record deleted on the host while a process holds it open: that process's next change goes
// into the record the others use, not into the deleted file.
TEST(DriveUsage, ARecordDeletedOnTheHostIsOpenedAfresh) {
    constexpr std::uint64_t kCap = 100000;
    TestMachine m;
    m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(1000, 'a')).Open();
    ASSERT_EQ(krn::WriteWholeFile("D:\\DATA\\MINE.BIN", std::string(500, 'm')), err::Ok);
    for (auto& e : fs::directory_iterator(m.Root() + "/usage")) fs::remove(e.path());
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        if (krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(2000, 'b'))) ::_exit(1);
    });
    ASSERT_EQ(krn::WriteWholeFile("D:\\DATA\\C.BIN", std::string(3000, 'c')), err::Ok);
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - 6500);
    EXPECT_EQ(FreeBytes('D'), kCap - 6500);
}

// Every kernel change is counted, by whichever process makes it: writes, replacements,
// shrinking, deletes, moves over another file.
TEST(DriveUsage, FreeSpaceFollowsEveryWriter) {
    constexpr std::uint64_t kCap = 100000;
    TestMachine m;
    m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(10000, 'a')).Open();
    EXPECT_EQ(FreeBytes('D'), 90000u);
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        if (krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(20000, 'b'))) ::_exit(1);
    });
    EXPECT_EQ(FreeBytes('D'), 70000u);
    ASSERT_EQ(krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(5000, 'b')), err::Ok);
    EXPECT_EQ(FreeBytes('D'), 85000u);
    ASSERT_EQ(krn::Move("D:\\DATA\\B.BIN", "D:\\DATA\\A.BIN", krn::move::Replace), err::Ok);
    EXPECT_EQ(FreeBytes('D'), 95000u);
    krn::HFile h;
    std::uint32_t act = 0;
    ASSERT_EQ(krn::Open("D:\\DATA\\A.BIN", h, act, 0, krn::open::OpenIfExists, krn::mode::ReadWrite), err::Ok);
    ASSERT_EQ(krn::SetSize(h, 2000), err::Ok);
    ASSERT_EQ(krn::Close(h), err::Ok);
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), 98000u);
    ASSERT_EQ(krn::Delete("D:\\DATA\\A.BIN"), err::Ok);
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap);
}

// A file with no name yet counts against the cap from its first write, for every process; it
// counts as a file once placed, and not at all once closed unplaced or once its writer ended.
TEST(DriveUsage, UnnamedFilesCountUntilPlacedOrGone) {
    TestMachine m;
    m.Drive('D', "CAPPED", 100000).File("D:\\DATA\\A.BIN", std::string(10000, 'a')).Open();
    auto writeUnnamed = [](const char* target, std::size_t bytes, krn::HFile& h) {
        std::uint32_t n = 0;
        const std::string data(bytes, 'u');
        if (krn::CreateUnnamed(target, 0, h) != err::Ok) return false;
        return krn::Write(h, data.data(), static_cast<std::uint32_t>(data.size()), n) == err::Ok;
    };
    krn::HFile h = krn::kNoFile;
    ASSERT_TRUE(writeUnnamed("D:\\DATA\\N1.BIN", 30000, h));
    EXPECT_EQ(FreeBytes('D'), 60000u);
    // Another writer finds the room taken.
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        ::_exit(krn::WriteWholeFile("D:\\DATA\\BIG.BIN", std::string(65000, 'b')) == err::DiskFull ? 0 : 1);
    });
    ASSERT_EQ(krn::PlaceUnnamed(h, "D:\\DATA\\N1.BIN", 0), err::Ok);
    ASSERT_EQ(krn::Close(h), err::Ok);
    EXPECT_EQ(FreeBytes('D'), 60000u);
    ASSERT_TRUE(writeUnnamed("D:\\DATA\\N2.BIN", 20000, h));
    EXPECT_EQ(FreeBytes('D'), 40000u);
    ASSERT_EQ(krn::Close(h), err::Ok);
    EXPECT_EQ(FreeBytes('D'), 60000u);
    // A writer that ends holding one (killed, or ended without closing it) leaves nothing.
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        krn::HFile held = krn::kNoFile;
        ::_exit(writeUnnamed("D:\\DATA\\N3.BIN", 30000, held) ? 0 : 1);
    });
    EXPECT_EQ(FreeBytes('D'), 60000u);
    krn::internal::DriveUsage::Settle(false);
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), 60000u);
}

// A writer of unnamed files reserves a little room ahead: the others see at most a sixteenth
// of the cap less while it runs, the writer itself sees its own room exactly, and a writer
// that ends well gives everything back and leaves its files counted.
TEST(DriveUsage, AWriterOfUnnamedFilesLendsLittleRoomAndGivesItBack) {
    constexpr std::uint64_t kCap = 160000;
    TestMachine m;
    m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(10000, 'a')).Open();
    auto placeNew = [](const std::string& target, std::size_t bytes) {
        krn::HFile h = krn::kNoFile;
        std::uint32_t n = 0;
        const std::string data(bytes, 'u');
        bool ok = krn::CreateUnnamed(target, 0, h) == err::Ok &&
                  krn::Write(h, data.data(), static_cast<std::uint32_t>(data.size()), n) == err::Ok &&
                  krn::PlaceUnnamed(h, target, 0) == err::Ok;
        if (h != krn::kNoFile) krn::Close(h);
        return ok;
    };
    int placed[2], go[2];
    ASSERT_EQ(::pipe(placed), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        bool ok = placeNew("D:\\DATA\\N1.BIN", 1000) && placeNew("D:\\DATA\\N2.BIN", 2000);
        ok = ok && FreeBytes('D') == kCap - 13000;
        char c = ok ? 'y' : 'n';
        if (::write(placed[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
        std::exit(ok ? 0 : 1);   // ends well: the exit handlers run
    }
    char c = 0;
    ASSERT_EQ(::read(placed[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << "the writer saw other free space than its own files leave";
    const std::uint64_t seen = FreeBytes('D');
    EXPECT_LT(seen, kCap - 13000);
    EXPECT_GE(seen, kCap - 13000 - kCap / 16);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FreeBytes('D'), kCap - 13000);
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - 13000);
    for (int fd : {placed[0], placed[1], go[0], go[1]}) ::close(fd);
}

// Files placed count in the drive's files at the writer's next change of the record. A count
// of the drive made by another process in between finds them already: they are counted once,
// however the writer goes on or ends.
TEST(DriveUsage, FilesPlacedAreCountedOnceWhateverHappensBeforeTheWriterCountsThem) {
    enum class Then { WriterWritesAgain, AnotherCountsFirst, WriterOpensAnotherMachine, WriterIsKilled };
    for (Then then : {Then::WriterWritesAgain, Then::AnotherCountsFirst, Then::WriterOpensAnotherMachine,
                      Then::WriterIsKilled}) {
        const char* names[] = {"the writer writes again", "another counts first", "the writer opens another machine",
                               "the writer is killed"};
        SCOPED_TRACE(names[static_cast<int>(then)]);
        constexpr std::uint64_t kCap = 100000;
        TestMachine m;
        m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(10000, 'a')).Open();
        auto placeNew = [] {
            krn::HFile h = krn::kNoFile;
            std::uint32_t n = 0;
            const std::string data(3000, 'u');
            bool ok = krn::CreateUnnamed("D:\\DATA\\N1.BIN", 0, h) == err::Ok &&
                      krn::Write(h, data.data(), static_cast<std::uint32_t>(data.size()), n) == err::Ok &&
                      krn::PlaceUnnamed(h, "D:\\DATA\\N1.BIN", 0) == err::Ok;
            if (h != krn::kNoFile) krn::Close(h);
            return ok;
        };
        EXPECT_EQ(FreeBytes('D'), kCap - 10000);   // this process has looked at the drive
        if (then == Then::WriterIsKilled) {
            InAnotherProcess([&] {
                std::string error;
                krn::OpenMachineAt(m.Root(), error);
                ::_exit(placeNew() ? 0 : 1);   // no exit handler runs
            });
        } else {
            ASSERT_TRUE(placeNew());
            if (then == Then::AnotherCountsFirst)
                InAnotherProcess([&] {
                    std::string error;
                    krn::OpenMachineAt(m.Root(), error);
                    krn::internal::DriveUsage::Recount('D');
                });
            if (then == Then::WriterOpensAnotherMachine) {
                TestMachine other;
                other.Open();
                m.Open();
            }
        }
        ASSERT_EQ(krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(700, 'b')), err::Ok);
        const std::uint64_t onDisk = HostBytes(m.Host("D:\\"));
        EXPECT_EQ(FreeBytes('D'), kCap - onDisk);
        krn::internal::DriveUsage::Settle(false);
        EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - onDisk);
    }
}

// Whether the next user of a drive's record counts the drive: a temporary of an ended writer,
// left on the host, is removed by a count and only by one.
TEST(DriveUsage, OnlyAWriterThatDidNotEndWellMakesTheNextUserCount) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "ended well");
        constexpr std::uint64_t kCap = 100000;
        TestMachine m;
        m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(1000, 'a')).Open();
        EXPECT_EQ(FreeBytes('D'), kCap - 1000);
        const std::string leftover = m.Host("D:\\DATA") + "/" + std::string(krn::host::kTempPrefix) +
                                     std::to_string(EndedProcess()) + ".1";
        InAnotherProcess([&] {
            std::string error;
            krn::OpenMachineAt(m.Root(), error);
            if (krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(500, 'b'))) ::_exit(1);
            // Left on the host now, outside the kernel, in a directory the writer has done with.
            std::ofstream(leftover) << std::string(400, 't');
            if (killed) ::_exit(0);   // no exit handler runs
            krn::ExitProcess(0);
        });
        EXPECT_EQ(FreeBytes('D'), kCap - 1500);
        EXPECT_EQ(TestMachine::Exists(leftover), !killed);
    }
}

// The files of the machine directory that the kernel reads are taken as they are only when
// they are regular files of their own: a link is never followed, a FIFO never waited on, a
// damaged or out-of-range record is counted afresh, and the cap holds whatever was there.
TEST(DriveUsage, AHostileRecordIsRefusedOrRebuiltAndTheCapHolds) {
    constexpr std::uint64_t kCap = 300000;
    enum Case { Link, Fifo, Directory, UsedZero, Overflow, EndedReservation, EverlastingReservation, LongRecord, kCases };
    const char* names[] = {"a link to a host file", "a FIFO", "a directory", "used 0", "an overflow",
                           "a reservation of a process that ended", "a reservation of process 1",
                           "300,000 lines"};
    for (int c = 0; c < kCases; ++c) {
        SCOPED_TRACE(names[c]);
        TestMachine m;
        m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(100000, 'a')).Open();
        const std::string outside = m.Root() + "/outside.txt";
        std::ofstream(outside) << "the host's own file";
        // A record as the kernel leaves it: after a writer that ended well, or for the cases of
        // reservations, with the reservation of one killed while it held a file with no name.
        const bool reservation = c == EndedReservation || c == EverlastingReservation;
        InAnotherProcess([&] {
            std::string error;
            krn::OpenMachineAt(m.Root(), error);
            if (!reservation) std::exit(krn::WriteWholeFile("D:\\DATA\\W.BIN", std::string(1000, 'w')) ? 1 : 0);
            krn::HFile h;
            std::uint32_t n = 0;
            const std::string data(20000, 'u');
            if (krn::CreateUnnamed("D:\\DATA\\N.BIN", 0, h) || krn::Write(h, data.data(), 20000, n)) ::_exit(1);
            ::_exit(0);   // killed holding it
        });
        std::string record;
        for (auto& e : fs::directory_iterator(m.Root() + "/usage")) record = e.path().string();
        ASSERT_FALSE(record.empty());
        std::string text = TestMachine::Slurp(record);
        auto numbersAfter = [&](const std::string& word, const std::string& with) {
            text = std::regex_replace(text, std::regex("(^|\n)" + word + " [0-9]+"), "$1" + word + " " + with);
        };
        fs::remove(record);
        switch (c) {
        case Link: fs::create_symlink(outside, record); break;
        case Fifo: ASSERT_EQ(::mkfifo(record.c_str(), 0666), 0); break;
        case Directory: fs::create_directory(record); break;
        case UsedZero: numbersAfter("used", "0"); break;
        case Overflow: numbersAfter("used", "18446744073709551615"); break;
        case EndedReservation: break;
        case EverlastingReservation:
            // The killed writer's reservation, as if made by process 1, which never ends.
            text = std::regex_replace(text, std::regex("\n[a-z] [0-9]+ "), "\nw 1 ");
            break;
        case LongRecord: {
            std::string line = text.substr(text.find('\n') + 1);
            line = line.substr(0, line.find('\n') + 1);
            std::string lines;
            lines.reserve(line.size() * 300000);
            for (int i = 0; i < 300000; ++i) lines += line;
            text.insert(text.find('\n') + 1, lines);
            break;
        }
        default: break;
        }
        if (c >= UsedZero) std::ofstream(record, std::ios::binary) << text;
        {
            brv::test::Deadline guard("the free-space query with " + std::string(names[c]));
            EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - HostBytes(m.Host("D:\\")));
        }
        // Filled by another process: the cap holds, and the record named nothing outside.
        InAnotherProcess([&] {
            std::string error;
            krn::OpenMachineAt(m.Root(), error);
            for (int f = 0;; ++f)
                if (krn::WriteWholeFile("D:\\DATA\\F" + std::to_string(f) + ".BIN", std::string(7000, 'f'))) break;
        });
        const std::uint64_t full = HostBytes(m.Host("D:\\"));
        EXPECT_LE(full, kCap);
        EXPECT_GT(full + 7000, kCap);
        EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - full);
        EXPECT_EQ(TestMachine::Slurp(outside), "the host's own file");
        if (c == LongRecord) {
            EXPECT_LT(fs::file_size(record), 4096u) << "the record was not made anew";
        }
    }
}

// The medium in a removable drive is read from the machine directory without following a link
// or waiting on a FIFO: anything but a regular file there means an empty drive.
TEST(DriveUsage, AHostileInsertedFileMeansAnEmptyDrive) {
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        TestMachine m;
        m.Removable('A').Medium("DISK1", "VYR DISK 1").Insert('A', "DISK1").Open();
        EXPECT_EQ(krn::InsertedMedium('A'), "DISK1");
        const std::string inserted = m.Root() + "/inserted/A";
        const std::string elsewhere = m.Root() + "/elsewhere";
        std::ofstream(elsewhere) << "DISK1\n";
        fs::remove(inserted);
        if (fifo) ASSERT_EQ(::mkfifo(inserted.c_str(), 0666), 0);
        else fs::create_symlink(elsewhere, inserted);
        brv::test::Deadline guard("the query of a drive whose medium file is hostile");
        std::uint64_t n = 0;
        EXPECT_EQ(krn::QueryFreeBytes('A', n), err::NotReady);
        EXPECT_EQ(krn::InsertedMedium('A'), "");
    }
}

// machine.ini itself: a link or a FIFO in its place is refused with an error naming it.
TEST(DriveUsage, AHostileMachineIniIsRefusedWithItsName) {
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        TestMachine m;
        m.Open();
        const std::string ini = m.Root() + "/machine.ini";
        const std::string elsewhere = m.Root() + "/elsewhere.ini";
        fs::rename(ini, elsewhere);
        if (fifo) ASSERT_EQ(::mkfifo(ini.c_str(), 0666), 0);
        else fs::create_symlink(elsewhere, ini);
        brv::test::Deadline guard("opening a machine whose machine.ini is hostile");
        std::string error;
        EXPECT_FALSE(krn::OpenMachineAt(m.Root(), error));
        EXPECT_NE(error.find("machine.ini"), std::string::npos) << error;
        fs::remove(ini);
        fs::rename(elsewhere, ini);
        EXPECT_TRUE(krn::OpenMachineAt(m.Root(), error)) << error;
    }
}

// A cap changed in machine.ini while a program runs is seen at its next look: a write refused
// for want of room succeeds once the cap is raised, and a lowered cap refuses what no longer fits.
TEST(DriveUsage, ACapChangedWhileAProgramRunsIsSeen) {
    TestMachine m;
    m.Drive('D', "CAPPED", 100000).File("D:\\DATA\\A.BIN", std::string(90000, 'a')).Open();
    EXPECT_EQ(FreeBytes('D'), 10000u);
    EXPECT_EQ(krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(20000, 'b')), err::DiskFull);
    const std::string ini = m.Root() + "/machine.ini";
    auto setCap = [&](const std::string& cap) {
        std::string text = std::regex_replace(TestMachine::Slurp(ini), std::regex("cap = [0-9]+"), "cap = " + cap);
        ASSERT_EQ(krn::host::ReplaceFile(ini, text), 0);
    };
    setCap("200000");
    EXPECT_EQ(FreeBytes('D'), 110000u);
    EXPECT_EQ(krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(20000, 'b')), err::Ok);
    EXPECT_EQ(FreeBytes('D'), 90000u);
    setCap("100000");
    EXPECT_EQ(FreeBytes('D'), 0u);
    EXPECT_EQ(krn::WriteWholeFile("D:\\DATA\\C.BIN", std::string(10, 'c')), err::DiskFull);
    // A machine.ini that does not read keeps the caps read before.
    ASSERT_EQ(krn::host::ReplaceFile(ini, std::string("[drive D\n")), 0);
    EXPECT_EQ(FreeBytes('D'), 0u);
    EXPECT_EQ(krn::Delete("D:\\DATA\\A.BIN"), err::Ok);
    EXPECT_EQ(FreeBytes('D'), 100000u - 20000u);
}

// Removes the chain of `levels` directories named `name` below the directory open as `fd`
// (its bottom holding files), by handles: a path to the bottom is too long for the host.
void RemoveChain(int fd, const std::string& name, int levels) {
    if (levels == 0) {
        if (DIR* d = ::fdopendir(::dup(fd))) {
            std::vector<std::string> names;
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
            ::closedir(d);
            for (const auto& n : names) ::unlinkat(fd, n.c_str(), 0);
        }
        return;
    }
    const int below = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (below < 0) return;
    RemoveChain(below, name, levels - 1);
    ::close(below);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
}

// A count finds every file below the drive's directory, however deep: a file below a host path
// longer than the host's longest path, and deeper than a process may hold directories open, is
// counted too.
TEST(DriveUsage, ACountFindsFilesBelowAnyDepth) {
    constexpr std::uint64_t kCap = 50u << 20, kDeep = 10u << 20;
    constexpr int kLevels = 1500;
    TestMachine m;
    m.Drive('D', "CAPPED", kCap).File("D:\\A.BIN", std::string(1000, 'a')).Open();
    const int top = ::open(m.Host("D:\\").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(top, 0);
    const std::string name = "DDDD";
    int fd = ::dup(top);
    std::size_t length = m.Host("D:\\").size();
    for (int level = 0; level < kLevels; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0777), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(fd = next, 0);
        length += name.size() + 1;
    }
    ASSERT_GT(length, 4096u);
    const int file = ::openat(fd, "DEEP.BIN", O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, kDeep), 0);
    ::close(file);
    ::close(fd);
    // Counted by a process that may hold fewer descriptors than the drive has levels.
    InAnotherProcess([&] {
        struct rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = 256;
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::_exit(2);
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        ::_exit(krn::internal::DriveUsage::Recount('D') == kDeep + 1000 ? 0 : 1);
    });
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - kDeep - 1000);
    RemoveChain(top, name, kLevels);
    ::close(top);
}

// A drive's directory removed and made again on the host holds other files: the next user
// counts it afresh, and later writes below it are counted.
TEST(DriveUsage, ADriveDirectoryMadeAnewIsCountedAfresh) {
    constexpr std::uint64_t kCap = 100000;
    TestMachine m;
    m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(40000, 'a')).Open();
    EXPECT_EQ(FreeBytes('D'), kCap - 40000);
    fs::remove_all(m.Host("D:\\"));
    fs::create_directories(m.Host("D:\\") + "/NEW");
    std::ofstream(m.Host("D:\\") + "/NEW/B.BIN") << std::string(3000, 'b');
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - 3000);
    ASSERT_EQ(krn::WriteWholeFile("D:\\NEW\\C.BIN", std::string(2000, 'c')), err::Ok);
    EXPECT_EQ(FreeBytesOfANewProcess(m, 'D'), kCap - 5000);
}

}  // namespace
