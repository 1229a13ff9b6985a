// Drive usage for size caps: the record every writer keeps, against writers at once, changes
// made on the host, files with no name yet and writers that end or are killed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/krn.h"
#include "tests/support/forked.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
using krn::Rc;
namespace err = krn::err;
namespace fs = std::filesystem;

namespace {

using brv::test::InAnotherProcess;

// Two processes write files of ten 1,000-byte pieces until the drive is full: named files
// (each write reserves its growth), or unnamed ones placed when whole (their room comes from
// each writer's credit, a file refused on the way is dropped).
class TwoWritersAtOnce : public ::testing::TestWithParam<bool> {};

TEST_P(TwoWritersAtOnce, StayWithinTheCap) {
    const bool unnamed = GetParam();
    constexpr std::uint64_t kCap = 200000, kChunk = 1000, kPieces = 10;
    TestMachine m;
    m.Drive('D', "CAPPED", kCap).Open();
    auto writer = [&](char tag) {
        return [&, tag] {
            std::string error;
            krn::OpenMachineAt(m.Root(), error);
            std::string piece(kChunk, tag);
            for (int f = 0;; ++f) {
                krn::HFile h;
                std::uint32_t act, n;
                std::string name = std::string("D:\\W") + tag + std::to_string(f) + ".BIN";
                Rc made = unnamed ? krn::CreateUnnamed(name, 0, h)
                                  : krn::Open(name, h, act, 0, krn::open::CreateIfNew, krn::mode::WriteOnly);
                if (made) ::_exit(1);
                for (std::uint64_t i = 0; i < kPieces; ++i)
                    if (krn::Write(h, piece.data(), kChunk, n) != err::Ok) {
                        krn::Close(h);
                        ::_exit(0);
                    }
                if (unnamed && krn::PlaceUnnamed(h, name, 0)) ::_exit(1);
                krn::Close(h);
            }
        };
    };
    // The parent has used the record before: its children must not share its lock.
    std::uint64_t before = 0;
    ASSERT_EQ(krn::QueryFreeBytes('D', before), err::Ok);
    pid_t a = ::fork();
    if (a == 0) writer('A')();
    pid_t b = ::fork();
    if (b == 0) writer('B')();
    int sa = 0, sb = 0;
    ASSERT_EQ(::waitpid(a, &sa, 0), a);
    ASSERT_EQ(::waitpid(b, &sb, 0), b);
    EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    std::uint64_t total = 0;
    bool sawA = false, sawB = false;
    for (auto& e : fs::directory_iterator(m.Host("D:\\"))) {
        total += fs::file_size(e.path());
        std::string n = e.path().filename().string();
        sawA |= n[1] == 'A';
        sawB |= n[1] == 'B';
    }
    EXPECT_TRUE(sawA && sawB);
    // Kernel writers reserve their growth under the record's lock: the cap holds exactly, and
    // the drive is full to within one piece (a file for each writer, when a refused file is
    // dropped).
    EXPECT_LE(total, kCap);
    EXPECT_GT(total + (unnamed ? 2 * kPieces * kChunk : kChunk), kCap);
    std::uint64_t freeBytes = 0;
    ASSERT_EQ(krn::QueryFreeBytes('D', freeBytes), err::Ok);
    EXPECT_EQ(freeBytes, kCap - total);
}

INSTANTIATE_TEST_SUITE_P(NamedAndUnnamedFiles, TwoWritersAtOnce, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// The bytes used that the drive's record file holds now.
std::uint64_t RecordedUse(const TestMachine& m, char drive) {
    std::ifstream in(m.Root() + "/usage/" + std::string(1, drive));
    std::string word;
    std::uint64_t used = 0;
    in >> word >> used;
    return word == "used" ? used : ~0ull;
}

// A record deleted on the host while a process holds it open: that process's next change goes
// into the record the others use, not into the deleted file.
TEST(DriveUsage, ARecordDeletedOnTheHostIsOpenedAfresh) {
    TestMachine m;
    m.Drive('D', "CAPPED", 100000).File("D:\\DATA\\A.BIN", std::string(1000, 'a')).Open();
    ASSERT_EQ(krn::WriteWholeFile("D:\\DATA\\MINE.BIN", std::string(500, 'm')), err::Ok);
    ASSERT_EQ(RecordedUse(m, 'D'), 1500u);
    fs::remove(m.Root() + "/usage/D");
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        if (krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(2000, 'b'))) ::_exit(1);
    });
    ASSERT_EQ(RecordedUse(m, 'D'), 3500u);
    ASSERT_EQ(krn::WriteWholeFile("D:\\DATA\\C.BIN", std::string(3000, 'c')), err::Ok);
    EXPECT_EQ(RecordedUse(m, 'D'), 6500u);
}

