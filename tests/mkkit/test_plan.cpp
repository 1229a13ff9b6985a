// The diskette plan: files in order, whole units, directories, diskette 1's fixed files.
#include <gtest/gtest.h>

#include "tools/mkkit/plan.h"

namespace {

using mkkit::PlanFile;
using mkkit::PlannedDiskette;

std::vector<std::vector<std::size_t>> Layout(const std::vector<PlannedDiskette>& d) {
    std::vector<std::vector<std::size_t>> out;
    for (const auto& x : d) out.push_back(x.files);
    return out;
}

TEST(Plan, FillsInOrderAndStartsANewDisketteWhenAFileDoesNotFit) {
    // Capacity 10 units of 100 bytes; files in the root cost their units only.
    std::vector<PlanFile> files = {{"A", 300}, {"B", 401}, {"C", 200}, {"D", 100}, {"E", 1}};
    std::vector<PlannedDiskette> out;
    std::string error;
    ASSERT_TRUE(mkkit::PlanDiskettes({}, files, 1000, 100, out, error)) << error;
    // A 3 + B 5 = 8 units, C 2 -> 10 (exactly full), D starts diskette 2.
    EXPECT_EQ(Layout(out), (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(out[0].used, 1000u);
    EXPECT_EQ(out[1].used, 200u);
}

TEST(Plan, DirectoriesTakeAUnitOnEveryDisketteTheyAppearOn) {
    std::vector<PlanFile> files = {{"C\\SAMPLES\\A.C", 100}, {"C\\SAMPLES\\B.C", 100}, {"C\\SAMPLES\\C.C", 100}};
    std::vector<PlannedDiskette> out;
    std::string error;
    // "C" and "C\SAMPLES" cost one unit each: 2 + 1 + 1 = 4 units fit, the third file needs a
    // new diskette, where both directories are paid again: 2 + 1.
    ASSERT_TRUE(mkkit::PlanDiskettes({}, files, 400, 100, out, error)) << error;
    EXPECT_EQ(Layout(out), (std::vector<std::vector<std::size_t>>{{0, 1}, {2}}));
    EXPECT_EQ(out[0].used, 400u);
    EXPECT_EQ(out[1].used, 300u);
}

TEST(Plan, DirectoryNamesAreComparedWithoutCase) {
    std::vector<PlanFile> files = {{"Dll\\A.DLL", 100}, {"DLL\\B.DLL", 100}};
    std::vector<PlannedDiskette> out;
    std::string error;
    ASSERT_TRUE(mkkit::PlanDiskettes({}, files, 1000, 100, out, error));
    EXPECT_EQ(out[0].used, 300u);
}

TEST(Plan, FixedFilesComeFirstOnDisketteOne) {
    std::vector<PlanFile> fixed = {{"READ.ME", 150}, {"INSTALL.EXE", 500}};
    std::vector<PlanFile> files = {{"X", 300}, {"Y", 100}};
    std::vector<PlannedDiskette> out;
    std::string error;
    ASSERT_TRUE(mkkit::PlanDiskettes(fixed, files, 1000, 100, out, error)) << error;
    // READ.ME 2 units + INSTALL 5 + X 3 = 10; Y goes to diskette 2. Fixed files are 0 and 1.
    EXPECT_EQ(Layout(out), (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3}}));
}

TEST(Plan, RefusesWhatCannotFitAnyDiskette) {
    std::vector<PlannedDiskette> out;
    std::string error;
    std::vector<PlanFile> big = {{"SMALL", 10}, {"BIG\\HUGE.INF", 1000}};
    EXPECT_FALSE(mkkit::PlanDiskettes({}, big, 1000, 100, out, error));   // 10 units + the directory
    EXPECT_NE(error.find("HUGE.INF"), std::string::npos);
    EXPECT_TRUE(out.empty());
    std::vector<PlanFile> fixed = {{"INSTALL.EXE", 1001}};
    EXPECT_FALSE(mkkit::PlanDiskettes(fixed, {}, 1000, 100, out, error));
}

TEST(Plan, EmptyFilesTakeNoUnits) {
    std::vector<PlanFile> files = {{"EMPTY", 0}, {"ONE", 1}};
    std::vector<PlannedDiskette> out;
    std::string error;
    ASSERT_TRUE(mkkit::PlanDiskettes({}, files, 100, 100, out, error));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].used, 100u);
    EXPECT_EQ(mkkit::RoundToUnits(0, 512), 0u);
    EXPECT_EQ(mkkit::RoundToUnits(513, 512), 1024u);
}

}  // namespace
