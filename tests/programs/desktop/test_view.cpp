// What the desktop's windows show: a folder's icons, the class list, the icons' places on a
// page, the keys that move the selection and the size of a new window.
#include <gtest/gtest.h>

#include "programs/desktop/view.h"

namespace {

using desktop::Icon;
using desktop::Move;
using qz::Object;

qz::DesktopImage Image() {
    qz::DesktopImage d;
    auto add = [&](std::uint32_t h, std::uint32_t folder, const char* cls, const char* title) {
        d.objects.push_back({Object{h}, Object{folder}, cls, title, "", ""});
    };
    add(0x30001, 0, "QZFolder", "Desktop");
    add(0x30002, 0x30001, "QZFolder", "Brenvik 2.1");
    add(0x30003, 0x30002, "QZFolder", "Sample Programs");
    add(0x10001, 0x30002, "QZShadow", "Brenvik Read Me");
    add(0x10002, 0x30003, "QZProgram", "Beep (Assembler)");
    add(0x10003, 0x30002, "QZKlist", "QZ Class List");
    add(0x10004, 0x30002, "QZCar", "Car");
    add(0x10005, 0x30002, "QZProgram", std::string(50, 'x').c_str());
    d.classes = {{"QZCar", "C:\\BRENVK21\\DLL\\QZCAR.DLL"}, {"QZKlist", "E:\\BRENVK21\\DLL\\QZCLSLST.DLL"}};
    return d;
}

std::vector<std::string> Texts(const desktop::FolderView& v) {
    std::vector<std::string> t;
    for (const Icon& i : v.icons) t.push_back(desktop::IconText(i));
    return t;
}

TEST(DesktopView, AFolderShowsItsOwnObjectsInOrderWithTheMarkOfTheirClass) {
    const qz::DesktopImage d = Image();
    desktop::FolderView v = desktop::PlanFolder(d, Object{0x30002});
    EXPECT_TRUE(v.exists);
    EXPECT_EQ(v.title, "Brenvik 2.1");
    EXPECT_EQ(Texts(v), (std::vector<std::string>{"▤ Sample Programs", "↗ Brenvik Read Me", "≡ QZ Class List", "◆ Car",
                                                  "► " + std::string(39, 'x') + "…"}));
    EXPECT_EQ(v.icons[0].object, Object{0x30003});
    EXPECT_EQ(desktop::CountText(v), "5 objects");

    v = desktop::PlanFolder(d, Object{0x30003});
    EXPECT_EQ(Texts(v), std::vector<std::string>{"► Beep (Assembler)"});
    EXPECT_EQ(desktop::CountText(v), "1 object");
    // The desktop itself, and a folder that is gone or is no folder.
    EXPECT_EQ(desktop::PlanFolder(d, Object{0x30001}).icons.size(), 1u);
    for (std::uint32_t h : {0x30009u, 0x10002u, 0u}) {
        v = desktop::PlanFolder(d, Object{h});
        EXPECT_FALSE(v.exists) << std::hex << h;
        EXPECT_TRUE(v.icons.empty()) << std::hex << h;
    }
}

TEST(DesktopView, TheClassListShowsTheBuiltInClassesThenTheRegisteredOnesWithTheirModules) {
    desktop::FolderView v = desktop::PlanClassList(Image(), "QZ Class List");
    EXPECT_EQ(v.title, "QZ Class List");
    EXPECT_EQ(Texts(v), (std::vector<std::string>{"▤ QZFolder  (built in)", "► QZProgram  (built in)",
                                                  "↗ QZShadow  (built in)", "◆ QZCar  C:\\BRENVK21\\DLL\\QZCAR.DLL",
                                                  "≡ QZKlist  E:\\BRENVK21\\DLL\\QZCLSLST.DLL"}));
    EXPECT_EQ(desktop::CountText(v), "5 classes");
    EXPECT_EQ(desktop::CountText(desktop::PlanFolder(Image(), Object{0x30009})), "No objects");
}

std::vector<Icon> Icons(int n, int titleCells = 6) {
    std::vector<Icon> icons;
    for (int i = 0; i < n; ++i) icons.push_back({Object{static_cast<std::uint32_t>(0x10000 + i)}, "►", std::string(titleCells, 'a')});
    return icons;
}

TEST(DesktopView, IconsFillColumnsFromTheTopAndThePageShownHoldsTheSelection) {
    // Icons of 8 cells and a gap of 2: 3 columns in 30 cells, 4 rows a column.
    const desktop::Grid g = desktop::PlanGrid(Icons(30), 30, 4);
    EXPECT_EQ(g.rows, 4);
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.columnWidth, 10);
    std::vector<desktop::Place> p = desktop::PlacesOnPage(g, 30, 0);
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[5].index, 5);
    EXPECT_EQ(p[5].column, 10);
    EXPECT_EQ(p[5].row, 1);
    p = desktop::PlacesOnPage(g, 30, 25);   // the third page: icons 24 to 29
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p.front().index, 24);
    EXPECT_EQ(p.front().column, 0);
    EXPECT_EQ(p.front().row, 0);
    // A title wider than the window takes the window's width.
    EXPECT_EQ(desktop::PlanGrid(Icons(2, 60), 30, 4).columnWidth, 30);
    EXPECT_EQ(desktop::PlanGrid(Icons(2, 60), 30, 4).columns, 1);
}

