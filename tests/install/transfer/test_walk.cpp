// The source walk: the ticked groups' directories in catalogue order, subdirectories before
// their parent's files, and the target directory of each on the group's drive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "install/state.h"
#include "install/transfer/walk.h"
#include "tests/support/testmachine.h"

namespace {

using brv::test::TestMachine;

// Holds copies of what the callback was given, because the walk may reuse its path buffers between
// calls. The defaulted comparison lets a test compare a whole list of visits, order included.
struct Visit {
    std::string pattern, target;
    int group;
    bool operator==(const Visit&) const = default;
};
// Kept outside the fixture because Record is a plain function and gets no pointer to the running
// test. SetUp empties it, so visits do not leak from one test into the next.
std::vector<Visit> g_visits;
// The visit at which the recorder gives the group up, as a No in the error dialog would.
std::string g_failAt;

// The visit is stored before the group is marked as failed, so the directory at which a group is
// given up still appears in the list. An empty g_failAt turns the failure off.
void Record(const char* pattern, const char* target, int group) {
    g_visits.push_back({pattern, target, group});
    if (!g_failAt.empty() && g_failAt == pattern) Groups[group].failed = 32;
}

class Walk : public ::testing::Test {
protected:
    // The walk works on global tables, so they are put into a known state before each test: drive
    // indexes 0, 1 and 2 mean C, D and E, no group is ticked and the source is the root of A.
    void SetUp() override {
        std::memset(DriveNames, 0, sizeof DriveNames);
        const char letters[] = {'C', 'D', 'E'};
        for (int i = 0; i < 3; ++i) DriveNames[i][0] = letters[i];
        for (GroupRecord& g : Groups) g.selected = 0, g.failed = 0, g.driveIndex = 0;
        std::snprintf(TargetRoot, sizeof TargetRoot, "%s", KitRoot);
        std::snprintf(SourceDirectory, sizeof SourceDirectory, "A:");
        g_visits.clear();
        g_failAt.clear();
    }
    // The second argument is an index into DriveNames, not a letter: Tick(0, 1) puts group 0 on
    // drive D.
    void Tick(int group, int driveIndex) {
        Groups[group].selected = 1;
        Groups[group].driveIndex = static_cast<std::uint32_t>(driveIndex);
    }
    std::string Target(int group, int entry, const char* dir) {
        char out[WalkPathSize];
        EXPECT_EQ(BuildTargetDirectory(group, entry, dir, out), 0);
        return out;
    }
};

// The source directory is taken off the front and the rest is hung below the kit root. With
// "E:\KIT" as the source, "E:\KIT\REXX\SAMPLES" leaves "\REXX\SAMPLES", so KIT must not show up in
// the target.
TEST_F(Walk, MirroredDirectoriesGoBelowTheKitRootOnTheGroupsDrive) {
    Tick(0, 1);
    EXPECT_EQ(Target(0, 0, "A:\\C\\SAMPLES"), "D:\\BRENVK21\\C\\SAMPLES");
    EXPECT_EQ(Target(0, 0, "A:\\C\\SAMPLES\\XYZ"), "D:\\BRENVK21\\C\\SAMPLES\\XYZ");
    std::snprintf(SourceDirectory, sizeof SourceDirectory, "E:\\KIT");
    EXPECT_EQ(Target(0, 2, "E:\\KIT\\REXX\\SAMPLES"), "D:\\BRENVK21\\REXX\\SAMPLES");
}

TEST_F(Walk, RedirectedEntriesGoToTheDevelopmentToolsDriveWhileThatGroupIsTicked) {
    Tick(0, 1);
    // Group 2 is not ticked yet, so the help directory falls back to group 0's own drive, D. Once
    // group 2 is ticked on E, the same call answers E.
    EXPECT_EQ(Target(0, 7, "A:\\CARHELP"), "D:\\BRENVK21\\VYRHELP");
    Tick(2, 2);
    EXPECT_EQ(Target(0, 7, "A:\\CARHELP"), "E:\\BRENVK21\\VYRHELP");
    Tick(1, 1);
    EXPECT_EQ(Target(1, 8, "A:\\QA"), "E:\\BRENVK21\\VYRBIN");
    EXPECT_EQ(Target(1, 8, "A:\\QA\\DATA\\DEEP"), "E:\\BRENVK21\\VYRBIN");   // every level into one
    EXPECT_EQ(Target(1, 9, "A:\\QADLL"), "E:\\BRENVK21\\DLL");
    EXPECT_EQ(Target(1, 10, "A:\\QAHELP"), "E:\\BRENVK21\\VYRHELP");
    // Entry 11 is not redirected and stays on group 1's drive although group 2 is ticked.
    EXPECT_EQ(Target(1, 11, "A:\\BOOK"), "D:\\BRENVK21\\BOOK");
}

TEST_F(Walk, ATargetThatDoesNotFitIsRefused) {
    Tick(0, 0);
    std::string deep = "A:\\" + std::string(300, 'X');
    char out[WalkPathSize];
    EXPECT_NE(BuildTargetDirectory(0, 0, deep.c_str(), out), 0);
    // A refused path leaves an empty string behind, not a shortened one that would name some other
    // directory.
    EXPECT_STREQ(out, "");
}

TEST_F(Walk, VisitsSubdirectoriesFirstSkipsMissingAndFilelessDirectories) {
    TestMachine m;
    m.Medium("KIT1", "VYR BRVK 1").Insert('A', "KIT1")
        .File("A:\\C\\SAMPLES\\HELLO.C", "x")
        .File("A:\\C\\SAMPLES\\XYZ\\DEEP.C", "x")
        .File("A:\\C\\SAMPLES\\ABC\\A.C", "x")
        .File("A:\\REXX\\SAMPLES\\R.CMD", "x")
        .Dir("A:\\ASM\\SAMPLES")                       // empty: nothing to unpack
        .File("A:\\CARHELP\\SUB\\CAR.HLP", "x")        // only a subdirectory holds files
        .File("A:\\QA\\QA.EXE", "x")                   // Online Information: not ticked
        .File("A:\\VYRBIN\\TOOL.EXE", "x")
        .Open();
    Tick(0, 1);
    Tick(2, 2);
    WalkGroups(Record);
    // ABC comes before XYZ although it was added later, and both come before the files of SAMPLES
    // itself. CARHELP holds no file directly and gets no visit, yet its SUB does, and that goes
    // straight into VYRHELP without a SUB level.
    const std::vector<Visit> expected = {
        {"A:\\C\\SAMPLES\\ABC\\*", "D:\\BRENVK21\\C\\SAMPLES\\ABC", 0},
        {"A:\\C\\SAMPLES\\XYZ\\*", "D:\\BRENVK21\\C\\SAMPLES\\XYZ", 0},
        {"A:\\C\\SAMPLES\\*", "D:\\BRENVK21\\C\\SAMPLES", 0},
        {"A:\\REXX\\SAMPLES\\*", "D:\\BRENVK21\\REXX\\SAMPLES", 0},
        {"A:\\CARHELP\\SUB\\*", "E:\\BRENVK21\\VYRHELP", 0},
        {"A:\\VYRBIN\\*", "E:\\BRENVK21\\VYRBIN", 2},
    };
    EXPECT_EQ(g_visits, expected);
}

// XYZ is visited before its parent, so giving up there must suppress both the files waiting in
// SAMPLES and the later REXX entry of the same group.
TEST_F(Walk, AGroupGivenUpIsLeftForTheRestOfTheWalk) {
    TestMachine m;
    m.Medium("KIT1", "VYR BRVK 1").Insert('A', "KIT1")
        .File("A:\\C\\SAMPLES\\HELLO.C", "x")
        .File("A:\\C\\SAMPLES\\XYZ\\DEEP.C", "x")
        .File("A:\\REXX\\SAMPLES\\R.CMD", "x")
        .File("A:\\VYRBIN\\TOOL.EXE", "x")
        .Open();
    Tick(0, 0);
    Tick(2, 0);
    g_failAt = "A:\\C\\SAMPLES\\XYZ\\*";
    WalkGroups(Record);
    ASSERT_EQ(g_visits.size(), 2u);
    EXPECT_EQ(g_visits[0].pattern, "A:\\C\\SAMPLES\\XYZ\\*");
    EXPECT_EQ(g_visits[1].pattern, "A:\\VYRBIN\\*");   // the other group goes on
    EXPECT_EQ(Groups[0].failed, 32);
}

}  // namespace
