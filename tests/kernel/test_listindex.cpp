// Listings kept between processes: what they answer, when they are trusted, and that a damaged
// or planted one never leads a lookup to another name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/kernel/internal.h"
#include "platform/kernel/krn.h"
#include "platform/kernel/listindex.h"
#include "tests/support/forked.h"
#include "tests/support/settled.h"
#include "tests/support/testmachine.h"

namespace {

namespace fs = std::filesystem;
namespace err = krn::err;
using brv::test::TestMachine;
using krn::internal::ListedName;

using brv::test::InAnotherProcess;

// A listing read after Settle(dir) is kept for other processes.
using brv::test::Settle;

std::string IndexFileOf(const TestMachine& m, const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return "";
    char name[64];
    std::snprintf(name, sizeof name, "/cache/%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return m.Root() + name;
}

// Writes an index for a directory: `header` without its length, then `body`, the length right.
void Plant(const std::string& index, const std::string& header, const std::string& body) {
    std::ofstream(index, std::ios::trunc) << header << ' ' << body.size() << '\n' << body;
}

// The stored form of `path`'s last component in a process new to every directory, or "".
std::string FoundCold(const std::string& path) {
    krn::internal::InvalidatePathCache();
    krn::ResolvedPath r;
    if (krn::ResolvePath(path, r) != err::Ok || !r.exists) return "";
    return std::string(krn::PathName(r.vyrPath));
}

class KeptListings : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 40; ++i) m.File("C:\\DIR\\Entry" + std::to_string(i) + ".Dat", "e");
        m.File("C:\\DIR\\case.txt", "lower").File("C:\\DIR\\CASE.TXT", "upper").File("C:\\DIR\\Mixed.Txt", "m");
        m.Open();
        dir = m.Host("C:\\DIR");
        Settle(dir);
        // The first lookup of another spelling reads the directory and keeps its listing.
        EXPECT_EQ(FoundCold("C:\\DIR\\MIXED.TXT"), "Mixed.Txt");
        index = IndexFileOf(m, dir);
        ASSERT_TRUE(TestMachine::Exists(index)) << index;
    }
    TestMachine m;
    std::string dir, index;
};

TEST_F(KeptListings, ANewProcessFindsNamesFromTheKeptListing) {
    EXPECT_EQ(FoundCold("C:\\dir\\ENTRY17.DAT"), "Entry17.Dat");
    EXPECT_EQ(FoundCold("C:\\DIR\\mixed.TXT"), "Mixed.Txt");
    EXPECT_EQ(FoundCold("C:\\DIR\\NOSUCH.TXT"), "");
    // Names that differ only in case: the exact one wins, another spelling finds one of them.
    EXPECT_EQ(FoundCold("C:\\DIR\\case.txt"), "case.txt");
    EXPECT_EQ(FoundCold("C:\\DIR\\CASE.TXT"), "CASE.TXT");
    std::string other = FoundCold("C:\\DIR\\Case.Txt");
    EXPECT_TRUE(other == "case.txt" || other == "CASE.TXT") << other;
}

TEST_F(KeptListings, AChangeMadeSinceByAnotherProcessOrTheHostIsSeen) {
    InAnotherProcess([&] { fs::rename(dir + "/Mixed.Txt", dir + "/Renamed.Txt"); });
    EXPECT_EQ(FoundCold("C:\\DIR\\MIXED.TXT"), "");
    EXPECT_EQ(FoundCold("C:\\DIR\\RENAMED.TXT"), "Renamed.Txt");
    std::ofstream(dir + "/Host.Txt") << "h";
    EXPECT_EQ(FoundCold("C:\\DIR\\HOST.TXT"), "Host.Txt");
    // Below a directory spelt otherwise, the listing is asked before the exact name: it must
    // hold the new name too.
    EXPECT_EQ(FoundCold("C:\\dir\\Host.Txt"), "Host.Txt");
    Settle(dir);
    EXPECT_EQ(FoundCold("C:\\dir\\host.txt"), "Host.Txt");   // a kept listing again
    std::ofstream(dir + "/Later.Txt") << "l";
    EXPECT_EQ(FoundCold("C:\\dir\\Later.Txt"), "Later.Txt");
}

