// The install command's looks at the source medium: the diskette's volume label and the
// DISK.NUM count, on a test machine.
#include <gtest/gtest.h>

#include <cstdio>

#include "install/installcmd.h"
#include "install/state.h"
#include "platform/kernel/volumes.h"
#include "tests/support/testmachine.h"

namespace {

using brv::test::TestMachine;

TEST(VolumeLabel, MatchesRegardlessOfCaseAndAnEmptyDriveNever) {
    TestMachine m;
    m.Medium("BRVK2", "VYR BRVK 2").Medium("OTHER", "vyr brvk 1").Open();
    EXPECT_NE(CheckVolumeLabel("VYR BRVK 1", 'A'), 0);   // nothing in the drive
    EXPECT_TRUE(krn::ErrorPopups());                      // switched back on
    m.Insert('A', "BRVK2");
    EXPECT_EQ(CheckVolumeLabel("VYR BRVK 2", 'A'), 0);
    EXPECT_EQ(CheckVolumeLabel("VYR BRVK 2", 'a'), 0);
    EXPECT_NE(CheckVolumeLabel("VYR BRVK 1", 'A'), 0);
    EXPECT_NE(CheckVolumeLabel("VYR BRVK", 'A'), 0);
    m.Insert('A', "OTHER");
    EXPECT_EQ(CheckVolumeLabel("VYR BRVK 1", 'A'), 0);
}

TEST(DiskCountFile, ReadsTheFieldOfTheMediumAndOneWithoutIt) {
    TestMachine m;
    m.Medium("BRVK1", "VYR BRVK 1").Insert('A', "BRVK1").File("A:\\DISK.NUM", "4 3 ").Open();
    std::snprintf(SourceDirectory, sizeof SourceDirectory, "A:");
    HardDiskSource = 0;
    SourceMediaType = 0;
    EXPECT_EQ(ReadDiskCount(), 3);
    SourceMediaType = 1;
    EXPECT_EQ(ReadDiskCount(), 4);
    SourceMediaType = 5;
    EXPECT_EQ(ReadDiskCount(), 1);
    SourceMediaType = 0;
    HardDiskSource = 1;
    EXPECT_EQ(ReadDiskCount(), 1);
    HardDiskSource = 0;
    // Only the first 16 bytes count: a second field behind them is not seen.
    m.File("A:\\DISK.NUM", "                7 2");
    EXPECT_EQ(ReadDiskCount(), 1);
    m.File("A:\\DISK.NUM", "0 0");
    EXPECT_EQ(ReadDiskCount(), 1);
    std::snprintf(SourceDirectory, sizeof SourceDirectory, "A:\\NONE");
    EXPECT_EQ(ReadDiskCount(), 1);
}

}  // namespace