TEST(DriveUsage, FreeSpaceFollowsOtherWritersAndTheHost) {
    TestMachine m;
    m.Drive('D', "CAPPED", 100000).File("D:\\DATA\\A.BIN", std::string(10000, 'a')).Open();
    std::uint64_t freeBytes = 0;
    ASSERT_EQ(krn::QueryFreeBytes('D', freeBytes), err::Ok);
    EXPECT_EQ(freeBytes, 90000u);
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        if (krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(20000, 'b'))) ::_exit(1);
    });
    ASSERT_EQ(krn::QueryFreeBytes('D', freeBytes), err::Ok);
    EXPECT_EQ(freeBytes, 70000u);
    // Written on the host, outside the kernel: seen by the directory's change.
    std::ofstream(m.Host("D:\\DATA\\HOST.BIN")) << std::string(5000, 'h');
    ASSERT_EQ(krn::QueryFreeBytes('D', freeBytes), err::Ok);
    EXPECT_EQ(freeBytes, 65000u);
    ASSERT_EQ(krn::Delete("D:\\DATA\\B.BIN"), err::Ok);
    ASSERT_EQ(krn::QueryFreeBytes('D', freeBytes), err::Ok);
    EXPECT_EQ(freeBytes, 85000u);
}

// A file with no name yet counts against the cap from its first write, for every process; it
// counts as a file once placed, and not at all once closed unplaced or once its writer ended.
TEST(DriveUsage, UnnamedFilesCountUntilPlacedOrGone) {
    TestMachine m;
    m.Drive('D', "CAPPED", 100000).File("D:\\DATA\\A.BIN", std::string(10000, 'a')).Open();
    auto freeBytes = [] {
        std::uint64_t n = 0;
        EXPECT_EQ(krn::QueryFreeBytes('D', n), err::Ok);
        return n;
    };
    auto writeUnnamed = [](const char* target, std::size_t bytes, krn::HFile& h) {
        std::uint32_t n = 0;
        const std::string data(bytes, 'u');
        if (krn::CreateUnnamed(target, 0, h) != err::Ok) return false;
        return krn::Write(h, data.data(), static_cast<std::uint32_t>(data.size()), n) == err::Ok;
    };
    krn::HFile h = krn::kNoFile;
    ASSERT_TRUE(writeUnnamed("D:\\DATA\\N1.BIN", 30000, h));
    EXPECT_EQ(freeBytes(), 60000u);
    // Another writer finds the room taken.
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        ::_exit(krn::WriteWholeFile("D:\\DATA\\BIG.BIN", std::string(65000, 'b')) == err::DiskFull ? 0 : 1);
    });
    ASSERT_EQ(krn::PlaceUnnamed(h, "D:\\DATA\\N1.BIN", 0), err::Ok);
    ASSERT_EQ(krn::Close(h), err::Ok);
    EXPECT_EQ(freeBytes(), 60000u);
    EXPECT_EQ(RecordedUse(m, 'D'), 40000u);
    ASSERT_TRUE(writeUnnamed("D:\\DATA\\N2.BIN", 20000, h));
    EXPECT_EQ(freeBytes(), 40000u);
    ASSERT_EQ(krn::Close(h), err::Ok);
    EXPECT_EQ(freeBytes(), 60000u);
    // A writer that ends holding one (killed, or ended without closing it) leaves nothing.
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        krn::HFile held = krn::kNoFile;
        ::_exit(writeUnnamed("D:\\DATA\\N3.BIN", 30000, held) ? 0 : 1);
    });
    EXPECT_EQ(freeBytes(), 60000u);
    EXPECT_EQ(RecordedUse(m, 'D'), 40000u);
}


// The stamp the drive's usage record holds for `rel`, as "ino sec nsec" ("" when none).
std::string RecordedStamp(const TestMachine& m, char drive, const std::string& rel) {
    std::ifstream in(m.Root() + "/usage/" + std::string(1, drive));
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[0] != 'd') continue;
        std::size_t last = line.rfind(' ');
        if (line.substr(last + 1) == rel) return line.substr(2, last - 2);
    }
    return "";
}

std::string HostStamp(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "gone";
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec);
}

class RenamesAtTheEnd : public ::testing::TestWithParam<bool> {};

// A file renamed into place is restamped with the record's next change; a process whose last
// change was a rename leaves the record current however it ends, so that the next user need
// not count the drive again.
TEST_P(RenamesAtTheEnd, LeaveTheUsageRecordCurrent) {
    const bool throughExitProcess = GetParam();
    TestMachine m;
    m.Drive('D', "CAPPED", 100000).File("D:\\DATA\\A.BIN", std::string(1000, 'a')).Open();
    InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        if (krn::WriteWholeFile("D:\\DATA\\NEW.TMP", std::string(500, 'n'))) ::_exit(1);
        // Past a tick of the host's clock, so that the rename moves the directory's stamp.
        ::usleep(20000);
        if (krn::Move("D:\\DATA\\NEW.TMP", "D:\\DATA\\B.BIN", 0)) ::_exit(1);
        if (throughExitProcess) krn::ExitProcess(0);
        std::exit(0);
    });
    EXPECT_EQ(RecordedStamp(m, 'D', "DATA"), HostStamp(m.Host("D:\\DATA")));
    std::uint64_t freeBytes = 0;
    ASSERT_EQ(krn::QueryFreeBytes('D', freeBytes), err::Ok);
    EXPECT_EQ(freeBytes, 100000u - 1500u);
}

