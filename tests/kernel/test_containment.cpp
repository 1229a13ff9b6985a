// Drive containment against a host tree that changes under a running process, and the path
// caches against changes made by other processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/kernel/internal.h"
#include "platform/kernel/krn.h"
#include "tests/support/forked.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

using brv::test::TestMachine;
namespace err = krn::err;
namespace fs = std::filesystem;

namespace {

// Changes made by someone else come from a forked child.
using brv::test::InAnotherProcess;

bool Empty(const std::string& dir) { return fs::is_empty(dir); }

// Each case runs twice: with the host's openat2, and with the walk one component at a time
// that stands in for it on hosts without.
class Containment : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        krn::internal::UseComponentWalk(GetParam());
        m.File("C:\\SUB\\Old.TXT", "old").File("C:\\SOURCE.TXT", "new data");
        m.Open();
        outside = m.Root() + "/outside";
        fs::create_directories(outside);
    }
    void TearDown() override { krn::internal::UseComponentWalk(false); }
    // Replaces C:\SUB on the host by a link to `target`, as a user of the host could while a
    // program runs.
    void SwapSubFor(const std::string& target) {
        fs::rename(m.Host("C:\\SUB"), m.Host("C:\\SUB.real"));
        fs::create_directory_symlink(target, m.Host("C:\\SUB"));
    }
    TestMachine m;
    std::string outside;
};

TEST_P(Containment, ADirectorySwappedForALinkOutsideRefusesEveryWriteAndRead) {
    // The process has used C:\SUB: its listing and its root handle are cached.
    ASSERT_EQ(krn::CopyFile("C:\\SOURCE.TXT", "C:\\SUB\\COPY.TXT", 0), err::Ok);
    krn::ResolvedPath r;
    ASSERT_EQ(krn::ResolvePath("c:\\sub\\old.txt", r), err::Ok);
    ASSERT_TRUE(r.exists);
    fs::copy_file(m.Host("C:\\SOURCE.TXT"), outside + "/COPY.TXT");   // a file there to overwrite
    SwapSubFor(outside);

    struct Case {
        const char* what;
        std::function<krn::Rc()> op;
    } cases[] = {
        {"copy over a file", [] { return krn::CopyFile("C:\\SOURCE.TXT", "C:\\SUB\\COPY.TXT", krn::copy::Replace); }},
        {"copy to a new file", [] { return krn::CopyFile("C:\\SOURCE.TXT", "C:\\SUB\\NEW.TXT", 0); }},
        {"create", [] {
             krn::HFile h;
             std::uint32_t act;
             return krn::Open("C:\\SUB\\MADE.TXT", h, act, 0, krn::open::CreateIfNew, krn::mode::WriteOnly);
         }},
        {"open to write", [] {
             krn::HFile h;
             std::uint32_t act;
             return krn::Open("C:\\SUB\\COPY.TXT", h, act, 0, krn::open::OpenIfExists, krn::mode::ReadWrite);
         }},
        {"whole-file write", [] { return krn::WriteWholeFile("C:\\SUB\\COPY.TXT", "overwritten"); }},
        {"open to read", [] {
             std::string data;
             return krn::ReadWholeFile("C:\\SUB\\COPY.TXT", data);
         }},
        {"md", [] { return krn::CreateDir("C:\\SUB\\NEWDIR"); }},
        {"delete", [] { return krn::Delete("C:\\SUB\\COPY.TXT"); }},
        {"move in", [] { return krn::Move("C:\\SOURCE.TXT", "C:\\SUB\\MOVED.TXT"); }},
        {"unnamed file", [] {
             krn::HFile h = krn::kNoFile;
             krn::Rc rc = krn::CreateUnnamed("C:\\SUB\\UNNAMED.TXT", 0, h);
             if (h != krn::kNoFile) krn::Close(h);
             return rc;
         }},
        {"unnamed file placed", [] {
             krn::HFile h = krn::kNoFile;
             krn::Rc rc = krn::CreateUnnamed("C:\\UNNAMED.TXT", 0, h);
             if (rc == err::Ok) rc = krn::PlaceUnnamed(h, "C:\\SUB\\PLACED.TXT", krn::move::Replace);
             if (h != krn::kNoFile) krn::Close(h);
             return rc;
         }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.op(), err::AccessDenied) << c.what;
    EXPECT_EQ(TestMachine::Slurp(outside + "/COPY.TXT"), "new data");
    EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "COPY.TXT");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    // The directory that moved is still reachable by its new name.
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\SUB.real\\COPY.TXT")), "new data");
}

