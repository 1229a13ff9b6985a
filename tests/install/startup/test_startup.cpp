// The installer's start-up: the option, the source directory, the drive enumeration and the
// source medium's class, the copies on the boot drive and their removal by the exit routine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "install/startup.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/volumes.h"
#include "tests/support/testmachine.h"

namespace {

using brv::test::TestMachine;

// The drive tables and the source classification back to their initial values.
void ResetDrives() {
    // These tables are globals that outlive a test, so a drive found on one machine would still be
    // listed on the next. BootDrive and SourceDirectory are emptied too, so a test has to fill
    // them after this call, not before.
    std::memset(DriveTable, 0, sizeof DriveTable);
    std::memset(DriveNames, 0, sizeof DriveNames);
    for (GroupRecord& g : Groups) g.driveIndex = 0;
    HardDiskSource = 0;
    SourceMediaType = 0;
    std::memset(SourceDirectory, 0, sizeof SourceDirectory);
    std::memset(BootDrive, 0, sizeof BootDrive);
}

// The drive letters offered to the user, in order, as one string such as "CDEG". The used entries
// stand at the front of DriveNames, so the first empty name ends the list.
std::string Names() {
    std::string names;
    for (int i = 0; i < DriveCount && DriveNames[i][0]; ++i) names += DriveNames[i][0];
    return names;
}

// ---------------------------------------------------------------------------------------------
// The option

TEST(Options, OnlyTheSecondCharacterAfterADashOrSlashCounts) {
    // Anything after the T is ignored, so "/tall" counts, while "--T" does not because its second
    // character is another dash.
    struct Case {
        const char* argument;
        int isOption;
    } cases[] = {
        {"-T", 1}, {"-t", 1}, {"/T", 1}, {"/t", 1}, {"-Tx", 1}, {"/tall", 1},
        {"T", 0},  {"t", 0},  {"-X", 0}, {"-", 0},  {"/", 0},   {"", 0},   {"--T", 0}, {"x-T", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTransferOption(c.argument), c.isOption) << c.argument;
    // A null argument is answered with 0, like any text that is not the option.
    EXPECT_EQ(IsTransferOption(nullptr), 0);
}

TEST(Options, ScanClearsTransferFilesAndIgnoresTheProgramName) {
    const struct {
        std::vector<std::string> args;
        std::uint32_t transfer;
    } cases[] = {
        {{"A:\\INSTALL.EXE"}, 1},
        {{"A:\\INSTALL.EXE", "T", "-X", "/"}, 1},
        {{"A:\\INSTALL.EXE", "foo", "/t"}, 0},
        {{"-T"}, 1},   // argument 0 is the program, not an option
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        // argv wants writable characters and the table is const, so the arguments are copied. The
        // loop below has to go by reference: argv keeps pointers into these strings, which must
        // stay unchanged until the scan is over.
        std::vector<std::string> copy = c.args;
        for (std::string& a : copy) argv.push_back(a.data());
        // Set to 1 before each scan, because the scan's effect is to clear it; a 0 left by the row
        // before would hide a missed option.
        TransferFiles = 1;
        ScanOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(TransferFiles, c.transfer) << c.args.back();
    }
    // The flag is global: the last scan must not leave its result to later tests.
    TransferFiles = 1;
}

// ---------------------------------------------------------------------------------------------
// The labels

TEST(Labels, NameTwoBlanksSizeAndTheErrorTextsCutBackToTheName) {
    TestMachine m;
    // The machine's decimal sign is a comma, and the expected sizes show that the labels follow
    // it: 8,1MB rather than 8.1MB.
    m.Decimal(',').Open();
    const char* const names[GroupCount] = {"Sample Programs", "Online Information", "Development Tools"};
    const char* const sizes[GroupCount] = {"(8,1MB)", "(7,4MB)", "(9,9MB)"};
    for (int g = 0; g < GroupCount; ++g) {
        MakeGroupLabel(g);
        EXPECT_EQ(std::string(Groups[g].label), std::string(names[g]) + "  " + sizes[g]);
        // The error reports drop everything from the two blanks before the "(".
        std::string label = Groups[g].label;
        // In "Sample Programs  (8,1MB)" the bracket is at index 17, and 17 - 2 = 15 is the length
        // of the name. This holds as long as exactly two blanks precede the size and no group name
        // contains a bracket of its own.
        EXPECT_EQ(label.substr(0, label.find('(') - 2), names[g]);
    }
}

// ---------------------------------------------------------------------------------------------
// The source directory

TEST(SourceDirectory, DriveAndDirectoryOfTheProgramFile) {
    TestMachine m;
    m.Open();
    // The drive letter is turned to upper case while the directory keeps its spelling. A root
    // gives "A:" without a backslash, so a path is made by adding a backslash and the name in both
    // cases.
    const struct {
        const char* program;
        const char* source;
    } cases[] = {
        {"A:\\INSTALL.EXE", "A:"},
        {"D:\\KIT\\INSTALL.EXE", "D:\\KIT"},
        {"d:\\kit\\install.exe", "D:\\kit"},
        {"E:\\ONE\\TWO\\INSTALL.EXE", "E:\\ONE\\TWO"},
        {"a:INSTALL.EXE", "A:"},   // no backslash: the drive's current directory, the root here
    };
    for (const auto& c : cases) {
        // Emptied before each row, so a result left by the row before cannot pass for this one's.
        ResetDrives();
        ASSERT_EQ(SetSourceDirectory(c.program), 0) << c.program;
        EXPECT_STREQ(SourceDirectory, c.source) << c.program;
    }
}

TEST(SourceDirectory, TooLongForTheBufferIsRefused) {
    TestMachine m;
    m.Open();
    // The directory alone is 3 + 250 + 4 = 257 characters, and the whole program path 269.
    std::string program = "D:\\" + std::string(250, 'K') + "\\SUB\\INSTALL.EXE";
    std::strcpy(SourceDirectory, "old");
    EXPECT_NE(SetSourceDirectory(program.c_str()), 0);
    // The old value is untouched: a refused path is not stored in part.
    EXPECT_STREQ(SourceDirectory, "old");
}

TEST(SourceDirectory, StartedFromTheHostTheProgramsVyrPathIsUsed) {
    TestMachine m;
    // The program file is put on both drives, so that its host path can be traced back to a drive,
    // one fixed and one with a diskette.
    m.Medium("BRVK1", "VYR BRVK 1").Insert('A', "BRVK1").File("D:\\KIT\\INSTALL.EXE", "x").File("A:\\INSTALL.EXE", "x");
    m.Open();
    char vyr[260];
    ASSERT_EQ(ProgramVyrPath(m.Host("D:\\KIT\\INSTALL.EXE").c_str(), vyr, sizeof vyr), 0);
    EXPECT_STREQ(vyr, "D:\\KIT\\INSTALL.EXE");

    ResetDrives();
    ASSERT_EQ(SetSourceDirectory(m.Host("D:\\KIT\\INSTALL.EXE").c_str()), 0);
    EXPECT_STREQ(SourceDirectory, "D:\\KIT");
    ResetDrives();
    ASSERT_EQ(SetSourceDirectory(m.Host("A:\\INSTALL.EXE").c_str()), 0);
    EXPECT_STREQ(SourceDirectory, "A:");
    // A program outside every drive is taken as the kit's first diskette.
    ResetDrives();
    ASSERT_EQ(SetSourceDirectory("/nowhere/install"), 0);
    EXPECT_STREQ(SourceDirectory, "A:");
    // The answer must fit the caller's buffer.
    char small[8];
    // The path takes 18 characters and its end mark, the buffer holds 8: the call reports failure
    // instead of cutting the path short.
    EXPECT_NE(ProgramVyrPath(m.Host("D:\\KIT\\INSTALL.EXE").c_str(), small, sizeof small), 0);
}

// ---------------------------------------------------------------------------------------------
// Drives

TEST(EnumerateDrives, UsableDrivesInLetterOrderGroupsOnTheBootDrive) {
    TestMachine m;
    // The machine has C:, D: and E: from the start; this makes D: the boot drive with a size of
    // its own and adds F: and G:.
    m.Boot('D').Drive('D', "DATA_D", 5000000).Removable('F').Drive('G', "DATA_G", 2000000);
    m.Open();
    ResetDrives();
    ASSERT_EQ(SetBootDrive(), 0);
    EXPECT_STREQ(BootDrive, "D:");
    std::strcpy(SourceDirectory, "D:");
    ASSERT_EQ(EnumerateDrives(), 0);
    // F: is an empty diskette drive: not ready, so not usable. A: is never looked at.
    EXPECT_EQ(Names(), "CDEG");
    // driveIndex is a position in DriveNames, not a drive number: in "CDEG" the boot drive D: is
    // the second entry, so 1.
    for (const GroupRecord& g : Groups) EXPECT_EQ(g.driveIndex, 1u);
    // DriveTable, unlike DriveNames, is indexed by drive number from A: at 0, and a drive that is
    // not usable keeps letter 0. So F: is entry 5 and D: entry 3.
    EXPECT_EQ(DriveTable[0].letter, 0);
    EXPECT_EQ(DriveTable[1].letter, 0);
    EXPECT_EQ(DriveTable[5].letter, 0);
    EXPECT_EQ(DriveTable[3].letter, 'D');
    EXPECT_EQ(DriveTable[6].letter, 'G');
    // The free space is checked as a range, within 10000 bytes below the drive's size, as it need
    // not equal the size exactly.
    EXPECT_LE(DriveTable[3].freeBytes, 5000000u);
    EXPECT_GT(DriveTable[3].freeBytes, 4990000u);
    EXPECT_LE(DriveTable[6].freeBytes, 2000000u);
    EXPECT_GT(DriveTable[6].freeBytes, 1990000u);
}

TEST(EnumerateDrives, BootDriveNotUsableLeavesEveryGroupOnTheFirstDrive) {
    TestMachine m;
    // Booting from a diskette gives a boot drive that is ready but never listed, since A: is left
    // out of the enumeration.
    m.Boot('A').Medium("BOOT", "BOOT").Insert('A', "BOOT");
    m.Open();
    ResetDrives();
    ASSERT_EQ(SetBootDrive(), 0);
    std::strcpy(SourceDirectory, "A:");
    ASSERT_EQ(EnumerateDrives(), 0);
    EXPECT_EQ(Names(), "CDE");
    // With the boot drive not among the names the index stays 0, which here means C:.
    for (const GroupRecord& g : Groups) EXPECT_EQ(g.driveIndex, 0u);
}

TEST(EnumerateDrives, OnlyTheBootDrive) {
    TestMachine m;
    m.NoDrive('D').NoDrive('E');
    m.Open();
    ResetDrives();
    ASSERT_EQ(SetBootDrive(), 0);
    std::strcpy(SourceDirectory, "A:");
    ASSERT_EQ(EnumerateDrives(), 0);
    EXPECT_EQ(Names(), "C");
    // Same index as in the test before, but here because the boot drive itself is the first entry;
    // its place in DriveTable is still 2.
    for (const GroupRecord& g : Groups) EXPECT_EQ(g.driveIndex, 0u);
    EXPECT_EQ(DriveTable[2].letter, 'C');
}

TEST(EnumerateDrives, NoUsableDriveLeavesTheNamesEmpty) {
    TestMachine m;
    m.NoDrive('C').NoDrive('D').NoDrive('E').Boot('A').Medium("BOOT", "BOOT").Insert('A', "BOOT");
    m.Open();
    ResetDrives();
    ASSERT_EQ(SetBootDrive(), 0);
    std::strcpy(SourceDirectory, "A:");
    // Finding no usable drive is not an error of the enumeration: it returns 0, and a caller
    // learns of it from the empty first name.
    ASSERT_EQ(EnumerateDrives(), 0);
    EXPECT_EQ(Names(), "");
    for (const GroupRecord& g : Groups) {
        EXPECT_EQ(g.driveIndex, 0u);
        EXPECT_STREQ(DriveNames[g.driveIndex], "");
    }
    for (const DriveEntry& e : DriveTable) EXPECT_EQ(e.letter, 0);
}

TEST(EnumerateDrives, HardErrorPopupsAreOnAgainAfterwards) {
    TestMachine m;
    m.Open();
    ResetDrives();
    std::strcpy(SourceDirectory, "A:");   // empty drive: not measurable
    // Switched on beforehand, so the check below shows that the enumeration puts them back on
    // after looking at drives that may not be ready.
    krn::SetErrorPopups(true);
    EXPECT_EQ(EnumerateDrives(), 0);
    EXPECT_TRUE(krn::ErrorPopups());
    // A source that cannot be measured leaves the classification at the values ResetDrives gave
    // it, and the enumeration still succeeds.
    EXPECT_EQ(HardDiskSource, 0u);
    EXPECT_EQ(SourceMediaType, 0);
}

TEST(DriveIsReady, OnlyNotReadyCountsAsNotReady) {
    TestMachine m;
    m.Removable('B').Medium("DISK", "DISK").Insert('B', "DISK");
    m.Open();
    EXPECT_EQ(DriveIsReady('A'), 0);   // empty
    EXPECT_EQ(DriveIsReady('B'), 1);
    EXPECT_EQ(DriveIsReady('C'), 1);
    EXPECT_EQ(DriveIsReady('Q'), 1);   // no such drive: not "not ready"; the map leaves it out
}

TEST(FreeBytes, LargeDrivesAreCappedRatherThanWrapped) {
    // The result is the product of the three arguments, held to 32 bits: 2847 * 1 * 512 = 1457664.
    EXPECT_EQ(FreeBytesOf(2847, 1, 512), 1457664u);
    EXPECT_EQ(FreeBytesOf(0, 8, 512), 0u);
    // The largest product below the cap: 8388607 * 512 = 4294966784. One unit more is 4294967296,
    // which would wrap to 0 in 32 bits and make a large drive look full.
    EXPECT_EQ(FreeBytesOf(0x7FFFFF, 1, 512), 4294966784u);
    EXPECT_EQ(FreeBytesOf(0x800000, 1, 512), 0xFFFFFFFFu);    // exactly 4 GiB
    EXPECT_EQ(FreeBytesOf(0xFFFFFFFF, 64, 512), 0xFFFFFFFFu);
}

TEST(SourceMedium, ClassesAtTheirBoundaries) {
    // The rows stand on both sides of each limit. Below 1457664 bytes the type is 1, exactly there
    // 0, and above it 5; the hard disk flag comes on from 13118977, one byte past the second
    // limit.
    const struct {
        std::uint64_t total;
        std::uint8_t type;
        std::uint32_t hardDisk;
    } cases[] = {
        {0, 1, 0},
        {1213952, 1, 0},
        {1457663, 1, 0},
        {1457664, 0, 0},
        {1457665, 5, 0},
        {13118976, 5, 0},
        {13118977, 5, 1},
        {0xFFFFFFFFull, 5, 1},
        {0x100000000ull + 1000, 5, 1},   // a large fixed disk does not wrap into a diskette
    };
    for (const auto& c : cases) {
        HardDiskSource = 0;
        // 9 is none of the expected types, so a row passes only if the type was really written.
        SourceMediaType = 9;
        ClassifySourceMedium(c.total);
        EXPECT_EQ(SourceMediaType, c.type) << c.total;
        EXPECT_EQ(HardDiskSource, c.hardDisk) << c.total;
    }
    HardDiskSource = 0;
    SourceMediaType = 0;
}

TEST(SourceMedium, MeasuredFromTheSourceDrive) {
    TestMachine m;
    m.Medium("SMALL", "VYR BRVK 1", 1213952)
        .Medium("FULL", "VYR BRVK 1", 1457664)
        .Medium("LARGE", "VYR BRVK 1", 1458176)
        .Drive('D', "KIT", 13118976)
        .Drive('E', "KIT", 20000000);
    m.Open();
    const struct {
        const char* medium;   // nullptr: no diskette in A:
        const char* source;
        std::uint8_t type;
        std::uint32_t hardDisk;
    } cases[] = {
        {"SMALL", "A:", 1, 0}, {"FULL", "A:", 0, 0},    {"LARGE", "A:", 5, 0},
        {nullptr, "A:", 0, 0}, {nullptr, "D:\\KIT", 5, 0}, {nullptr, "E:\\KIT", 5, 1},
    };
    for (const auto& c : cases) {
        krn::InsertMedium('A', c.medium ? c.medium : "");
        // The row with an empty A: depends on this: nothing is measured there, so the expected 0
        // and 0 are the values set here and not those of the row before.
        ResetDrives();
        // SetBootDrive is not called in this test, so the boot drive is filled in by hand after
        // the reset has emptied it.
        std::strcpy(BootDrive, "C:");
        std::strcpy(SourceDirectory, c.source);
        ASSERT_EQ(EnumerateDrives(), 0);
        EXPECT_EQ(SourceMediaType, c.type) << (c.medium ? c.medium : c.source);
        EXPECT_EQ(HardDiskSource, c.hardDisk) << (c.medium ? c.medium : c.source);
    }
}

// ---------------------------------------------------------------------------------------------
// Copies on the boot drive

TEST(BootDriveCopies, TheUnpackUtilityIsCopiedAndRemovedAtExit) {
    TestMachine m;
    m.Medium("BRVK1", "VYR BRVK 1")
        .Insert('A', "BRVK1")
        .File("A:\\BKXFER.EXE", "new utility", krn::attr::ReadOnly)
        .File("C:\\BKXFER.EXE", "old utility");
    m.Open();
    ResetDrives();
    std::strcpy(BootDrive, "C:");
    std::strcpy(SourceDirectory, "A:");
    ASSERT_EQ(CopyUnpackUtility(), 0);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\BKXFER.EXE")), "new utility");
    // This flag records that the file on the boot drive is the installer's own copy, which the
    // exit routine may then remove.
    EXPECT_EQ(UnpackUtilityCopied, 1u);

    InstallExitRoutine(0);   // the copy was read-only like its source: made normal, then deleted
    EXPECT_FALSE(TestMachine::Exists(m.Host("C:\\BKXFER.EXE")));
    // The removal concerns the copy; the kit's own file on the diskette stays.
    EXPECT_TRUE(TestMachine::Exists(m.Host("A:\\BKXFER.EXE")));
}

TEST(BootDriveCopies, AMissingUtilityFailsAndNothingIsRemoved) {
    TestMachine m;
    // The diskette has no utility, while the boot drive holds one of the same name that the
    // installer did not put there.
    m.Medium("BRVK1", "VYR BRVK 1").Insert('A', "BRVK1").File("C:\\BKXFER.EXE", "someone else's");
    m.Open();
    ResetDrives();
    std::strcpy(BootDrive, "C:");
    std::strcpy(SourceDirectory, "A:");
    EXPECT_NE(CopyUnpackUtility(), 0);
    // The failed copy must not count as one made, or the exit routine would delete a file that
    // belongs to the user.
    InstallExitRoutine(0);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\BKXFER.EXE")), "someone else's");
}

TEST(BootDriveCopies, AKitInTheBootDrivesRootIsLeftInPlace) {
    TestMachine m;
    m.File("C:\\BKXFER.EXE", "the kit's utility").File("C:\\INSTALL.EXE", "x");
    m.Open();
    ResetDrives();
    std::strcpy(BootDrive, "C:");
    // The source directory becomes "C:", the same as the boot drive, so source and target of the
    // copy would be one file.
    ASSERT_EQ(SetSourceDirectory("C:\\INSTALL.EXE"), 0);
    ASSERT_EQ(CopyUnpackUtility(), 0);
    // Success is reported without a copy being made, and the flag stays 0. Were it set, the exit
    // routine would delete the kit's only utility.
    EXPECT_EQ(UnpackUtilityCopied, 0u);
    InstallExitRoutine(0);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\BKXFER.EXE")), "the kit's utility");
}

}  // namespace
