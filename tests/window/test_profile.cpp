// The user profile in the machine's database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/kernel/machine.h"
#include "platform/window/profile.h"
#include "tests/support/forked.h"
#include "tests/support/testmachine.h"

using namespace gx;

namespace {

// Runs the profile calls against a real SQLite database in a test machine that the fixture opens
// before each test. Entries are addressed by application and key, and the two helpers below turn
// reads into plain strings that can be compared. The tests go from single entries to lists and
// refused arguments, then to a connection that must keep up with other threads, other processes
// and a change of machine.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { m.Open(); }
    brv::test::TestMachine m;
};

// Lists applications when app is null, otherwise the keys of that application. The first call gets
// the size, the second fills a buffer of exactly that size. Each name ends in a zero byte and one
// more closes the list, so with zeros shown as bars two applications give "A_App|B_App||", 13
// bytes.
std::string Names(const char* app) {
    std::uint32_t size = 0;
    if (!ProfileEntrySize(Profile::User, app, nullptr, &size)) return "<none>";
    std::string buf(size, '\0');
    EXPECT_TRUE(ReadProfileEntry(Profile::User, app, nullptr, buf.data(), &size));
    for (char& c : buf)
        if (c == '\0') c = '|';
    return buf;
}

TEST_F(ProfileTest, EntriesAreWrittenQueriedBySizeAndDataAndDeleted) {
    EXPECT_EQ(UserDatabasePath(), m.Root() + "/vyr.db");
    // Zero bytes at both ends show that the length passed in counts, not a terminator: all 5 bytes
    // must come back.
    const unsigned char blob[] = {0, 1, 2, 0xFF, 0};
    ASSERT_TRUE(WriteProfileEntry(Profile::User, "Test_Objects", "Handle", blob, sizeof blob));
    std::uint32_t size = 0;
    ASSERT_TRUE(ProfileEntrySize(Profile::User, "Test_Objects", "Handle", &size));
    EXPECT_EQ(size, sizeof blob);
    unsigned char out[16] = {};
    // The size goes in as the buffer's capacity and comes back as the bytes copied, so it has to
    // be set again before each read.
    size = sizeof out;
    ASSERT_TRUE(ReadProfileEntry(Profile::User, "Test_Objects", "Handle", out, &size));
    EXPECT_EQ(size, sizeof blob);
    EXPECT_EQ(std::memcmp(out, blob, sizeof blob), 0);
    // A small buffer gets what fits, and says how much.
    size = 2;
    unsigned char two[2];
    ASSERT_TRUE(ReadProfileEntry(Profile::User, "Test_Objects", "Handle", two, &size));
    EXPECT_EQ(size, 2u);
    // Replacing keeps one entry.
    ASSERT_TRUE(WriteProfileText(Profile::User, "Test_Objects", "Handle", "text"));
    char t[16];
    // The result counts characters without the terminator: 4 for "text", 3 when the default "def"
    // is used.
    EXPECT_EQ(ReadProfileText(Profile::User, "Test_Objects", "Handle", "def", t, sizeof t), 4u);
    EXPECT_STREQ(t, "text");
    EXPECT_EQ(ReadProfileText(Profile::User, "Test_Objects", "Missing", "def", t, sizeof t), 3u);
    EXPECT_STREQ(t, "def");
    // Null data deletes the entry, so the size query that follows must fail.
    ASSERT_TRUE(WriteProfileEntry(Profile::User, "Test_Objects", "Handle", nullptr, 0));
    EXPECT_FALSE(ProfileEntrySize(Profile::User, "Test_Objects", "Handle", &size));
}

