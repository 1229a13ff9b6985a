// Writes below a drive whose host tree changes under a running process, through the calls
// programs make: the drive's host directory made again, and a directory swapped for a link
// that stays inside the drive. Each case runs with the host's openat2 and with the walk one
// component at a time that stands in for it on hosts without.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/kernel/internal.h"
#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
namespace err = krn::err;
namespace fs = std::filesystem;

namespace {

class WritesBeneath : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        krn::internal::UseComponentWalk(GetParam());
        m.File("C:\\SUB\\OLD.TXT", "old").File("C:\\SOURCE.TXT", "new data");
        m.Open();
    }
    void TearDown() override { krn::internal::UseComponentWalk(false); }
    TestMachine m;
};

// The process has written at the drive's root and below it (its handle of the root is open);
// then C:'s host directory is removed and made again. Every later write lands in the new
// directory, at its root as below it.
TEST_P(WritesBeneath, ADriveDirectoryMadeAgainTakesTheLaterWrites) {
    ASSERT_EQ(krn::WriteWholeFile("C:\\FIRST.TXT", "first"), err::Ok);
    ASSERT_EQ(krn::WriteWholeFile("C:\\SUB\\FIRST.TXT", "first"), err::Ok);
    const std::string drive = m.Host("C:\\");
    fs::remove_all(drive);
    fs::create_directories(drive + "/SUB");

    struct Case {
        const char* what;
        const char* file;   // the VYR path the write makes
        std::function<krn::Rc()> op;
    } cases[] = {
        {"whole-file write below the root", "C:\\SUB\\LATER.TXT",
         [] { return krn::WriteWholeFile("C:\\SUB\\LATER.TXT", "later"); }},
        {"whole-file write at the root", "C:\\LATER.TXT", [] { return krn::WriteWholeFile("C:\\LATER.TXT", "later"); }},
        {"md below the root", "C:\\SUB\\NEWDIR", [] { return krn::CreateDir("C:\\SUB\\NEWDIR"); }},
        {"create and write", "C:\\SUB\\MADE.TXT", [] {
             krn::HFile h = krn::kNoFile;
             std::uint32_t act = 0, wrote = 0;
             krn::Rc rc = krn::Open("C:\\SUB\\MADE.TXT", h, act, 0, krn::open::CreateIfNew, krn::mode::WriteOnly);
             if (rc == err::Ok) rc = krn::Write(h, "later", 5, wrote);
             if (h != krn::kNoFile) krn::Close(h);
             return rc;
         }},
        {"copy below the root", "C:\\SUB\\COPY.TXT", [] {
             krn::Rc rc = krn::WriteWholeFile("C:\\SUB\\SRC.TXT", "later");
             return rc == err::Ok ? krn::CopyFile("C:\\SUB\\SRC.TXT", "C:\\SUB\\COPY.TXT", 0) : rc;
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.op(), err::Ok) << c.what;
        EXPECT_TRUE(TestMachine::Exists(m.Host(c.file))) << c.what << ": not in the new directory";
    }
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\SUB\\LATER.TXT")), "later");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\LATER.TXT")), "later");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\SUB\\MADE.TXT")), "later");
    std::string data;
    EXPECT_EQ(krn::ReadWholeFile("C:\\SUB\\COPY.TXT", data), err::Ok);
    EXPECT_EQ(data, "later");
}

// C:\SUB, resolved by the process, becomes a link to C:\REAL, a relative one that stays inside
// the drive, and the root's time stamp is set back, so that nothing tells the process that its
// resolution is out of date (a host tool that keeps time stamps, or a clock too coarse to show
// the change). The paths are spelt in other letters' case than stored, so that they are looked
// up in what the process has listed before. A write to a path through C:\SUB does not follow
// the link: it is refused, and nothing is made in C:\REAL.
TEST_P(WritesBeneath, ARelativeLinkSwappedInAfterResolvingIsNotFollowedByAWrite) {
    fs::create_directory(m.Host("C:\\REAL"));
    // The root last changed an hour ago, as far as its time stamp tells.
    const struct timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m.Host("C:\\").c_str(), hourAgo, 0), 0);
    ASSERT_EQ(krn::CopyFile("C:\\SOURCE.TXT", "C:\\sub\\COPY.TXT", 0), err::Ok);
    std::string data;
    ASSERT_EQ(krn::ReadWholeFile("C:\\sub\\OLD.TXT", data), err::Ok);
    fs::rename(m.Host("C:\\SUB"), m.Host("C:\\SUB.OLD"));
    fs::create_directory_symlink("REAL", m.Host("C:\\SUB"));
    ASSERT_EQ(::utimensat(AT_FDCWD, m.Host("C:\\").c_str(), hourAgo, 0), 0);

    struct Case {
        const char* what;
        std::function<krn::Rc()> op;
    } cases[] = {
        {"whole-file write", [] { return krn::WriteWholeFile("C:\\sub\\WRITTEN.TXT", "x"); }},
        {"copy to a new file", [] { return krn::CopyFile("C:\\SOURCE.TXT", "C:\\sub\\NEW.TXT", 0); }},
        {"create", [] {
             krn::HFile h = krn::kNoFile;
             std::uint32_t act = 0;
             krn::Rc rc = krn::Open("C:\\sub\\MADE.TXT", h, act, 0, krn::open::CreateIfNew, krn::mode::WriteOnly);
             if (h != krn::kNoFile) krn::Close(h);
             return rc;
         }},
        {"md", [] { return krn::CreateDir("C:\\sub\\NEWDIR"); }},
        {"move in", [] { return krn::Move("C:\\SOURCE.TXT", "C:\\sub\\MOVED.TXT"); }},
    };
    for (const auto& c : cases) {
        const krn::Rc rc = c.op();
        EXPECT_TRUE(fs::is_empty(m.Host("C:\\REAL"))) << c.what << " (answered " << rc << ") followed the link";
        EXPECT_NE(rc, err::Ok) << c.what;
    }
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\SOURCE.TXT")), "new data");
}

INSTANTIATE_TEST_SUITE_P(OpenatTwoAndComponentWalk, WritesBeneath, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "OpenatTwo"; });

}  // namespace