TEST_P(Containment, ALinkSwappedInAfterResolvingIsNotFollowedByTheWrite) {
    // Resolved while C:\SUB was a directory; the write's own check walks again without links.
    krn::ResolvedPath r;
    ASSERT_EQ(krn::ResolvePath("C:\\SUB\\LATE.TXT", r), err::Ok);
    SwapSubFor(outside);
    int fd = -1;
    EXPECT_EQ(krn::internal::OpenParentBeneath(r, fd), err::AccessDenied);
    EXPECT_EQ(fd, -1);
    // A link that stays inside the drive is as refused there: the walk follows no link at all,
    // and a fresh resolution names the place itself.
    fs::remove(m.Host("C:\\SUB"));
    fs::create_directory_symlink(m.Host("C:\\SUB.real"), m.Host("C:\\SUB"));
    EXPECT_EQ(krn::internal::OpenParentBeneath(r, fd), err::AccessDenied);
    ASSERT_EQ(krn::ResolvePath("C:\\SUB\\LATE.TXT", r), err::Ok);
    EXPECT_EQ(r.relDir, "SUB.real");
    ASSERT_EQ(krn::internal::OpenParentBeneath(r, fd), err::Ok);
    ::close(fd);
    EXPECT_TRUE(Empty(outside));
}

TEST_P(Containment, ALinkIntoASiblingWhoseNameStartsLikeTheDrivesIsRefused) {
    // C: is the host directory ".../c"; ".../c2" lies beside it, its name starting the same way.
    const std::string sibling = m.Host("C:\\") + "2";
    fs::create_directories(sibling);
    std::ofstream(sibling + "/SECRET.TXT") << "secret";
    fs::create_directory_symlink(sibling, m.Host("C:\\NEXT"));
    fs::create_symlink(sibling + "/SECRET.TXT", m.Host("C:\\SECRET.TXT"));
    krn::ResolvedPath r;
    EXPECT_EQ(krn::ResolvePath("C:\\NEXT\\SECRET.TXT", r), err::AccessDenied);
    EXPECT_EQ(krn::ResolvePath("C:\\SECRET.TXT", r), err::AccessDenied);
    std::string data;
    EXPECT_NE(krn::ReadWholeFile("C:\\NEXT\\SECRET.TXT", data), err::Ok);
    EXPECT_NE(krn::WriteWholeFile("C:\\NEXT\\MADE.TXT", "x"), err::Ok);
    EXPECT_FALSE(TestMachine::Exists(sibling + "/MADE.TXT"));
}

INSTANTIATE_TEST_SUITE_P(OpenatTwoAndComponentWalk, Containment, ::testing::Values(false, true));

// A directory of a few entries (its listing checked by time stamp) and one of many (its
// listing kept current by change notification once it went stale).
class Listings : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        for (int i = 0; i < GetParam(); ++i) m.File("C:\\DIR\\Entry" + std::to_string(i) + ".Dat", "e");
        m.File("C:\\DIR\\case.txt", "lower");
        m.Open();
        dir = m.Host("C:\\DIR");
        // Case-insensitive lookups: the directory's listing is cached, and read again once
        // after a change.
        krn::ResolvedPath r;
        EXPECT_EQ(krn::ResolvePath("C:\\dir\\ENTRY7.DAT", r), err::Ok);
        EXPECT_EQ(r.vyrPath, "C:\\DIR\\Entry7.Dat");
        EXPECT_EQ(krn::WriteWholeFile("C:\\DIR\\Start.Txt", "s"), err::Ok);
        EXPECT_EQ(krn::ResolvePath("C:\\dir\\ENTRY8.DAT", r), err::Ok);
        EXPECT_EQ(r.vyrPath, "C:\\DIR\\Entry8.Dat");
    }
    // The stored form of `path`'s last component, or "" when it does not exist.
    static std::string Found(const std::string& path) {
        krn::ResolvedPath r;
        if (krn::ResolvePath(path, r) != err::Ok || !r.exists) return "";
        return std::string(krn::PathName(r.vyrPath));
    }
    TestMachine m;
    std::string dir;
};

