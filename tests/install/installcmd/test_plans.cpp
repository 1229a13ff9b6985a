// The install command's plain parts: the template filler, the DISK.NUM count and the plan of
// the free-space check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "install/diskcount.h"
#include "install/spacecheck.h"
#include "install/state.h"

namespace {

// One call of ExpandTemplate: the two numbers and the two texts go in together, whether or not the
// pattern uses them, and expected is the whole output.
struct TemplateCase {
    const char* pattern;
    std::uint32_t n1, n2;
    const char* t1;
    const char* t2;
    const char* expected;
};

TEST(ExpandTemplate, FillsTextsAndNumbersInOrder) {
    // Numbers and texts are counted separately, and %c draws on the same numbers as %d. A third
    // placeholder repeats the second value: "%d %d %d" with 1 and 2 gives "1 2 2". An unknown
    // letter disappears together with its percent sign, as does a percent sign at the very end.
    // Numbers are cut to 16 bits, so 65536 prints as 0.
    const TemplateCase cases[] = {
        {"%d and %d", 4, 9, "", "", "4 and 9"},
        {"%s then %s", 0, 0, "X", "Y", "X then Y"},
        {"%c: and %d", 'C', 7, "", "", "C: and 7"},
        {"%d then %c", 7, 'D', "", "", "7 then D"},
        {"%s %s %s", 0, 0, "A", "B", "A B B"},
        {"%d %d %d", 1, 2, "", "", "1 2 2"},
        {"100%x done", 0, 0, "", "", "100 done"},
        {"ends with %", 0, 0, "", "", "ends with "},
        {"%", 0, 0, "", "", ""},
        {"65536 is %d", 65536, 0, "", "", "65536 is 0"},
        {"- Install successful on drive %s", 0, 0, "C", "C", "- Install successful on drive C"},
        {"Transferring %s to", 0, 0, "SAMPLE.C", "SAMPLE.C", "Transferring SAMPLE.C to"},
    };
    for (const TemplateCase& c : cases) {
        char out[TextSize];
        // The returned pointer is compared directly, so the function must hand back the finished
        // text and not only fill the buffer.
        EXPECT_STREQ(ExpandTemplate(out, sizeof out, c.pattern, c.n1, c.n2, c.t1, c.t2), c.expected) << c.pattern;
    }
}

TEST(ExpandTemplate, TheTextsOfTheProgramComeOutWordForWord) {
    char out[TextSize];
    // The drive appears twice in this text, so "A" is passed as both texts, while the diskette
    // number takes the first number.
    ExpandTemplate(out, sizeof out, FindInstallText(47), 2, 0, "A", "A");
    EXPECT_STREQ(out, "Remove the diskette from drive A.  \n  \nInsert VYR Brenvik diskette 2 into drive A.");
    // Here the first number is a character code, 'D', and the two texts are sizes already
    // formatted by the caller.
    ExpandTemplate(out, sizeof out, FindInstallText(38), 'D', 0, "17.4MB", "3.2MB");
    EXPECT_STREQ(out,
                 "There is not enough space to install the components you have selected on the D: drive. "
                 "Selected components require 17.4MB of disk space to install, you currently have 3.2MB free.  "
                 "Do you wish to continue?");
}

TEST(ExpandTemplate, NeverWritesPastTheBuffer) {
    char out[8];
    std::memset(out, 'z', sizeof out);
    // The size given is 6 although the array holds 8: five characters and the terminator fit, and
    // the untouched 'z' at index 6 shows that nothing was written behind them.
    ExpandTemplate(out, 6, "%s and more", 0, 0, "abcdefgh", "");
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(out[6], 'z');
}

struct DiskNumCase {
    const char* text;
    std::uint8_t mediaType;
    std::uint16_t count;
};

TEST(DiskCount, TakesTheFieldOfTheSourceMedium) {
    // Media type 1 takes the first field and type 0 the second; type 5 has no field and gives 1.
    // Letters after the digits are ignored ("2y" is 2), but a letter in front leaves no number.
    // 65535 is the largest count accepted; 70000 falls back to 1.
    const DiskNumCase cases[] = {
        {"3 2 ", 1, 3},      {"3 2 ", 0, 2},      {"4 3", 1, 4},       {"4 3", 0, 3},
        {"4", 0, 1},         // no second field: 0, and a count of 0 means the one diskette
        {"  7 5", 1, 1},     // a leading blank ends an empty first field
        {"+6 -2", 1, 6},     {"+6 -2", 0, 1},    // a negative count does not fit 16 bits
        {"x3 2", 1, 1},      {"3x 2y", 0, 2},    {"70000 2", 1, 1},   {"65535 1", 1, 65535},
        {"3 2", 5, 1},       {"", 1, 1},
    };
    for (const DiskNumCase& c : cases)
        EXPECT_EQ(DiskCountFromText(c.text, static_cast<int>(std::strlen(c.text)), c.mediaType), c.count)
            << "\"" << c.text << "\" type " << int(c.mediaType);
}

TEST(DiskCount, FieldsEndAtSingleBlanksAndOnlyTheBytesGiven) {
    // Fields are numbered from 1. This lower function reports a missing field as 0; turning that
    // into one diskette is left to DiskCountFromText.
    EXPECT_EQ(DiskNumField("3 2 ", 4, 1), 3);
    EXPECT_EQ(DiskNumField("3 2 ", 4, 2), 2);
    EXPECT_EQ(DiskNumField("3 2 ", 4, 3), 0);
    EXPECT_EQ(DiskNumField("3 25", 3, 2), 2);   // the byte past the length is not read
    EXPECT_EQ(DiskNumField(" 7 5", 4, 1), 0);   // the first blank ends an empty first field
    EXPECT_EQ(DiskNumField(" 7 5", 4, 2), 7);
}

// The plan works on global tables, so each test starts from the same reset state and then changes
// only what it needs.
class SpacePlan : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(DriveNames, 0, sizeof DriveNames);
        for (DriveEntry& e : DriveTable) e = {};
        const char letters[] = {'C', 'D', 'E'};
        for (int i = 0; i < 3; ++i) {
            // DriveNames is filled by position (C is 0), but DriveTable is indexed by letter (C is
            // 2). Mixing up the two would set up the wrong drive.
            DriveNames[i][0] = letters[i];
            DriveTable[letters[i] - 'A'].letter = letters[i];
            DriveTable[letters[i] - 'A'].freeBytes = 100000000;
        }
        // The comma keeps both assignments inside the loop. The groups' requiredBytes stay as the
        // program defines them, which is why the tests compute with them instead of fixed figures.
        for (GroupRecord& g : Groups) g.selected = 0, g.driveIndex = 0;
    }
    // driveIndex is a position in DriveNames: 0 is C, 1 is D and 2 is E.
    void Tick(int group, int driveIndex) {
        Groups[group].selected = 1;
        Groups[group].driveIndex = static_cast<std::uint32_t>(driveIndex);
    }
};