TEST_F(ProfileTest, ApplicationAndKeyListsAndWholeApplicationDelete) {
    EXPECT_EQ(Names(nullptr), "|");
    ASSERT_TRUE(WriteProfileText(Profile::User, "B_App", "k1", "1"));
    ASSERT_TRUE(WriteProfileText(Profile::User, "B_App", "k2", "2"));
    ASSERT_TRUE(WriteProfileText(Profile::User, "A_App", "x", "3"));
    // B_App was written first, yet A_App is listed first.
    EXPECT_EQ(Names(nullptr), "A_App|B_App||");
    EXPECT_EQ(Names("B_App"), "k1|k2||");
    EXPECT_EQ(Names("Nobody"), "<none>");
    // A null key together with null data removes the application with all its keys.
    ASSERT_TRUE(WriteProfileEntry(Profile::User, "B_App", nullptr, nullptr, 0));
    EXPECT_EQ(Names(nullptr), "A_App||");
}

TEST_F(ProfileTest, BadArgumentsAreRefusedAndTheDatabaseIsSharedWithWal) {
    std::uint32_t size = 0;
    EXPECT_FALSE(WriteProfileEntry(Profile::User, nullptr, "k", "x", 1));
    EXPECT_FALSE(WriteProfileEntry(Profile::User, "", "k", "x", 1));
    EXPECT_FALSE(WriteProfileEntry(static_cast<Profile>(99), "A", "k", "x", 1));
    EXPECT_FALSE(ProfileEntrySize(Profile::User, nullptr, "k", &size));
    EXPECT_FALSE(ProfileEntrySize(Profile::User, "A", "k", nullptr));
    std::string longName(5000, 'a');
    EXPECT_FALSE(WriteProfileEntry(Profile::User, longName.c_str(), "k", "x", 1));
    // Another connection (the desktop shell's, say) sees the entries; the journal is WAL.
    ASSERT_TRUE(WriteProfileText(Profile::User, "Shared", "k", "v"));
    std::string error;
    sqlite3* db = OpenUserDatabase(error);
    ASSERT_NE(db, nullptr) << error;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    // Statements are finalized before the close, since sqlite3_close refuses while any remain
    // open.
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM profile WHERE app = 'Shared'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

std::string Text(const char* app, const char* key) {
    char buf[64] = {};
    ReadProfileText(Profile::User, app, key, "<none>", buf, sizeof buf);
    return buf;
}

// Each thread keeps its connection between calls: it still sees what other processes and
// threads write, and it is not the one used once the database is made anew or the machine
// is another.
TEST_F(ProfileTest, AKeptConnectionFollowsOtherWritersAndANewDatabase) {
    ASSERT_TRUE(WriteProfileText(Profile::User, "App", "Key", "1"));
    ASSERT_EQ(Text("App", "Key"), "1");
    brv::test::InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        // The child reports through its exit status, because a test failure recorded there would
        // not reach this process.
        if (Text("App", "Key") != "1" || !WriteProfileText(Profile::User, "App", "Key", "2")) ::_exit(1);
    });
    EXPECT_EQ(Text("App", "Key"), "2");
    std::thread other([] { WriteProfileText(Profile::User, "App", "Key", "3"); });
    // Joining first guarantees that the write has finished before the read.
    other.join();
    EXPECT_EQ(Text("App", "Key"), "3");
    // The database removed on the host and made anew by another process: the next call opens
    // the new one.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(UserDatabasePath() + suffix);
    brv::test::InAnotherProcess([&] {
        std::string error;
        krn::OpenMachineAt(m.Root(), error);
        if (Text("App", "Key") != "<none>" || !WriteProfileText(Profile::User, "App", "Key", "4")) ::_exit(1);
    });
    // This thread last read "3" from the removed file, so "4" can only come from the new one.
    EXPECT_EQ(Text("App", "Key"), "4");
    // Another machine has a database of its own.
    brv::test::TestMachine second;
    second.Open();
    EXPECT_EQ(Text("App", "Key"), "<none>");
    // Opening the first machine again makes it current, and its entry is still there.
    m.Open();
    EXPECT_EQ(Text("App", "Key"), "4");
}

}  // namespace
