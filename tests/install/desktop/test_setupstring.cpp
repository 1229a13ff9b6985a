// Setup strings of catalogue records and folders: the items of program and class records,
// absent against empty fields, the viewer on the boot drive, shadows, and strings that do not
// fit their buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "install/desktop/setupstring.h"
#include "tests/install/desktop/groups.h"

namespace {

using desktop_test::Record;
using desktop_test::SetGroups;

// BuildSetupString answers 0 when the whole string was written and 1 when it was refused. It
// appends, so the buffer has to start zeroed. A refusal is reported here without stopping the
// test, and the caller then compares whatever the buffer holds.
std::string SetupOf(const DesktopObjectRecord& r, int group) {
    char buffer[SetupBufferSize] = {};
    EXPECT_EQ(BuildSetupString(r, buffer, group), 0);
    return buffer;
}

// SetUp writes the installer's global tables before each test, so a test may change Groups without
// disturbing the next. No group is on C:, the boot drive, so a C: path in a result comes from
// BootDrive and not from a group.
class SetupStrings : public ::testing::Test {
protected:
    // Sample Programs on D:, Online Information on E:, Development Tools on D:.
    void SetUp() override { SetGroups({'D', 1, 1}, {'E', 1, 1}, {'D', 1, 1}); }
};

TEST_F(SetupStrings, RecordsOfTheCatalogueAndByHand) {
    struct Case {
        const char* what;
        DesktopObjectRecord record;
        int group;
        const char* expected;
    };
    // A null field drops its item, while an empty one keeps it: an empty directory or icon becomes
    // the group's drive with \BRENVK21\, and empty parameters become "PARAMETERS=;". Class records
    // write neither PROGTYPE, STARTUPDIR nor EXENAME, even where the directory and executable are
    // given. The viewer gets the bare boot drive in front with no separator added, so
    // "BIN\VIEW.EXE" turns into "C:BIN\VIEW.EXE".
    const Case cases[] = {
        {"program with directory, icon and no parameters",
         {"QZProgram", "GX", nullptr, "X", "X\\P.EXE", "X\\P.ICO", "P", nullptr, nullptr, 1, "<BK_P>"}, 0,
         "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\X;EXENAME=D:\\BRENVK21\\X\\P.EXE;ICONFILE=D:\\BRENVK21\\X\\P.ICO;"
         "OBJECTID=<BK_P>;"},
        {"book: the viewer on the boot drive, the start directory on the group's drive",
         Record(1, "<BK_KRNREF>"), 1,
         "PROGTYPE=GX;STARTUPDIR=E:\\BRENVK21\\BOOK;EXENAME=C:\\VYR\\VIEW.EXE;ICONFILE=E:\\BRENVK21\\ICON\\BOOK.ICO;"
         "PARAMETERS=KRNREF.INF;OBJECTID=<BK_KRNREF>;"},
        {"book naming a variable", Record(1, "<BK_PROGREF>"), 1,
         "PROGTYPE=GX;STARTUPDIR=E:\\BRENVK21\\BOOK;EXENAME=C:\\VYR\\VIEW.EXE;ICONFILE=E:\\BRENVK21\\ICON\\BOOK.ICO;"
         "PARAMETERS=PROGREF21;OBJECTID=<BK_PROGREF>;"},
        {"empty icon names the kit's root", Record(0, "<BK_BEEP>"), 0,
         "PROGTYPE=FULLSCREEN;STARTUPDIR=D:\\BRENVK21\\ASM\\SAMPLES;EXENAME=D:\\BRENVK21\\ASM\\SAMPLES\\BEEP.EXE;"
         "ICONFILE=D:\\BRENVK21\\;OBJECTID=<BK_BEEP>;"},
        {"absent directory and icon leave their items out",
         {"QZProgram", "WINDOWABLEVIO", nullptr, nullptr, "A.EXE", nullptr, "A", nullptr, nullptr, 1, "<A>"}, 2,
         "PROGTYPE=WINDOWABLEVIO;EXENAME=D:\\BRENVK21\\A.EXE;OBJECTID=<A>;"},
        {"empty directory and parameters still write their items",
         {"QZProgram", "GX", nullptr, "", "A.EXE", nullptr, "A", "", nullptr, 1, "<A>"}, 2,
         "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\;EXENAME=D:\\BRENVK21\\A.EXE;PARAMETERS=;OBJECTID=<A>;"},
        {"quick-reference tool", Record(2, "<BK_RAPIDEX>"), 2,
         "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\VYRBIN;EXENAME=D:\\BRENVK21\\VYRBIN\\RAPIDEX.EXE;"
         "ICONFILE=D:\\BRENVK21\\VYRBIN\\RAPIDEX.ICO;OBJECTID=<BK_RAPIDEX>;"},
        {"read-me shadow: SHADOWID on the group's drive", Record(0, "<BK_BKREADME>"), 0,
         "ICONFILE=D:\\BRENVK21\\;SHADOWID=D:\\BRENVK21\\READ.ME;OBJECTID=<BK_BKREADME>;"},
        {"read-me shadow of group 1: SHADOWID where the read-me went, Development Tools' drive",
         Record(1, "<BK_BKREADME>"), 1,
         "ICONFILE=E:\\BRENVK21\\;SHADOWID=D:\\BRENVK21\\READ.ME;OBJECTID=<BK_BKREADME>;"},
        {"class list: NODELETE=NO and its id", Record(2, "<BK_CLIST>"), 2, "NODELETE=NO;OBJECTID=<BK_CLIST>;"},
        {"object-class sample", Record(0, "<BK_QZCAR>"), 0, "ICONFILE=D:\\BRENVK21\\ICON\\QZCAR.ICO;OBJECTID=<BK_QZCAR>;"},
        {"class record with parameters of a class other than the shadow",
         {"QZObject", nullptr, "A=1", "", "M.DLL", "", "T", "B=2", "QZCar", 0, "<T>"}, 0,
         "A=1;ICONFILE=D:\\BRENVK21\\;PARAMETERS=B=2;OBJECTID=<T>;"},
        {"a class name differing in case makes a program record",
         {"qzobject", "GX", nullptr, nullptr, "M.EXE", nullptr, "T", nullptr, "QZShadow", 0, "<T>"}, 0,
         "PROGTYPE=GX;EXENAME=D:\\BRENVK21\\M.EXE;OBJECTID=<T>;"},
        {"viewer named anywhere in the executable",
         {"QZProgram", "GX", nullptr, nullptr, "BIN\\VIEW.EXE", nullptr, "T", nullptr, nullptr, 1, "<T>"}, 0,
         "PROGTYPE=GX;EXENAME=C:BIN\\VIEW.EXE;OBJECTID=<T>;"},
    };
    for (const Case& c : cases) EXPECT_EQ(SetupOf(c.record, c.group), c.expected) << c.what;
}

// The read-me is copied to one drive (Development Tools', else Sample Programs', else Online
// Information's); the shadow made last, of the highest ticked group, must point at that copy.
TEST(ReadMeShadow, PointsAtTheDriveTheReadMeWasCopiedTo) {
    // Each setting is drive, selected, ticked. All groups are ticked throughout, so it is
    // `selected` that decides where the read-me went: with the tools at 0 the first case falls
    // back to the samples' C:. `group` picks whose shadow record is built, which need not be the
    // group owning that drive.
    struct Case {
        const char* what;
        desktop_test::GroupSetting samples, information, tools;
        int group;
        const char* shadowId;
    } cases[] = {
        {"samples on C:, books on D: -> the read-me is on C:", {'C', 1, 1}, {'D', 1, 1}, {'E', 0, 1}, 1,
         "SHADOWID=C:\\BRENVK21\\READ.ME;"},
        {"books alone on D:", {'C', 0, 1}, {'D', 1, 1}, {'E', 0, 1}, 1, "SHADOWID=D:\\BRENVK21\\READ.ME;"},
        {"all three, tools on E:", {'C', 1, 1}, {'D', 1, 1}, {'E', 1, 1}, 0, "SHADOWID=E:\\BRENVK21\\READ.ME;"},
    };
    for (const Case& c : cases) {
        // The builder reads the global tables, so they must be set before the string is built.
        SetGroups(c.samples, c.information, c.tools);
        std::string setup = SetupOf(Record(c.group, "<BK_BKREADME>"), c.group);
        // Just the SHADOWID item is looked for, because ICONFILE stays on the record's own group
        // drive: D: in the first case, where SHADOWID is on C:.
        EXPECT_NE(setup.find(c.shadowId), std::string::npos) << c.what << ": " << setup;
    }
}

// Kind 2 needs the exact text "QZObject". Another case, a trailing space or a null name gives 1,
// the program kind.
TEST_F(SetupStrings, RecordKindIsExactlyTheClassMarker) {
    EXPECT_EQ(RecordKind("QZObject"), 2);
    EXPECT_EQ(RecordKind("QZOBJECT"), 1);
    EXPECT_EQ(RecordKind("QZObject "), 1);
    EXPECT_EQ(RecordKind("QZProgram"), 1);
    EXPECT_EQ(RecordKind(nullptr), 1);
}

TEST_F(SetupStrings, TheStringIsAppendedToWhatTheBufferHolds) {
    char buffer[SetupBufferSize] = "A=1;";
    // Index 4 is the class list by its position after the four programs of the tools' group; a
    // record inserted before it would break this test.
    EXPECT_EQ(BuildSetupString(DesktopGroups[2].objects[4], buffer, 2), 0);
    EXPECT_STREQ(buffer, "A=1;NODELETE=NO;OBJECTID=<BK_CLIST>;");
}

TEST_F(SetupStrings, AStringThatDoesNotFitIsRefusedAndTheBufferKept) {
    // "PROGTYPE=GX;EXENAME=D:\BRENVK21\A.EXE;PARAMETERS=" and ";" take 50 characters.
    std::string fits(511 - 50, 'p'), over(512 - 50, 'p');
    // The null object id leaves OBJECTID out, so the fixed text is exactly 50 characters. The
    // record keeps a pointer into `fits`, which must outlive it.
    DesktopObjectRecord r{"QZProgram", "GX", nullptr, nullptr, "A.EXE", nullptr, "A", fits.c_str(), nullptr, 1, nullptr};
    char buffer[SetupBufferSize] = {};
    ASSERT_EQ(BuildSetupString(r, buffer, 0), 0);
    // 50 + 461 = 511 characters, and the closing zero byte fills the buffer.
    EXPECT_EQ(std::strlen(buffer), 511u);
    EXPECT_EQ(std::string(buffer).substr(0, 50 - 1), "PROGTYPE=GX;EXENAME=D:\\BRENVK21\\A.EXE;PARAMETERS=");

    r.parameters = over.c_str();
    std::memset(buffer, 0, sizeof buffer);
    // One character more makes 512 and leaves no room for the zero byte. Nothing of the partly
    // built string may remain.
    EXPECT_EQ(BuildSetupString(r, buffer, 0), 1);
    EXPECT_STREQ(buffer, "");

    // Behind text already in the buffer: refused, and what was there stays.
    std::strcpy(buffer, "KEEP=1;");
    r.parameters = fits.c_str();
    // The same record that fitted an empty buffer now needs 7 + 511 = 518 characters, so the limit
    // counts the text already there.
    EXPECT_EQ(BuildSetupString(r, buffer, 0), 1);
    EXPECT_STREQ(buffer, "KEEP=1;");
    // A shadow whose file name is too long.
    DesktopObjectRecord shadow = DesktopGroups[0].objects[DesktopRecordCount(0) - 1];
    // The record is a copy, so the catalogue stays as it was. The text is still 506 characters
    // after SHADOWID and passes 511 with OBJECTID, at 529: a failure in the last item must
    // withdraw the earlier ones too.
    shadow.parameters = over.c_str();
    buffer[0] = 0;
    EXPECT_EQ(BuildSetupString(shadow, buffer, 0), 1);
    EXPECT_STREQ(buffer, "");
}

TEST_F(SetupStrings, AGroupWithoutADriveIsRefused) {
    Groups[0].driveIndex = 5;   // an empty entry of DriveNames
    char buffer[SetupBufferSize] = {};
    EXPECT_EQ(BuildSetupString(DesktopGroups[0].objects[0], buffer, 0), 1);
    EXPECT_STREQ(buffer, "");
    // An index far beyond the drives that were set gets the same refusal as an empty entry.
    Groups[0].driveIndex = 99;
    EXPECT_EQ(BuildSetupString(DesktopGroups[0].objects[0], buffer, 0), 1);
}

TEST_F(SetupStrings, FolderIconsAreOnTheSharedDrive) {
    char buffer[SetupBufferSize] = {};
    // Development Tools, the highest ticked group, is on D:.
    ASSERT_EQ(BuildFolderSetupString(RootFolder, buffer), 0);
    // The folder's icon file goes under the ICON directory, whereas an object record's icon path
    // starts at \BRENVK21\.
    EXPECT_STREQ(buffer, "OBJECTID=<BK_BRENVIK>;ICONFILE=D:\\BRENVK21\\ICON\\UTILS.ICO;");
    // Without it, Online Information on E: is the highest.
    Groups[2].selected = 0;
    // Clearing `selected` was enough to move the drive, as group 2 is still ticked. The buffer is
    // emptied first because folder strings are appended as well.
    buffer[0] = 0;
    ASSERT_EQ(BuildFolderSetupString(*DesktopGroups[0].folder, buffer), 0);
    EXPECT_STREQ(buffer, "OBJECTID=<BK_CSAMPLE>;ICONFILE=E:\\BRENVK21\\ICON\\OSTUTOR.ICO;");
    // Absent setup and icon leave their items out.
    DesktopFolderRecord bare{"QZFolder", "Bare", KitFolderId, nullptr, nullptr, nullptr, nullptr};
    buffer[0] = 0;
    ASSERT_EQ(BuildFolderSetupString(bare, buffer), 0);
    // Having nothing to write is a success, answered with 0, not a refusal.
    EXPECT_STREQ(buffer, "");
    // An empty icon names the ICON directory.
    bare.iconFile = "";
    ASSERT_EQ(BuildFolderSetupString(bare, buffer), 0);
    // The drive is still E: because group 2 stays deselected from above.
    EXPECT_STREQ(buffer, "ICONFILE=E:\\BRENVK21\\ICON\\;");
}

TEST(BoundedTextTest, FillsToTheLastByteAndNoFurther) {
    char buffer[8] = {};
    // 3 + 4 = 7 characters and the zero byte use all 8 bytes.
    EXPECT_EQ(BoundedText(buffer, 8).Add("abc").Add("defg").Finish(), 0);
    EXPECT_STREQ(buffer, "abcdefg");
    // A new BoundedText starts behind the text already in the buffer, so a single "h" is too much,
    // and the earlier text is kept.
    EXPECT_EQ(BoundedText(buffer, 8).Add("h").Finish(), 1);
    EXPECT_STREQ(buffer, "abcdefg");
    // A buffer without a zero byte is not a text: nothing is added, the answer is 1.
    char full[4] = {'x', 'x', 'x', 'x'};
    // Even adding an empty text fails here. The first byte becomes zero, which leaves a readable
    // empty text, and the following bytes are not cleared.
    EXPECT_EQ(BoundedText(full, 4).Add("").Finish(), 1);
    EXPECT_EQ(full[0], 0);
    EXPECT_EQ(full[1], 'x');
}

}  // namespace
