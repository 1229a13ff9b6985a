// The desktop as a tree for a person: tree lines, kinds in words, what each object does.
#include <gtest/gtest.h>

#include <string>

#include "tools/desk/desk_tree.h"
#include "platform/desktop/qz.h"
#include "platform/desktop/store.h"
#include "tests/support/testmachine.h"

namespace {

// Builds desktops through the qz calls, reads the stored state into a DesktopImage with
// ReadDesktop and compares the whole text that DesktopTreeText makes of it. The first test mixes
// nested folders, programs, a shadow and classes from a module; the second takes a machine as it
// is just after opening. Because the full text is compared, creation order matters: it fixes both
// the order of the lines and the handles shown for objects without an id.
TEST(DeskTree, FoldersProgramsShadowsAndClassesInWords) {
    brv::test::TestMachine m;
    m.File("D:\\DLL\\CAR.DLL", "x").Open();
    ASSERT_TRUE(qz::CreateObject("QZFolder", "Kit", "OBJECTID=<KIT>;ICONFILE=D:\\ICON\\KIT.ICO", "<QZ_DESKTOP>", 0));
    ASSERT_TRUE(qz::CreateObject("QZFolder", "Samples", "OBJECTID=<SAMPLES>", "<KIT>", 0));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Beep",
                               "PROGTYPE=FULLSCREEN;STARTUPDIR=D:\\ASM;EXENAME=D:\\ASM\\BEEP.EXE;OBJECTID=<BEEP>",
                               "<SAMPLES>", 0));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Book", "EXENAME=C:\\VYR\\VIEW.EXE;PARAMETERS=A.INF;OBJECTID=<BOOK>",
                               "<SAMPLES>", 0));
    // Two names of different length show that the class list pads its first column to the longest
    // name.
    ASSERT_TRUE(qz::RegisterObjectClass("QZCar", "D:\\DLL\\CAR.DLL"));
    ASSERT_TRUE(qz::RegisterObjectClass("QZCarPark", "D:\\DLL\\CAR.DLL"));
    ASSERT_TRUE(qz::CreateObject("QZCar", "Car", "NODELETE=NO;OBJECTID=<CAR>", "<KIT>", 0));
    // Beep, Book and Car came before, so this shadow is 0x00010004. The folder Empty follows the
    // desktop, Kit and Samples and is 0x00030004.
    ASSERT_TRUE(qz::CreateObject("QZShadow", "Read Me", "SHADOWID=D:\\READ.ME", "<KIT>", 0));
    ASSERT_TRUE(qz::CreateObject("QZFolder", "Empty", "", "<QZ_DESKTOP>", 0));

    qz::DesktopImage image;
    std::string error;
    ASSERT_TRUE(qz::ReadDesktop(image, error)) << error;
    // Book has no PROGTYPE, so no word stands before "program", and its parameters follow the
    // program on the "runs" line. The item of a QZCar object is printed as it is written in the
    // setup.
    EXPECT_EQ(qz::DesktopTreeText(image),
              "Desktop\n"
              "├─ Kit  [folder <KIT>]\n"
              "│  │  icon  D:\\ICON\\KIT.ICO\n"
              "│  ├─ Samples  [folder <SAMPLES>]\n"
              "│  │  ├─ Beep  [FULLSCREEN program <BEEP>]\n"
              "│  │  │     runs  D:\\ASM\\BEEP.EXE\n"
              "│  │  │     in    D:\\ASM\n"
              "│  │  └─ Book  [program <BOOK>]\n"
              "│  │        runs  C:\\VYR\\VIEW.EXE A.INF\n"
              "│  ├─ Car  [object of class QZCar <CAR>]\n"
              "│  │     NODELETE=NO\n"
              "│  └─ Read Me  [shadow 0x00010004]\n"
              "│        of    D:\\READ.ME\n"
              "└─ Empty  [folder 0x00030004]\n"
              "\n"
              "Classes registered from modules:\n"
              "  QZCar      D:\\DLL\\CAR.DLL\n"
              "  QZCarPark  D:\\DLL\\CAR.DLL\n");
}

TEST(DeskTree, AnEmptyDesktopIsOneLine) {
    brv::test::TestMachine m;
    m.Open();
    qz::DesktopImage image;
    std::string error;
    ASSERT_TRUE(qz::ReadDesktop(image, error)) << error;
    // With no class registered, the blank line and the class heading are left out too.
    EXPECT_EQ(qz::DesktopTreeText(image), "Desktop\n");
}

}  // namespace