TEST_P(Listings, ACreateRenameOrDeleteByAnotherProcessIsSeenAtOnce) {
    EXPECT_EQ(Found("C:\\DIR\\NEW.TXT"), "");
    InAnotherProcess([&] { std::ofstream(dir + "/New.Txt") << "n"; });
    EXPECT_EQ(Found("C:\\DIR\\NEW.TXT"), "New.Txt");
    InAnotherProcess([&] { fs::rename(dir + "/New.Txt", dir + "/Renamed.Txt"); });
    EXPECT_EQ(Found("C:\\DIR\\new.txt"), "");
    EXPECT_EQ(Found("C:\\DIR\\RENAMED.TXT"), "Renamed.Txt");
    InAnotherProcess([&] { fs::remove(dir + "/Renamed.Txt"); });
    EXPECT_EQ(Found("C:\\DIR\\renamed.txt"), "");
    // A directory replaced by another process: what lies below is looked up afresh.
    m.File("C:\\DIR\\SUB\\INNER.TXT", "1");
    EXPECT_EQ(Found("C:\\dir\\sub\\inner.TXT"), "INNER.TXT");
    InAnotherProcess([&] {
        fs::rename(dir + "/SUB", dir + "/SUB.OLD");
        fs::create_directories(dir + "/Sub");
        std::ofstream(dir + "/Sub/Other.Txt") << "2";
    });
    EXPECT_EQ(Found("C:\\dir\\sub\\inner.TXT"), "");
    EXPECT_EQ(Found("C:\\dir\\sub\\OTHER.TXT"), "Other.Txt");
}

// Below a directory spelt otherwise, a directory looked up again and again by exact names
// comes to be answered from a listing of its own: it must follow other processes' changes.
TEST_P(Listings, ADirectoryLookedUpOftenBelowAnotherSpellingFollowsOtherProcesses) {
    m.File("C:\\DIR\\Deep\\File.Txt", "f");
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Found("C:\\dir\\Deep\\File.Txt"), "File.Txt") << i;
    InAnotherProcess([&] {
        std::ofstream(dir + "/Deep/Late.Txt") << "l";
        fs::rename(dir + "/Deep/File.Txt", dir + "/Deep/Gone.Txt");
        std::ofstream(dir + "/Deep/Twin.Txt") << "1";
        std::ofstream(dir + "/Deep/TWIN.TXT") << "2";
    });
    EXPECT_EQ(Found("C:\\dir\\Deep\\Late.Txt"), "Late.Txt");
    EXPECT_EQ(Found("C:\\dir\\Deep\\File.Txt"), "");
    EXPECT_EQ(Found("C:\\dir\\Deep\\GONE.TXT"), "Gone.Txt");
    EXPECT_EQ(Found("C:\\dir\\Deep\\TWIN.TXT"), "TWIN.TXT");
    EXPECT_EQ(Found("C:\\dir\\Deep\\Twin.Txt"), "Twin.Txt");
}

TEST_P(Listings, ThisProcessesOwnChangesKeepTheListingRight) {
    ASSERT_EQ(krn::WriteWholeFile("C:\\DIR\\Mine.Txt", "m"), err::Ok);
    EXPECT_EQ(Found("C:\\DIR\\MINE.TXT"), "Mine.Txt");
    ASSERT_EQ(krn::Move("C:\\DIR\\MINE.TXT", "C:\\DIR\\Yours.Txt"), err::Ok);
    EXPECT_EQ(Found("C:\\DIR\\mine.txt"), "");
    EXPECT_EQ(Found("C:\\DIR\\YOURS.TXT"), "Yours.Txt");
    ASSERT_EQ(krn::Delete("C:\\DIR\\yours.txt"), err::Ok);
    EXPECT_EQ(Found("C:\\DIR\\YOURS.TXT"), "");
    EXPECT_EQ(Found("C:\\DIR\\ENTRY49.DAT"), "Entry49.Dat");
}

