// The module placement's rules and plan: module names, the source, target and backup paths
// of a row, and which steps an install's groups give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "install/desktop/placement.h"
#include "install/desktop/setupstring.h"
#include "tests/install/desktop/groups.h"

namespace {

using desktop_test::Record;
using desktop_test::SetGroups;

// The directory is cut off first and the rest compared with VIEW.EXE as a whole and by case, so
// view.exe and XVIEW.EXE keep their own names. A path ending in a backslash gives an empty name
// and still answers 0.
TEST(ModuleNameRule, ThePartBehindTheLastBackslashAndTheViewersModule) {
    struct Case {
        const char* executable;
        const char* name;
    };
    for (Case c : {Case{"VYRBIN\\RAPIDEX.EXE", "RAPIDEX.EXE"}, Case{"QZCAR.DLL", "QZCAR.DLL"},
                   Case{"\\VYR\\VIEW.EXE", "HVX.DLL"}, Case{"VIEW.EXE", "HVX.DLL"}, Case{"\\VYR\\view.exe", "view.exe"},
                   Case{"\\VYR\\XVIEW.EXE", "XVIEW.EXE"}, Case{"DIR\\", ""}, Case{"", ""}}) {
        char name[PathBufferSize];
        EXPECT_EQ(ModuleName(c.executable, name, sizeof name), 0) << c.executable;
        EXPECT_STREQ(name, c.name) << c.executable;
    }
    // QZCAR.DLL needs ten bytes with its zero byte. A name that does not fit is not cut short: the
    // answer is 1 and the buffer holds an empty text.
    char small[4];
    EXPECT_EQ(ModuleName("QZCAR.DLL", small, sizeof small), 1);
    EXPECT_STREQ(small, "");
}

// The groups are set up for Record's sake only in part: ModulePaths takes the drive as an
// argument, and each case passes its own, such as C: for the tool although group 2 is on D:.
TEST(ModulePathRule, RowsOfTheCatalogue) {
    SetGroups({'D', 1, 1}, {'E', 1, 1}, {'D', 1, 1});
    struct Case {
        const char* what;
        const DesktopObjectRecord& row;
        char drive;
        const char* source;
        const char* target;
    };
    // A viewer row's source is its directory, a backslash and HVX.DLL; the other rows put
    // directory and executable together as they stand. The target is the DLL directory plus the
    // name ModuleName gives, so directories inside the executable field do not reach it.
    const Case cases[] = {
        {"a book: the viewer's module from the book directory", Record(1, "<BK_KRNREF>"), 'E',
         "E:\\BRENVK21\\BOOK\\HVX.DLL", "E:\\BRENVK21\\DLL\\HVX.DLL"},
        {"the sample book", Record(0, "<BK_SAMPBOOK>"), 'D', "D:\\BRENVK21\\C\\SAMPLES\\BOOK\\HVX.DLL",
         "D:\\BRENVK21\\DLL\\HVX.DLL"},
        {"the class sample: its module from the sample's directory", Record(0, "<BK_QZCAR>"), 'D',
         "D:\\BRENVK21\\SC\\QZCAR\\QZCAR.DLL", "D:\\BRENVK21\\DLL\\QZCAR.DLL"},
        {"a program: directory and executable run together, naming no file", Record(0, "<BK_HELLO>"), 'D',
         "D:\\BRENVK21\\C\\SAMPLES\\HELLOC\\SAMPLES\\HELLO\\HELLO.EXE", "D:\\BRENVK21\\DLL\\HELLO.EXE"},
        {"a tool", Record(2, "<BK_RAPIDEX>"), 'C', "C:\\BRENVK21\\VYRBINVYRBIN\\RAPIDEX.EXE",
         "C:\\BRENVK21\\DLL\\RAPIDEX.EXE"},
    };
    for (const Case& c : cases) {
        char source[PathBufferSize], target[PathBufferSize], backup[PathBufferSize];
        ASSERT_EQ(ModulePaths(c.row, c.drive, source, target, backup), 0) << c.what;
        EXPECT_STREQ(source, c.source) << c.what;
        EXPECT_STREQ(target, c.target) << c.what;
        // The backup name depends on the drive alone, so the rows of one drive share a single
        // FILE.BAK and it can serve only one replacement at a time.
        EXPECT_EQ(std::string(backup), std::string(1, c.drive) + ":\\BRENVK21\\DLL\\FILE.BAK") << c.what;
    }
}

TEST(ModulePathRule, PathsThatDoNotFitAreRefused) {
    // The source would be 12 characters of drive and root, 250 of directory and 5 of file name,
    // 267 in all. The record keeps only a pointer to this text, so the string has to outlive its
    // use in the record.
    std::string longDir(250, 'D');
    DesktopObjectRecord r{"QZProgram", "GX", nullptr, longDir.c_str(), "A.EXE", "", "A", nullptr, nullptr, 1, "<A>"};
    char source[PathBufferSize], target[PathBufferSize], backup[PathBufferSize];
    EXPECT_EQ(ModulePaths(r, 'D', source, target, backup), 1);
    // Target and backup are short enough by themselves, but one path that does not fit empties all
    // three, so no partial set of paths is left.
    EXPECT_STREQ(source, "");
    EXPECT_STREQ(target, "");
    EXPECT_STREQ(backup, "");
    // With a short directory the same record passes, which shows that the length alone caused the
    // refusal above.
    r.startupDir = "X";
    EXPECT_EQ(ModulePaths(r, 0, source, target, backup), 1);   // no drive
    EXPECT_EQ(ModulePaths(r, 'D', source, target, backup), 0);
    EXPECT_STREQ(source, "D:\\BRENVK21\\XA.EXE");
}

// Turns each step into one line so that a test can compare order and paths as text. The backup
// path is left out and has to be checked on the steps themselves.
std::vector<std::string> Describe(const std::vector<PlacementStep>& plan) {
    std::vector<std::string> out;
    for (const PlacementStep& s : plan) {
        switch (s.kind) {
        case PlacementStep::MoveCatalogue: out.push_back("move " + s.source + " > " + s.target); break;
        case PlacementStep::MakeDirectory: out.push_back("md " + s.target); break;
        case PlacementStep::PlaceModule: out.push_back("place " + s.source + " > " + s.target); break;
        }
    }
    return out;
}

// Counts the lines that begin with the prefix; each comparison adds 0 or 1. A prefix such as
// "place C:" selects by kind of step and source drive.
std::size_t Count(const std::vector<std::string>& d, const std::string& prefix) {
    std::size_t n = 0;
    for (const std::string& s : d) n += s.starts_with(prefix);
    return n;
}

TEST(PlacementPlan, EveryGroupMovesTheCatalogueTickedGroupsPlaceTheirModules) {
    SetGroups({'C', 1, 1}, {'D', 1, 1}, {'E', 1, 1});
    std::vector<PlacementStep> plan = PlanModulePlacement();
    std::vector<std::string> d = Describe(plan);
    // Three moves, three directories, then the modules of groups 0, 1 and 2. Each group's steps
    // stand together, so group 0 fills 0 to 31, group 1 fills 32 to 40, and group 2 starts at 41.
    ASSERT_EQ(d.size(), 3u + 3u + 30u + 7u + 4u);
    EXPECT_EQ(d[0], "move C:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC > C:\\BRENVK21\\BOOKCAT.ASC");
    EXPECT_EQ(d[1], "md C:\\BRENVK21\\DLL");
    EXPECT_EQ(Count(d, "place C:"), 30u);   // 29 programs and the class sample
    EXPECT_EQ(d[32], "move D:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC > D:\\BRENVK21\\BOOKCAT.ASC");
    EXPECT_EQ(d[33], "md D:\\BRENVK21\\DLL");
    // Each of the seven book rows copies the same viewer module again.
    EXPECT_EQ(Count(d, "place D:\\BRENVK21\\BOOK\\HVX.DLL > D:\\BRENVK21\\DLL\\HVX.DLL"), 7u);
    EXPECT_EQ(d[41], "move E:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC > E:\\BRENVK21\\BOOKCAT.ASC");
    EXPECT_EQ(Count(d, "place E:"), 4u);   // the tools; the class list places nothing
    for (const PlacementStep& s : plan)
        if (s.kind == PlacementStep::PlaceModule) {
            EXPECT_TRUE(s.backup.ends_with(":\\BRENVK21\\DLL\\FILE.BAK"));
        }
}

TEST(PlacementPlan, GroupsNotSelectedNowOnlyMoveTheCatalogue) {
    // Group 0 installed earlier in the run (ticked, no longer selected), group 1 not ticked at
    // all, group 2 selected on D:.
    SetGroups({'C', 0, 1}, {'E', 0, 0}, {'D', 1, 1});
    std::vector<std::string> d = Describe(PlanModulePlacement());
    // Three moves, one for each group whatever its flags, then one directory and four modules for
    // group 2. Being ticked is not enough for group 0: without `selected` it gets no directory
    // either.
    ASSERT_EQ(d.size(), 3u + 1u + 4u);
    EXPECT_EQ(d[0], "move C:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC > C:\\BRENVK21\\BOOKCAT.ASC");
    EXPECT_EQ(d[1], "move E:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC > E:\\BRENVK21\\BOOKCAT.ASC");
    EXPECT_EQ(d[2], "move D:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC > D:\\BRENVK21\\BOOKCAT.ASC");
    EXPECT_EQ(d[3], "md D:\\BRENVK21\\DLL");
    EXPECT_EQ(Count(d, "place D:"), 4u);
}

// Together with the test before, this separates the two flags: `selected` gives the directory, and
// the modules need `ticked` as well.
TEST(PlacementPlan, ASelectedGroupWhoseFlagIsClearMakesItsDirectoryOnly) {
    SetGroups({'C', 1, 0}, {'D', 0, 0}, {'E', 0, 0});
    std::vector<std::string> d = Describe(PlanModulePlacement());
    ASSERT_EQ(d.size(), 3u + 1u);
    // The directory follows its own group's move, ahead of the moves of groups 1 and 2.
    EXPECT_EQ(d[1], "md C:\\BRENVK21\\DLL");
}

}  // namespace
