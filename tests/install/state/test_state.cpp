// The installer's shared state: size texts, labels, the shared drive and the string table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "install/state.h"
#include "tests/support/testmachine.h"

namespace {

using brv::test::TestMachine;

// Unticks the groups, points them at drive 0 and empties the drive names. These are globals that
// outlive a test, so SharedDriveLetter's test calls this both before and after its own changes.
void ResetGroups() {
    for (GroupRecord& g : Groups) {
        g.selected = 0;
        g.driveIndex = 0;
    }
    std::memset(DriveNames, 0, sizeof DriveNames);
}

// `text` is the form without brackets; the loop derives the bracketed form from it.
struct SizeCase {
    std::uint32_t bytes;
    const char* text;
};

// The size counts whole steps of 100000 bytes and adds one, even when nothing is left over:
// 8018000 holds 80 steps and shows 8.1MB, exactly 1000000 holds 10 and shows 1.1MB, and 0 still
// shows 0.1MB.
TEST(SizeText, ShowsTheCountRaisedToTheNextTenth) {
    TestMachine m;
    m.Open();
    const SizeCase cases[] = {
        {8018000, "8.1MB"},   {7335000, "7.4MB"},     {9800000, "9.9MB"},     {0, "0.1MB"},
        {999999, "1.0MB"},    {1000000, "1.1MB"},     {1900000, "2.0MB"},     {899999, "0.9MB"},
        {900000, "1.0MB"},    {100000, "0.2MB"},      {2147483647, "2147.5MB"},
        // Counts of 2 GB and more read as the unsigned numbers they are.
        {3000000000u, "3000.1MB"}, {4294967295u, "4295.0MB"},
    };
    for (const SizeCase& c : cases) {
        char text[SizeTextSize];
        EXPECT_STREQ(SizeText(text, c.bytes, 0), c.text) << c.bytes;
        // A last argument of 1 puts the text in brackets. The answer is the caller's own buffer,
        // so the next line reads the new text there.
        EXPECT_EQ(SizeText(text, c.bytes, 1), text);
        EXPECT_EQ(std::string(text), "(" + std::string(c.text) + ")") << c.bytes;
    }
}

TEST(SizeText, UsesTheCountrysSeparator) {
    TestMachine m;
    m.Decimal(',').Open();
    char text[SizeTextSize];
    EXPECT_STREQ(SizeText(text, 8018000, 1), "(8,1MB)");
    // The label goes through the same formatting, so the country's separator has to reach it too:
    // 9800000 bytes become 9,9MB.
    MakeGroupLabel(2);
    EXPECT_STREQ(Groups[2].label, "Development Tools  (9,9MB)");
}

TEST(GroupLabels, NameTwoBlanksAndSize) {
    TestMachine m;
    m.Open();
    // Filling the label first means the zero checked in its last byte must have been written by
    // MakeGroupLabel and was not simply there from the start.
    std::memset(Groups[0].label, 'x', sizeof Groups[0].label);
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    EXPECT_STREQ(Groups[0].label, "Sample Programs  (8.1MB)");
    EXPECT_STREQ(Groups[1].label, "Online Information  (7.4MB)");
    EXPECT_STREQ(Groups[2].label, "Development Tools  (9.9MB)");
    // The label buffer is cleared behind the text.
    EXPECT_EQ(Groups[0].label[sizeof Groups[0].label - 1], 0);
}

TEST(SharedDriveLetter, TheHighestTickedGroupWins) {
    ResetGroups();
    std::strcpy(DriveNames[0], "C");
    std::strcpy(DriveNames[1], "D");
    std::strcpy(DriveNames[2], "E");
    // Groups 0 and 1 point at each other's place in DriveNames, so a lookup by group number
    // instead of driveIndex would give the wrong letter.
    Groups[0].driveIndex = 1;
    Groups[1].driveIndex = 0;
    Groups[2].driveIndex = 2;
    // With no group ticked there is no shared drive, and the answer is 0 rather than a letter.
    EXPECT_EQ(SharedDriveLetter(), 0);
    Groups[0].selected = 1;
    EXPECT_EQ(SharedDriveLetter(), 'D');
    Groups[1].selected = 1;
    EXPECT_EQ(SharedDriveLetter(), 'C');
    Groups[2].selected = 1;
    EXPECT_EQ(SharedDriveLetter(), 'E');
    Groups[1].selected = 0;
    // Group 2 is still the highest ticked group, so the answer must follow its new index from E to
    // D.
    Groups[2].driveIndex = 1;
    EXPECT_EQ(SharedDriveLetter(), 'D');
    ResetGroups();
}

TEST(Catalogue, GroupsAndTheirSourceDirectories) {
    EXPECT_EQ(Groups[0].requiredBytes, 8018000u);
    EXPECT_EQ(Groups[1].requiredBytes, 7335000u);
    EXPECT_EQ(Groups[2].requiredBytes, 9800000u);
    // The counts must add up to the table's total; a directory added to a group needs both
    // changed.
    EXPECT_EQ(GroupDirectoryCounts[0] + GroupDirectoryCounts[1] + GroupDirectoryCounts[2], GroupDirectoryTotal);
    EXPECT_STREQ(GroupDirectories[FirstGroupDirectory(0)], "C\\SAMPLES");
    EXPECT_STREQ(GroupDirectories[FirstGroupDirectory(0) + 7], "CARHELP");
    EXPECT_STREQ(GroupDirectories[FirstGroupDirectory(1)], "QA");
    EXPECT_STREQ(GroupDirectories[FirstGroupDirectory(1) + 4], "ICON");
    EXPECT_STREQ(GroupDirectories[FirstGroupDirectory(2)], "VYRBIN");
    EXPECT_STREQ(GroupDirectories[FirstGroupDirectory(2) + 9], "DLL");
    // Group 0 takes entries 0 to 7 and group 1 the next five, 8 to 12, which puts the start of
    // group 2 at 13.
    EXPECT_EQ(FirstGroupDirectory(2), 13);
}

TEST(DriveTable, EntriesAreFoundByLetter) {
    std::memset(DriveTable, 0, sizeof DriveTable);
    // Slots 0, 1 and 3 stay zero, so the search for E has to get past empty entries, and D, which
    // has none, must give null.
    DriveTable[2] = {'C', 1000, 0};
    DriveTable[4] = {'E', 2000, 0};
    ASSERT_NE(FindDriveEntry('E'), nullptr);
    EXPECT_EQ(FindDriveEntry('E')->freeBytes, 2000u);
    EXPECT_EQ(FindDriveEntry('D'), nullptr);
    // The table is global; the made-up drives must not reach a later test.
    std::memset(DriveTable, 0, sizeof DriveTable);
}

TEST(Texts, TheTableHoldsTheProgramsTexts) {
    // Ascending, unique numbers; every text fits its 512-byte buffer.
    for (int i = 1; i < InstallTextCount; ++i) EXPECT_LT(InstallTexts[i - 1].id, InstallTexts[i].id);
    // The limit is strict because the terminating zero needs the 512th byte.
    for (int i = 0; i < InstallTextCount; ++i) EXPECT_LT(std::strlen(InstallTexts[i].text), 512u);
    EXPECT_STREQ(FindInstallText(31), "Brenvik Installation");
    EXPECT_STREQ(FindInstallText(34), "  ");
    EXPECT_STREQ(FindInstallText(44), "Initalization failed.");
    // The order and kind of the placeholders matter to whoever fills them in: a drive character,
    // then the required size, then the free size, both as strings.
    EXPECT_STREQ(FindInstallText(38),
                 "There is not enough space to install the components you have selected on the %c: drive. "
                 "Selected components require %s of disk space to install, you currently have %s free.  "
                 "Do you wish to continue?");
    EXPECT_STREQ(FindInstallText(46),
                 "Changes have been made to your system configuration that will allow you to use the Brenvik "
                 "component(s) you have installed. You must perform a shutdown for these changes to take "
                 "effect.");
    EXPECT_STREQ(FindInstallText(47),
                 "Remove the diskette from drive %s.  \n  \nInsert VYR Brenvik diskette %d into drive %s.");
    // These texts are joined directly to a group's name, so without the closing blank the two
    // would run together.
    for (std::uint32_t n : {51u, 52u, 54u}) {
        std::string t = FindInstallText(n);
        EXPECT_EQ(t.back(), ' ') << n;
    }
    EXPECT_EQ(FindInstallText(48), nullptr);
    EXPECT_EQ(FindInstallText(53), nullptr);
}

TEST(Texts, LoadCutsToTheBuffer) {
    char buffer[8];
    // Eight bytes hold seven characters and the zero. The answer is the length copied, not the
    // length of the whole text.
    EXPECT_EQ(LoadInstallText(31, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Brenvik");
    char full[TextSize];
    // The two 52s are unrelated: one is the text's number, the other its length including the
    // closing blank.
    EXPECT_EQ(LoadInstallText(52, full, sizeof full), 52);
    EXPECT_STREQ(full, "An error occurred while updating the CONFIG.SYS for ");
    // Old content shows that an unknown number empties the buffer as well as answering 0.
    std::strcpy(buffer, "old");
    EXPECT_EQ(LoadInstallText(53, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

// The variables are read as they stand, so these checks hold only while no earlier test in the
// same process has left them changed.
TEST(State, InitialValues) {
    EXPECT_EQ(DiskCount, 1);
    EXPECT_EQ(TransferFiles, 1u);
    EXPECT_EQ(StartupAbout, 1);
    EXPECT_EQ(AbortInstall, 0u);
    EXPECT_EQ(MsgCreateControls, 0x1001u);
    EXPECT_EQ(MsgPassDone, 0x1002u);
    EXPECT_EQ(MsgReportError, 0x1003u);
    EXPECT_STREQ(KitRoot, "\\BRENVK21\\");
}

}  // namespace