TEST(DesktopView, KeysMoveTheSelectionWithinTheGridAndStopAtItsEnds) {
    const desktop::Grid g = desktop::PlanGrid(Icons(30), 30, 4);
    struct Case {
        int from;
        Move move;
        int to;
    };
    for (Case c : {Case{0, Move::Down, 1}, Case{3, Move::Down, 4}, Case{0, Move::Up, 0}, Case{5, Move::Right, 9},
                   Case{5, Move::Left, 1}, Case{1, Move::Left, 0}, Case{28, Move::Right, 29}, Case{7, Move::Home, 0},
                   Case{7, Move::End, 29}, Case{7, Move::PageDown, 19}, Case{20, Move::PageDown, 29},
                   Case{7, Move::PageUp, 0}, Case{-1, Move::Down, 0}})
        EXPECT_EQ(desktop::MoveSelection(g, 30, c.from, c.move), c.to) << c.from << " " << static_cast<int>(c.move);
    EXPECT_EQ(desktop::MoveSelection(g, 0, 0, Move::Down), -1);   // an empty folder has no selection
}

TEST(DesktopView, AWindowIsSizedForItsIconsAndItsTitle) {
    desktop::FolderView v;
    v.title = "Sample Programs";
    v.icons = Icons(30, 24);   // 26 cells an icon, 28 with the gap
    // 80 x 30 screen: at most 72 columns and 21 rows; two columns of 15.
    desktop::WindowCells c = desktop::PlanWindowCells(v, 80, 30);
    EXPECT_EQ(c.columns, 54);
    EXPECT_EQ(c.rows, 15);
    v.icons = Icons(4, 14);
    c = desktop::PlanWindowCells(v, 80, 30);
    EXPECT_EQ(c.columns, 36);   // the narrowest window
    v.title = std::string(30, 't');
    c = desktop::PlanWindowCells(v, 80, 30);
    EXPECT_EQ(c.columns, 44);   // the title and the title bar's buttons
    EXPECT_EQ(c.rows, 4);
    v.title = "";
    v.icons.clear();
    c = desktop::PlanWindowCells(v, 80, 30);
    EXPECT_EQ(c.columns, 36);
    EXPECT_EQ(c.rows, 2);
    EXPECT_EQ(desktop::PlanWindowCells(v, 30, 30).columns, 22);   // a screen narrower than that
    // 120 icons do not fit on an 80 x 30 screen: the window takes the columns and rows that
    // fit, and the other icons are on further pages.
    v.icons = Icons(120, 24);
    c = desktop::PlanWindowCells(v, 80, 30);
    EXPECT_EQ(c.columns, 54);
    EXPECT_EQ(c.rows, 21);
}

}  // namespace

namespace {

TEST(DesktopView, AnIconHasThePictureOfTheFileItsIconFileNames) {
    qz::DesktopImage d;
    auto add = [&](std::uint32_t h, const char* setup) {
        d.objects.push_back({qz::Object{h}, qz::Object{0x30001}, "QZProgram", "P", "", setup});
    };
    d.objects.push_back({qz::Object{0x30001}, qz::Object{}, "QZFolder", "Desktop", "", ""});
    add(0x10001, "EXENAME=C:\\BRENVK21\\BEEP.EXE;ICONFILE=C:\\BRENVK21\\ICONS\\BEEP.ICO;");
    add(0x10002, "icONfile=D:\\X.ICO");
    add(0x10003, "ICONFILE=X:\\BRENVK21\\;");
    add(0x10004, "ICONFILE=;");
    add(0x10005, "EXENAME=C:\\BRENVK21\\BEEP.EXE;");
    add(0x10006, "ICONFILE");   // not a setup string
    std::vector<std::string> pictures;
    for (const Icon& i : desktop::PlanFolder(d, qz::Object{0x30001}).icons) pictures.push_back(i.picture);
    EXPECT_EQ(pictures, (std::vector<std::string>{"C:\\BRENVK21\\ICONS\\BEEP.ICO", "D:\\X.ICO", "", "", "", ""}));
    // The class list has no pictures.
    for (const Icon& i : desktop::PlanClassList(d, "QZ Class List").icons) EXPECT_EQ(i.picture, "") << i.title;
}

}  // namespace