INSTANTIATE_TEST_SUITE_P(ReturnAndExitProcess, RenamesAtTheEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ExitProcess" : "Return"; });


// The free space a process sees on `drive`.
std::uint64_t FreeBytes(char drive) {
    std::uint64_t n = 0;
    EXPECT_EQ(krn::QueryFreeBytes(drive, n), err::Ok);
    return n;
}

// Writes `bytes` into a new unnamed file for `target`, open as `h`.
bool WriteUnnamed(const std::string& target, std::size_t bytes, krn::HFile& h) {
    std::uint32_t n = 0;
    const std::string data(bytes, 'u');
    if (krn::CreateUnnamed(target, 0, h) != err::Ok) return false;
    return krn::Write(h, data.data(), static_cast<std::uint32_t>(data.size()), n) == err::Ok;
}

// Writes and places an unnamed file of `bytes` as `target`.
bool PlaceNew(const std::string& target, std::size_t bytes) {
    krn::HFile h = krn::kNoFile;
    bool ok = WriteUnnamed(target, bytes, h) && krn::PlaceUnnamed(h, target, 0) == err::Ok;
    if (h != krn::kNoFile) krn::Close(h);
    return ok;
}

// Whether the drive's record holds unplaced bytes of any writer.
bool RecordHoldsUnplaced(const TestMachine& m, char drive) {
    std::ifstream in(m.Root() + "/usage/" + std::string(1, drive));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("u ", 0) == 0) return true;
    return false;
}

std::uint64_t HostBytes(const std::string& dir) {
    std::uint64_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) n += e.file_size();
    return n;
}

// A writer of unnamed files reserves a little room ahead: the others see at most a sixteenth
// of the cap less while it runs, the writer itself sees its own room exactly, and a writer
// that ends well gives everything back and leaves its files counted.
TEST(DriveUsage, AWriterOfUnnamedFilesLendsLittleRoomAndGivesItBack) {
    constexpr std::uint64_t kCap = 160000;
    TestMachine m;
    m.Drive('D', "CAPPED", kCap).File("D:\\DATA\\A.BIN", std::string(10000, 'a')).Open();
    int placed[2], go[2];
    ASSERT_EQ(::pipe(placed), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        bool ok = PlaceNew("D:\\DATA\\N1.BIN", 1000) && PlaceNew("D:\\DATA\\N2.BIN", 2000);
        ok = ok && FreeBytes('D') == kCap - 13000;
        char c = ok ? 'y' : 'n';
        if (::write(placed[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
        std::exit(ok ? 0 : 1);   // ends well: the exit handlers run
    }
    char c = 0;
    ASSERT_EQ(::read(placed[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << "the writer saw other free space than its own files leave";
    const std::uint64_t seen = FreeBytes('D');
    EXPECT_LE(seen, kCap - 13000);
    EXPECT_GE(seen, kCap - 13000 - kCap / 16);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(RecordHoldsUnplaced(m, 'D'));
    EXPECT_EQ(RecordedUse(m, 'D'), 13000u);
    EXPECT_EQ(FreeBytes('D'), kCap - 13000);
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
        auto countOnTheHost = [&] {
            // A file written on the host, outside the kernel: the next look counts the drive.
            std::ofstream(m.Host("D:\\DATA\\HOST.BIN")) << std::string(500, 'h');
            InAnotherProcess([&] {
                std::string error;
                krn::OpenMachineAt(m.Root(), error);
                std::uint64_t n = 0;
                if (krn::QueryFreeBytes('D', n)) ::_exit(1);
            });
        };
        EXPECT_EQ(FreeBytes('D'), kCap - 10000);   // this process has looked at the drive
        if (then == Then::WriterIsKilled) {
            InAnotherProcess([&] {
                std::string error;
                krn::OpenMachineAt(m.Root(), error);
                ::_exit(PlaceNew("D:\\DATA\\N1.BIN", 3000) ? 0 : 1);   // no exit handler runs
            });
        } else {
            ASSERT_TRUE(PlaceNew("D:\\DATA\\N1.BIN", 3000));
            if (then == Then::AnotherCountsFirst) countOnTheHost();
            if (then == Then::WriterOpensAnotherMachine) {
                TestMachine other;
                other.Open();
                m.Open();
            }
        }
        // A change that looks for no host change: the record must be right by itself.
        ASSERT_EQ(krn::WriteWholeFile("D:\\DATA\\B.BIN", std::string(700, 'b')), err::Ok);
        const std::uint64_t onDisk = HostBytes(m.Host("D:\\"));
        EXPECT_EQ(RecordedUse(m, 'D'), onDisk);
        EXPECT_EQ(FreeBytes('D'), kCap - onDisk);
    }
}

}  // namespace