TEST_F(SpacePlan, EqualBytesAreEnough) {
    Tick(0, 1);
    DriveTable['D' - 'A'].freeBytes = Groups[0].requiredBytes;
    SpaceShortage s[DriveCount];
    EXPECT_EQ(PlanFreeSpace(s), 0);
    EXPECT_EQ(DriveTable['D' - 'A'].requiredBytes, Groups[0].requiredBytes);
    // One byte less than needed is already a shortage, so the comparison must be strict.
    DriveTable['D' - 'A'].freeBytes = Groups[0].requiredBytes - 1;
    ASSERT_EQ(PlanFreeSpace(s), 1);
    EXPECT_EQ(s[0].letter, 'D');
}

TEST_F(SpacePlan, TwoGroupsOnOneDriveAreSummed) {
    Tick(0, 2);
    Tick(2, 2);
    const std::uint32_t sum = Groups[0].requiredBytes + Groups[2].requiredBytes;
    DriveTable['E' - 'A'].freeBytes = sum - 1;
    SpaceShortage s[DriveCount];
    ASSERT_EQ(PlanFreeSpace(s), 1);
    EXPECT_EQ(s[0].letter, 'E');
    EXPECT_EQ(s[0].requiredBytes, sum);
    EXPECT_EQ(s[0].freeBytes, sum - 1);
    EXPECT_EQ(DriveTable['C' - 'A'].requiredBytes, 0u);
}

TEST_F(SpacePlan, SeveralShortDrivesInLetterOrder) {
    // The groups are ticked out of letter order on purpose. D has enough space and leaves no gap,
    // so E follows C directly in the result.
    Tick(0, 2);   // E
    Tick(1, 0);   // C
    Tick(2, 1);   // D
    DriveTable['C' - 'A'].freeBytes = 1000;
    DriveTable['E' - 'A'].freeBytes = 2000;
    SpaceShortage s[DriveCount];
    ASSERT_EQ(PlanFreeSpace(s), 2);
    EXPECT_EQ(s[0].letter, 'C');
    EXPECT_EQ(s[0].requiredBytes, Groups[1].requiredBytes);
    EXPECT_EQ(s[1].letter, 'E');
    EXPECT_EQ(s[1].freeBytes, 2000u);
}

TEST_F(SpacePlan, UntickedGroupsNeedNothingAndEarlierTotalsAreCleared) {
    Tick(0, 0);
    SpaceShortage s[DriveCount];
    // This first run leaves a total on C. The second must reset it, or C would still appear to
    // need space for a group no longer ticked.
    PlanFreeSpace(s);
    Groups[0].selected = 0;
    Tick(1, 1);
    EXPECT_EQ(PlanFreeSpace(s), 0);
    EXPECT_EQ(DriveTable['C' - 'A'].requiredBytes, 0u);
    EXPECT_EQ(DriveTable['D' - 'A'].requiredBytes, Groups[1].requiredBytes);
}

}  // namespace
