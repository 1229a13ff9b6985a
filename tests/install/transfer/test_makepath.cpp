// Directory creation with every missing level, and the read-me copy into the kit's root.
#include <gtest/gtest.h>

#include <cstring>

#include "install/state.h"
#include "install/transfer/makepath.h"
#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"

namespace {

using brv::test::TestMachine;

// A path that cannot be queried counts as no directory, and so does a plain file; the attributes
// are read only after the query succeeded.
bool IsDir(const char* path) {
    krn::FileStatus st;
    return krn::QueryPathInfo(path, st) == krn::err::Ok && (st.attributes & krn::attr::Directory);
}

TEST(MakePath, CreatesEveryMissingLevelInOrder) {
    TestMachine m;
    m.Open();
    EXPECT_EQ(MakePath("C:\\BRENVK21\\C\\SAMPLES"), 0);
    EXPECT_TRUE(IsDir("C:\\BRENVK21"));
    EXPECT_TRUE(IsDir("C:\\BRENVK21\\C\\SAMPLES"));
    // Every level there: 5, nothing changed.
    EXPECT_EQ(MakePath("C:\\BRENVK21\\C\\SAMPLES"), 5);
    // One new level is enough for 0: BRENVK21 is already there and only DLL is made.
    EXPECT_EQ(MakePath("C:\\BRENVK21\\DLL"), 0);
    EXPECT_TRUE(IsDir("C:\\BRENVK21\\DLL"));
}

TEST(MakePath, StopsAtTheFirstLevelThatFails) {
    TestMachine m;
    m.File("C:\\BRENVK21", "a file where a directory should be").Open();
    // The level exists as a file (5), the next cannot be made below it.
    EXPECT_NE(MakePath("C:\\BRENVK21\\C\\SAMPLES"), 0);
    // Neither 0 (something created) nor 5 (all there already) may come back, since a caller could
    // take either for a usable directory.
    EXPECT_NE(MakePath("C:\\BRENVK21\\C\\SAMPLES"), 5);
    EXPECT_FALSE(IsDir("C:\\BRENVK21\\C"));
    // The system's own code for a missing drive comes back unchanged.
    EXPECT_EQ(MakePath("Q:\\X\\Y"), krn::err::InvalidDrive);
}

// Gives group 0 drive C, group 1 drive D and group 2 drive E, so a letter in a result tells which
// group was chosen. TearDown only unticks the groups; names and indexes are set afresh by the next
// SetUp.
class ReadMe : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(DriveNames, 0, sizeof DriveNames);
        const char letters[] = {'C', 'D', 'E'};
        for (int i = 0; i < 3; ++i) DriveNames[i][0] = letters[i];
        for (GroupRecord& g : Groups) g.selected = 0, g.driveIndex = 0;
        for (int g = 0; g < 3; ++g) Groups[g].driveIndex = static_cast<std::uint32_t>(g);
        std::snprintf(SourceDirectory, sizeof SourceDirectory, "A:");
    }
    void TearDown() override {
        for (GroupRecord& g : Groups) g.selected = 0;
    }
};

TEST_F(ReadMe, GoesToDevelopmentToolsThenSampleProgramsThenOnlineInformation) {
    // The order is group 2, then 0, then 1. The second case sets it apart from SharedDriveLetter,
    // which takes the highest ticked group and would answer D instead of C.
    const struct {
        int ticked[3];
        char letter;
    } cases[] = {{{1, 1, 1}, 'E'}, {{1, 1, 0}, 'C'}, {{0, 1, 0}, 'D'}, {{0, 0, 0}, 0}};
    for (const auto& c : cases) {
        for (int g = 0; g < 3; ++g) Groups[g].selected = static_cast<std::uint16_t>(c.ticked[g]);
        EXPECT_EQ(ReadMeDriveLetter(), c.letter);
    }
}

TEST_F(ReadMe, ArrivesWritableAndReplacesAnOldOne) {
    TestMachine m;
    // The source is read-only and an old copy waits at the target, which also means that the kit's
    // root exists on E.
    m.Medium("KIT1", "VYR BRVK 1").Insert('A', "KIT1")
        .File("A:\\READ.ME", "the kit's notes", krn::attr::ReadOnly)
        .File("E:\\BRENVK21\\READ.ME", "old notes")
        .Open();
    Groups[2].selected = 1;
    CopyReadMe();
    EXPECT_EQ(TestMachine::Slurp(m.Host("E:\\BRENVK21\\READ.ME")), "the kit's notes");
    // Starting with bits set keeps the mask check from passing on a value the query never wrote.
    std::uint32_t attributes = 0xFF;
    ASSERT_EQ(krn::QueryPathAttributes("E:\\BRENVK21\\READ.ME", attributes), krn::err::Ok);
    EXPECT_EQ(attributes & (krn::attr::ReadOnly | krn::attr::Hidden | krn::attr::System | krn::attr::Archive), 0u);
}

// CopyReadMe does not create the kit's root itself, so the directory has to exist before it is
// called.
TEST_F(ReadMe, WithoutTheKitRootNothingIsCopied) {
    TestMachine m;
    m.Medium("KIT1", "VYR BRVK 1").Insert('A', "KIT1").File("A:\\READ.ME", "notes").Open();
    Groups[0].selected = 1;
    CopyReadMe();
    EXPECT_FALSE(TestMachine::Exists(m.Host("C:\\BRENVK21\\READ.ME")));
}

}  // namespace
