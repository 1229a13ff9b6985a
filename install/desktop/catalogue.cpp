// The kit's desktop catalogue: folders, program objects, book objects, shadows, class records.
#include "install/desktop/catalogue.h"

namespace {

// A program object: it runs `executable` (relative to the kit's root, or the book viewer) in
// `startupDir`. The module placement looks at every program row.
constexpr DesktopObjectRecord Program(const char* type, const char* startupDir, const char* executable,
                                      const char* iconFile, const char* title, const char* parameters,
                                      const char* objectId) {
    // The initialiser is positional, so the values must stay in the field order of
    // DesktopObjectRecord. An absent `extraSetup` and `objectClass` fit a program row, since the
    // setup string builder reads neither for kind 1. An empty `iconFile` still writes an ICONFILE
    // item that holds just the kit's root; pass nullptr to leave the item out.
    return {"QZProgram", type, nullptr, startupDir, executable, iconFile, title, parameters, nullptr, 1, objectId};
}

// A book: the viewer on the boot drive shows a book (or the books a variable lists) of BOOK\.
constexpr DesktopObjectRecord Book(const char* title, const char* parameters, const char* objectId) {
    // The viewer's path starts with a backslash because BuildSetupString puts the boot drive
    // straight in front of it, not the group's drive and the kit's root. BOOK serves twice: as the
    // start directory of the object, and as the directory from which the placement takes HVX.DLL
    // for the row.
    return Program("GX", "BOOK", "\\VYR\\VIEW.EXE", "ICON\\BOOK.ICO", title, parameters, objectId);
}

// The shadow of the kit's read-me, the last row of every group; it goes into the kit's folder.
constexpr DesktopObjectRecord ReadMeShadow() {
    // The class name ShadowClass makes BuildSetupString write the parameter READ.ME as a SHADOWID
    // item with the group's drive and the kit's root, not as PARAMETERS. `placeModule` is 0, so
    // the placement passes the row over. The same object id stands in every group's list, and the
    // object step replaces what exists, so several ticked groups still give one shadow.
    return {"QZObject", nullptr, nullptr, "", "", "", "Brenvik Read Me", "READ.ME", ShadowClass, 0, ReadMeShadowId};
}

// The loops over a list test `className` alone and know no length. A list without this row as its
// last would be read past its end by DesktopRecordCount and by both planners.
constexpr DesktopObjectRecord EndOfList() {
    return {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
}

// Rows are planned in the order they stand here. Keep ids and titles of program rows unique within
// a list: a row whose id already exists is skipped, and an object in the group's folder with the
// same title is destroyed before the new one is made. The Car row's start directory ends in a
// backslash because the placement joins it to QZCAR.DLL without a separator, giving
// SC\QZCAR\QZCAR.DLL under the kit's root.
const DesktopObjectRecord SampleObjects[] = {
    // Text-mode samples
    Program("FULLSCREEN", "ASM\\SAMPLES", "ASM\\SAMPLES\\BEEP.EXE", "", "Beep (Assembler)", nullptr, "<BK_BEEP>"),
    Program("WINDOWABLEVIO", "REXX\\SAMPLES", "REXX\\SAMPLES\\BACKUP.CMD", "ICON\\REXX.ICO", "Backup (REXX)", nullptr,
            "<BK_RXBACKUP>"),
    Program("WINDOWABLEVIO", "REXX\\SAMPLES", "REXX\\SAMPLES\\DIRLIST.CMD", "ICON\\REXX.ICO", "Directory List (REXX)",
            nullptr, "<BK_RXDIRLIST>"),
    Program("WINDOWABLEVIO", "REXX\\SAMPLES", "REXX\\SAMPLES\\SYSINFO.CMD", "ICON\\REXX.ICO",
            "System Information (REXX)", nullptr, "<BK_RXSYSINFO>"),
    Program("WINDOWABLEVIO", "C\\SAMPLES\\SEMAPH", "C\\SAMPLES\\SEMAPH\\SEMAPH.EXE", "ICON\\SEMAPH.ICO", "Semaphores",
            nullptr, "<BK_SEMAPH>"),
    Program("WINDOWABLEVIO", "C\\SAMPLES\\PIPES", "C\\SAMPLES\\PIPES\\PIPES.EXE", "ICON\\PIPES.ICO", "Pipes", nullptr,
            "<BK_PIPES>"),
    Program("WINDOWABLEVIO", "C\\SAMPLES\\QUEUES", "C\\SAMPLES\\QUEUES\\QUEUES.EXE", "ICON\\QUEUES.ICO", "Queues",
            nullptr, "<BK_QUEUES>"),
    // Window-system samples
    Program("GX", "C\\SAMPLES\\HELLO", "C\\SAMPLES\\HELLO\\HELLO.EXE", "ICON\\HELLO.ICO", "Hello", nullptr,
            "<BK_HELLO>"),
    Program("GX", "C\\SAMPLES\\CLOCK", "C\\SAMPLES\\CLOCK\\CLOCK.EXE", "ICON\\CLOCK.ICO", "Clock", nullptr,
            "<BK_CLOCK>"),
    Program("GX", "C\\SAMPLES\\THREADS", "C\\SAMPLES\\THREADS\\THREADS.EXE", "ICON\\THREADS.ICO", "Threads", nullptr,
            "<BK_THREADS>"),
    Program("GX", "C\\SAMPLES\\FILEDLG", "C\\SAMPLES\\FILEDLG\\FILEDLG.EXE", "ICON\\FILEDLG.ICO", "File Dialog",
            nullptr, "<BK_FILEDLG>"),
    Program("GX", "C\\SAMPLES\\TEMPLATE", "C\\SAMPLES\\TEMPLATE\\TEMPLATE.EXE", "ICON\\TEMPLATE.ICO",
            "Program Template", nullptr, "<BK_TEMPLATE>"),
    Program("GX", "C\\SAMPLES\\PAINT", "C\\SAMPLES\\PAINT\\PAINT.EXE", "ICON\\PAINT.ICO", "Paint", nullptr,
            "<BK_PAINT>"),
    Program("GX", "C\\SAMPLES\\CALC", "C\\SAMPLES\\CALC\\CALC.EXE", "ICON\\CALC.ICO", "Calculator", nullptr,
            "<BK_CALC>"),
    Program("GX", "C\\SAMPLES\\EDIT", "C\\SAMPLES\\EDIT\\EDIT.EXE", "ICON\\EDIT.ICO", "Text Editor", nullptr,
            "<BK_EDIT>"),
    Program("GX", "C\\SAMPLES\\PUZZLE", "C\\SAMPLES\\PUZZLE\\PUZZLE.EXE", "ICON\\PUZZLE.ICO", "Puzzle", nullptr,
            "<BK_PUZZLE>"),
    Program("GX", "C\\SAMPLES\\SCROLL", "C\\SAMPLES\\SCROLL\\SCROLL.EXE", "ICON\\SCROLL.ICO", "Scrolling", nullptr,
            "<BK_SCROLL>"),
    Program("GX", "C\\SAMPLES\\DRAW", "C\\SAMPLES\\DRAW\\DRAW.EXE", "ICON\\DRAW.ICO", "Drawing", nullptr,
            "<BK_DRAW>"),
    Program("GX", "C\\SAMPLES\\MOUSE", "C\\SAMPLES\\MOUSE\\MOUSE.EXE", "ICON\\MOUSE.ICO", "Mouse", nullptr,
            "<BK_MOUSE>"),
    Program("GX", "C\\SAMPLES\\KEYS", "C\\SAMPLES\\KEYS\\KEYS.EXE", "ICON\\KEYS.ICO", "Keyboard", nullptr,
            "<BK_KEYS>"),
    Program("GX", "C\\SAMPLES\\TIMER", "C\\SAMPLES\\TIMER\\TIMER.EXE", "ICON\\TIMER.ICO", "Timer", nullptr,
            "<BK_TIMER>"),
    Program("GX", "C\\SAMPLES\\PRINT", "C\\SAMPLES\\PRINT\\PRINT.EXE", "ICON\\PRINT.ICO", "Printing", nullptr,
            "<BK_PRINT>"),
    Program("GX", "C\\SAMPLES\\FONTS", "C\\SAMPLES\\FONTS\\FONTS.EXE", "ICON\\FONTS.ICO", "Fonts", nullptr,
            "<BK_FONTS>"),
    Program("GX", "C\\SAMPLES\\MENUS", "C\\SAMPLES\\MENUS\\MENUS.EXE", "ICON\\MENUS.ICO", "Menus", nullptr,
            "<BK_MENUS>"),
    Program("GX", "C\\SAMPLES\\CLIPBRD", "C\\SAMPLES\\CLIPBRD\\CLIPBRD.EXE", "ICON\\CLIPBRD.ICO", "Clipboard",
            nullptr, "<BK_CLIPBRD>"),
    Program("GX", "C\\SAMPLES\\DRAGDROP", "C\\SAMPLES\\DRAGDROP\\DRAGDROP.EXE", "ICON\\DRAGDROP.ICO",
            "Drag and Drop", nullptr, "<BK_DRAGDROP>"),
    Program("GX", "CPLUS\\SAMPLES\\SHAPES", "CPLUS\\SAMPLES\\SHAPES\\SHAPES.EXE", "ICON\\SHAPES.ICO", "Shapes (C++)",
            nullptr, "<BK_SHAPES>"),
    Program("GX", "CPLUS\\SAMPLES\\LIST", "CPLUS\\SAMPLES\\LIST\\LIST.EXE", "ICON\\LIST.ICO", "List (C++)", nullptr,
            "<BK_LIST>"),
    // The sample book, shown by the book viewer from the samples' BOOK directory.
    Program("GX", "C\\SAMPLES\\BOOK", "\\VYR\\VIEW.EXE", "ICON\\BOOK.ICO", "Sample Book", "SAMPLE.INF",
            "<BK_SAMPBOOK>"),
    // The object-class sample: its class lives in a module of its own, which the module
    // placement copies from the sample's directory into DLL\.
    {"QZObject", nullptr, nullptr, "SC\\QZCAR\\", "QZCAR.DLL", "ICON\\QZCAR.ICO", "Car", nullptr, "QZCar", 1,
     "<BK_QZCAR>"},
    ReadMeShadow(),
    EndOfList(),
};

// Parameters reach the viewer unchanged as the PARAMETERS item, so GXREF and GXREF.INF are two
// different requests. Every book row leads to the same module copy, BOOK\HVX.DLL to DLL\HVX.DLL,
// and repeating it merely replaces the file with itself.
const DesktopObjectRecord InformationObjects[] = {
    Book("VYR Programming Reference", "PROGREF21", "<BK_PROGREF>"),
    Book("Brenvik Reference Library", "GXREF", "<BK_LIBRARY>"),
    Book("VYR Kernel Reference", "KRNREF.INF", "<BK_KRNREF>"),
    Book("GX Window System Reference", "GXREF.INF", "<BK_GXREF>"),
    Book("Desktop Classes Reference", "QZREF.INF", "<BK_QZREF>"),
    Book("Brenvik Tools Reference", "TOOLSREF.INF", "<BK_TOOLSREF>"),
    Book("C Language Reference", "CREF.INF", "<BK_CREF>"),
    ReadMeShadow(),
    EndOfList(),
};

// This group comes after the information group, so when both are ticked the information folder is
// planned before Rapidex is put into it. The class list row has `placeModule` 0: nothing is copied
// for it, and QZCLSLST.DLL is registered from where it lies in DLL\. Its setup string comes out as
// NODELETE=NO;OBJECTID=<BK_CLIST>; because the absent icon and parameters write nothing.
const DesktopObjectRecord ToolObjects[] = {
    // The quick-reference tool goes into the information folder.
    Program("GX", "VYRBIN", "VYRBIN\\RAPIDEX.EXE", "VYRBIN\\RAPIDEX.ICO", "Rapidex", nullptr, QuickReferenceId),
    Program("GX", "VYRBIN", "VYRBIN\\RCOMP.EXE", "ICON\\RCOMP.ICO", "Resource Compiler", nullptr, "<BK_RCOMP>"),
    Program("GX", "VYRBIN", "VYRBIN\\DLGEDIT.EXE", "ICON\\DLGEDIT.ICO", "Dialog Editor", nullptr, "<BK_DLGEDIT>"),
    Program("GX", "VYRBIN", "VYRBIN\\ICONEDIT.EXE", "ICON\\ICONEDIT.ICO", "Icon Editor", nullptr, "<BK_ICONEDIT>"),
    // The class list: its class is registered from QZCLSLST.DLL before the object is made.
    {"QZObject", nullptr, "NODELETE=NO", nullptr, "QZCLSLST.DLL", nullptr, "QZ Class List", nullptr, "QZKlist", 0,
     "<BK_CLIST>"},
    ReadMeShadow(),
    EndOfList(),
};

const DesktopFolderRecord GroupFolders[DesktopGroupCount] = {
    {"QZFolder", "Sample Programs", KitFolderId, "<BK_CSAMPLE>", "OBJECTID=<BK_CSAMPLE>", nullptr, "OSTUTOR.ICO"},
    {"QZFolder", "Brenvik Information", KitFolderId, InformationFolderId, "OBJECTID=<BK_DEVINFO>", nullptr,
     "ICONINFO.ICO"},
    {"QZFolder", "GX Development Tools", KitFolderId, "<BK_DEVTOOLS>", "OBJECTID=<BK_DEVTOOLS>", nullptr,
     "FXICON.ICO"},
};

}  // namespace

// The id in the setup text must equal KitFolderId, which PlanDesktopObjects passes in for the
// lookup and which the group folders name as their location.
const DesktopFolderRecord RootFolder = {"QZFolder", "Brenvik 2.1", DesktopId,  nullptr,
                                        "OBJECTID=<BK_BRENVIK>", nullptr, "UTILS.ICO"};

// The index is shared with `Groups`, from which the planners take the drive and `selected`, so the
// order here must match it. With every tick starting at 0, no group folder or object is planned
// until the window sets one.
DesktopGroupEntry DesktopGroups[DesktopGroupCount] = {
    {0, SampleObjects, &GroupFolders[0]},
    {0, InformationObjects, &GroupFolders[1]},
    {0, ToolObjects, &GroupFolders[2]},
};

// Walks the list up to the first record without a class name. Group 1 gives 8, seven books and the
// read-me shadow; group 2 gives 6. A group outside the table counts as empty.
int DesktopRecordCount(int group) {
    if (group < 0 || group >= DesktopGroupCount) return 0;
    int n = 0;
    while (DesktopGroups[group].objects[n].className != nullptr) ++n;
    return n;
}