// A kept listing written by anyone: what it claims is used only for a name of the same letters
// in the same directory, and a name that is not there is not found.
TEST_F(KeptListings, ADamagedOrPlantedListingLeadsNowhereElse) {
    std::ifstream in(index);
    std::string header;
    std::getline(in, header);
    header.erase(header.rfind(' '));   // the length, written anew for each planted body
    const std::string planted[] = {
        "mixed.txt\t8\t../../SECRET.TXT\n",   // out of the directory
        "mixed.txt\t8\tOther.Txt\n",          // another name
        "mixed.txt\t8\tsub/Mixed.Txt\n",      // below another directory
        "mixed.txt\tx\tMixed.Txt\n",          // not a type
        "mixed.txt\t8\n",                     // cut short
    };
    for (const auto& line : planted) {
        Plant(index, header, line);
        EXPECT_EQ(FoundCold("C:\\DIR\\MIXED.TXT"), "") << line;
    }
    // A name claimed that is not in the directory is no file.
    Plant(index, header, "ghost.txt\t8\tGhost.Txt\n");
    EXPECT_EQ(FoundCold("C:\\DIR\\GHOST.TXT"), "Ghost.Txt");   // the claim is believed...
    krn::internal::InvalidatePathCache();
    std::string data;
    EXPECT_NE(krn::ReadWholeFile("C:\\DIR\\GHOST.TXT", data), err::Ok);   // ...but opens nothing
    // A file cut short, or longer than its header says, is not used.
    for (const char* header2 : {" 99\n", " 21\n", " 22x\n", "\n"}) {
        std::ofstream(index, std::ios::trunc) << header << header2 << "ghost.txt\t8\tGhost.Txt\n";
        EXPECT_EQ(FoundCold("C:\\DIR\\GHOST.TXT"), "") << header2;
    }
    // A listing of another time stamp is not used at all.
    Plant(index, "vyr-listing 2 0 0 0 0", "mixed.txt\t8\tMixed.Txt\n");
    EXPECT_EQ(FoundCold("C:\\DIR\\MIXED.TXT"), "Mixed.Txt");
}

TEST(ListingIndex, ADirectoryWithANameThatCouldBreakALineGetsNone) {
    TestMachine m;
    m.File("C:\\ODD\\Plain.Txt", "p").Open();
    const std::string dir = m.Host("C:\\ODD");
    std::ofstream(dir + "/Two\nLines") << "x";
    Settle(dir);
    EXPECT_EQ(FoundCold("C:\\ODD\\PLAIN.TXT"), "Plain.Txt");
    EXPECT_FALSE(TestMachine::Exists(IndexFileOf(m, dir)));
    EXPECT_EQ(FoundCold("C:\\ODD\\plain.txt"), "Plain.Txt");
}

TEST(ListingIndex, FindsByHalvingAmongManyNames) {
    // The text as the writer makes it: sorted by the folded names.
    std::string text = "vyr-listing 2 1 2 0 0 2080\n";
    for (char c = 'a'; c <= 'z'; ++c)
        for (int i = 0; i < 10; ++i) text += std::string(1, c) + std::to_string(i) + "\t8\t" + std::string(1, char(c - 32)) + std::to_string(i) + "\n";
    ListedName found;
    for (const char* name : {"a0", "A0", "m5", "z9", "Q3"}) {
        ASSERT_TRUE(krn::internal::FindInListingIndex(text, name, found)) << name;
        EXPECT_EQ(found.stored.size(), 2u);
        EXPECT_EQ(std::toupper(static_cast<unsigned char>(name[0])), found.stored[0]);
        EXPECT_EQ(name[1], found.stored[1]);
        EXPECT_EQ(found.type, 8);
    }
    for (const char* name : {"a", "z10", "0", "zz", ""}) EXPECT_FALSE(krn::internal::FindInListingIndex(text, name, found)) << name;
    EXPECT_EQ(krn::internal::NamesOfListingIndex(text).size(), 260u);
}

}  // namespace
