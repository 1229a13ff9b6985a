/*
 * Exercises the kernel's volume calls against a machine described in the test and started with
 * Open. The first test takes a diskette drive from empty to loaded and back to empty, so its calls
 * depend on their order. The second sets up a fixed drive with a size limit and reads back the
 * label, boot drive, decimal sign and space. Each test builds its own machine.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
namespace err = krn::err;

namespace {

TEST(Volumes, DisketteLabelsReadinessAndAllocation) {
    TestMachine m;
    // The medium is known to the machine but is in no drive yet, so the queries that follow must
    // answer NotReady.
    m.Medium("DEBUG1", "VYR DEBUG 1").File("DEBUG1:\\KELMORA.DOC", std::string(2048, 'k')).Open();

    krn::FsVolumeLabel label;
    EXPECT_EQ(krn::VolumeStats(1, krn::kFsVolumeLabel, &label, sizeof label), err::NotReady);
    krn::HFile h;
    std::uint32_t act;
    EXPECT_EQ(krn::Open("A:", h, act, 0, krn::open::OpenIfExists, krn::mode::Volume | krn::mode::DenyNone), err::NotReady);

    // Medium names and drive letters are matched without regard to case, and the name is reported
    // in upper case.
    ASSERT_EQ(krn::InsertMedium('A', "debug1"), err::Ok);
    EXPECT_EQ(krn::InsertedMedium('a'), "DEBUG1");
    ASSERT_EQ(krn::Open("A:", h, act, 0, krn::open::OpenIfExists, krn::mode::Volume | krn::mode::DenyNone), err::Ok);
    krn::Close(h);
    ASSERT_EQ(krn::VolumeStats(1, krn::kFsVolumeLabel, &label, sizeof label), err::Ok);
    EXPECT_STREQ(label.label, "VYR DEBUG 1");
    EXPECT_EQ(label.labelLength, 11);

    krn::FsAllocation a;
    ASSERT_EQ(krn::VolumeStats(1, krn::kFsAllocation, &a, sizeof a), err::Ok);
    EXPECT_EQ(a.bytesPerSector, 512);
    EXPECT_EQ(a.sectorsPerUnit, 1u);
    // 1457664 / 512 gives 2847 units. The 2048-byte file takes 4 of them, which leaves 2843
    // available.
    EXPECT_EQ(a.allocationUnits, 1457664u / 512);
    EXPECT_EQ(a.unitsAvailable, (1457664u - 2048u) / 512);

    EXPECT_EQ(krn::VolumeStats(1, krn::kFsAllocation, &a, 17), err::BufferOverflow);
    EXPECT_EQ(krn::VolumeStats(2, krn::kFsAllocation, &a, sizeof a), err::InvalidDrive);
    // Drive numbers count from A as 1, so 3 is C: and only the level is wrong here.
    EXPECT_EQ(krn::VolumeStats(3, 7, &a, sizeof a), err::InvalidLevel);
    EXPECT_EQ(krn::InsertMedium('A', "NOSUCH"), err::FileNotFound);
    EXPECT_EQ(krn::InsertMedium('C', "DEBUG1"), err::InvalidDrive);
    ASSERT_EQ(krn::InsertMedium('A', ""), err::Ok);
    EXPECT_EQ(krn::VolumeStats(1, krn::kFsAllocation, &a, sizeof a), err::NotReady);
}

TEST(Volumes, FixedDriveLabelBootDriveAndCountry) {
    TestMachine m;
    m.Drive('D', "DATA_D", 1 << 20).Boot('D').Decimal(',').Open();
    std::string label;
    std::uint32_t serial;
    ASSERT_EQ(krn::QueryVolumeLabel('d', label, serial), err::Ok);
    EXPECT_EQ(label, "DATA_D");
    std::uint32_t info[16];
    ASSERT_EQ(krn::MachineStats(krn::kSysBootDrive, krn::kSysBootDrive, info, sizeof info), err::Ok);
    EXPECT_EQ(info[0], 4u);
    // Two bytes cannot hold even one 32-bit value.
    EXPECT_EQ(krn::MachineStats(krn::kSysBootDrive, krn::kSysBootDrive, info, 2), err::BufferOverflow);
    EXPECT_EQ(krn::DecimalSeparator(), ',');
    krn::FsAllocation a;
    ASSERT_EQ(krn::QueryAllocation('D', a), err::Ok);
    // The product is formed in 64 bits, so it cannot wrap and match by accident.
    EXPECT_EQ(std::uint64_t{a.allocationUnits} * a.sectorsPerUnit * a.bytesPerSector, 1u << 20);
    // An uncapped drive reports the host's space in units that fit 32 bits.
    ASSERT_EQ(krn::QueryAllocation('C', a), err::Ok);
    EXPECT_GT(a.unitsAvailable, 0u);
}

}  // namespace