TEST_P(Listings, NamesThatDifferOnlyInCaseAreToldApart) {
    InAnotherProcess([&] { std::ofstream(dir + "/CASE.TXT") << "upper"; });
    std::string data;
    ASSERT_EQ(krn::ReadWholeFile("C:\\DIR\\CASE.TXT", data), err::Ok);
    EXPECT_EQ(data, "upper");
    ASSERT_EQ(krn::ReadWholeFile("C:\\DIR\\case.txt", data), err::Ok);
    EXPECT_EQ(data, "lower");
    // Another spelling finds one of the two; deleting one leaves the other to be found.
    std::string other = Found("C:\\DIR\\Case.Txt");
    EXPECT_TRUE(other == "CASE.TXT" || other == "case.txt") << other;
    ASSERT_EQ(krn::Delete("C:\\DIR\\case.txt"), err::Ok);
    EXPECT_TRUE(TestMachine::Exists(dir + "/CASE.TXT"));
    EXPECT_EQ(Found("C:\\DIR\\case.txt"), "CASE.TXT");
}

INSTANTIATE_TEST_SUITE_P(SmallAndLargeDirectories, Listings, ::testing::Values(50, 300));

}  // namespace

namespace {

// A machine made by an earlier version may hold a cache/ folder of kept listings, named for a
// directory's device and inode. Nothing there is read any more: a planted listing that names a
// host directory outside, a damaged one, or a FIFO in its place changes no lookup, no listing
// and no read.
TEST(EarlierMachineCache, IsNotRead) {
    TestMachine m;
    m.File("C:\\LDIR\\Inner.Txt", "inner").File("C:\\BRENVK21\\C\\HELLO.C", "hello");
    m.Open();
    const std::string outside = m.Root() + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/SECRET.TXT") << "secret";
    fs::create_directories(m.Root() + "/cache");
    auto keptName = [&](const std::string& hostDir) {
        struct stat st;
        EXPECT_EQ(::stat(hostDir.c_str(), &st), 0);
        char name[64];
        std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        return m.Root() + "/cache/" + name;
    };
    // A listing of the root that makes LDIR a directory elsewhere, one of BRENVK21\C that is
    // damaged, and a FIFO for BRENVK21.
    std::ofstream(keptName(m.Host("C:\\"))) << "LDIR\t" << outside << "\nldir\t4\n";
    std::ofstream(keptName(m.Host("C:\\BRENVK21\\C"))) << "\x01garbage\nhello.c\t8\n";
    ASSERT_EQ(::mkfifo(keptName(m.Host("C:\\BRENVK21")).c_str(), 0600), 0);
    // Each directory last changed long ago, as those an earlier version kept listings of.
    for (const char* d : {"C:\\", "C:\\LDIR", "C:\\BRENVK21", "C:\\BRENVK21\\C"})
        fs::last_write_time(m.Host(d), fs::file_time_type::clock::now() - std::chrono::hours(1));

    brv::test::Deadline guard("lookups beside a planted cache folder");
    krn::HDir h;
    krn::FindEntry e;
    std::vector<std::string> names;
    for (krn::Rc rc = krn::FindFirst("c:\\ldir\\*.*", 0, h, e); rc == err::Ok; rc = krn::FindNext(h, e))
        names.push_back(e.name);
    krn::FindClose(h);
    EXPECT_EQ(names, std::vector<std::string>{"Inner.Txt"});
    std::string data;
    EXPECT_EQ(krn::ReadWholeFile("c:\\brenvk21\\c\\hello.c", data), err::Ok);
    EXPECT_EQ(data, "hello");
    EXPECT_EQ(krn::ReadWholeFile("c:\\ldir\\secret.txt", data), err::FileNotFound);
    EXPECT_EQ(krn::SetCurrentDir("c:\\ldir"), err::Ok);
    std::string cur;
    ASSERT_EQ(krn::QueryCurrentDir(3, cur), err::Ok);
    EXPECT_EQ(cur, "LDIR");
}

}  // namespace
