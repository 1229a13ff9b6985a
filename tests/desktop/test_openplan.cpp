// What opening a desktop object does, decided from a picture of the desktop alone.
#include <gtest/gtest.h>

#include "platform/desktop/openplan.h"

namespace {

using qz::Object;
using qz::OpenKind;

// Builds the picture shared by the tests below, one object per rule of PlanOpen. The handles are
// the keys the tests look up, so changing one here means changing the matching rows and checks
// there.
qz::DesktopImage Image() {
    qz::DesktopImage d;
    // Arguments follow the member order of the aggregate pushed below: handle, folder handle,
    // class, title, object id, setup string. An empty id leaves an object that no SHADOWID can
    // name.
    auto add = [&](std::uint32_t h, std::uint32_t folder, const char* cls, const char* title, const char* id,
                   const char* setup) {
        d.objects.push_back({Object{h}, Object{folder}, cls, title, id, setup});
    };
    // Folder handle 0 marks the root: no object in the picture has that handle.
    add(0x30001, 0, "QZFolder", "Desktop", "<QZ_DESKTOP>", "OBJECTID=<QZ_DESKTOP>;");
    add(0x30002, 0x30001, "QZFolder", "Brenvik 2.1", "<BK_BRENVIK>", "OBJECTID=<BK_BRENVIK>;");
    add(0x10001, 0x30002, "QZProgram", "Beep (Assembler)", "<BK_BEEP>",
        "PROGTYPE=FULLSCREEN;STARTUPDIR=C:\\BRENVK21\\ASM\\SAMPLES;EXENAME=C:\\BRENVK21\\ASM\\SAMPLES\\BEEP.EXE;"
        "OBJECTID=<BK_BEEP>;");
    add(0x10002, 0x30002, "QZProgram", "GX Reference", "<BK_GXREF>",
        "PROGTYPE=GX;STARTUPDIR=E:\\BRENVK21\\BOOK;EXENAME=C:\\VYR\\VIEW.EXE;PARAMETERS=GXREF;OBJECTID=<BK_GXREF>;");
    // SHADOWID takes two forms: a file path, as here, or an object id in angle brackets, as in the
    // next entry.
    add(0x10003, 0x30002, "QZShadow", "Brenvik Read Me", "<BK_BKREADME>",
        "ICONFILE=D:\\BRENVK21\\;SHADOWID=D:\\BRENVK21\\READ.ME;OBJECTID=<BK_BKREADME>;");
    add(0x10004, 0x30002, "QZShadow", "Beep shadow", "", "SHADOWID=<BK_BEEP>;");
    add(0x10005, 0x30002, "QZShadow", "Folder shadow", "", "SHADOWID=<BK_BRENVIK>;");
    // This shadow leads into the ring of the next two without being part of it: SH1, SH2, SH1
    // again. A search that only watched for its own starting object would never end here.
    add(0x10006, 0x30002, "QZShadow", "Shadow of a shadow", "", "SHADOWID=<SH1>;");
    add(0x10007, 0x30002, "QZShadow", "Ring 1", "<SH1>", "SHADOWID=<SH2>;");
    add(0x10008, 0x30002, "QZShadow", "Ring 2", "<SH2>", "SHADOWID=<SH1>;");
    add(0x10009, 0x30002, "QZShadow", "Gone", "", "SHADOWID=<NOBODY>;");
    add(0x1000A, 0x30002, "QZShadow", "Program file", "", "SHADOWID=D:\\TOOLS\\RUN.EXE;");
    // The space in the name makes the plan wrap the path in double quotes. The next entry's name
    // holds a double quote itself and is refused.
    add(0x1000B, 0x30002, "QZShadow", "Spaced", "", "SHADOWID=D:\\MY NOTES.TXT;");
    add(0x1000C, 0x30002, "QZShadow", "Quoted", "", "SHADOWID=D:\\A\"B.TXT;");
    add(0x1000D, 0x30002, "QZKlist", "QZ Class List", "<BK_CLIST>", "NODELETE=NO;OBJECTID=<BK_CLIST>;");
    add(0x1000E, 0x30002, "BKSample", "Sample object", "<BK_SAMPLEOBJ>", "OBJECTID=<BK_SAMPLEOBJ>;");
    add(0x1000F, 0x30002, "QZProgram", "No program", "", "PROGTYPE=GX;");
    add(0x10010, 0x30002, "QZShadow", "Empty shadow", "", "ICONFILE=D:\\;");
    add(0x10011, 0x30002, "QZProgram", "Script", "", "PROGTYPE=WINDOWABLEVIO;STARTUPDIR=C:\\R;EXENAME=C:\\R\\SYSINFO.CMD;");
    // The lower-case extension checks that .cmd counts as a script just like .CMD above. Only the
    // script's path is quoted; the parameters A B follow it unchanged.
    add(0x10012, 0x30002, "QZProgram", "Script with words", "",
        "PROGTYPE=WINDOWABLEVIO;EXENAME=C:\\MY R\\run.cmd;PARAMETERS=A B;");
    // Both classes are registered, yet they open differently: QZKlist gives the class list, while
    // BKSample is refused with its class named in the reason.
    d.classes = {{"BKSample", "C:\\BRENVK21\\DLL\\SAMPLE.DLL"}, {"QZKlist", "D:\\BRENVK21\\DLL\\QZCLSLST.DLL"}};
    return d;
}

struct Case {
    std::uint32_t handle;
    OpenKind kind;
    // Differs from `handle` only when a shadow names another object: 0x10004 gives 0x10001. A
    // shadow of a file keeps its own handle, and so does a refusal, even for 0x1FFFF, which is not
    // in the picture.
    std::uint32_t opened;   // the object the plan opens
    const char* program;
    const char* parameters;
    const char* startupDir;
    // Empty unless the plan is refused; the text is a predicate without its subject.
    const char* reason;
};

TEST(OpenPlan, EachClassOpensTheWayItSays) {
    const qz::DesktopImage d = Image();
    const Case cases[] = {
        {0x30002, OpenKind::Folder, 0x30002, "", "", "", ""},
        {0x10001, OpenKind::Program, 0x10001, "C:\\BRENVK21\\ASM\\SAMPLES\\BEEP.EXE", "", "C:\\BRENVK21\\ASM\\SAMPLES", ""},
        {0x10002, OpenKind::Program, 0x10002, "C:\\VYR\\VIEW.EXE", "GXREF", "E:\\BRENVK21\\BOOK", ""},
        // A shadow of a file opens the file in the viewer on the boot drive (here F:).
        {0x10003, OpenKind::Program, 0x10003, "F:\\VYR\\VIEW.EXE", "D:\\BRENVK21\\READ.ME", "", ""},
        // A shadow of an object opens that object, also through a second shadow.
        {0x10004, OpenKind::Program, 0x10001, "C:\\BRENVK21\\ASM\\SAMPLES\\BEEP.EXE", "", "C:\\BRENVK21\\ASM\\SAMPLES", ""},
        {0x10005, OpenKind::Folder, 0x30002, "", "", "", ""},
        {0x10006, OpenKind::Refused, 0x10006, "", "", "", "is a shadow in a ring of shadows"},
        {0x10009, OpenKind::Refused, 0x10009, "", "", "", "is a shadow of <NOBODY>, which does not exist"},
        {0x1000A, OpenKind::Program, 0x1000A, "D:\\TOOLS\\RUN.EXE", "", "", ""},
        {0x1000B, OpenKind::Program, 0x1000B, "F:\\VYR\\VIEW.EXE", "\"D:\\MY NOTES.TXT\"", "", ""},
        {0x1000C, OpenKind::Refused, 0x1000C, "", "", "", "is a shadow of a file whose name holds a double quote"},
        {0x1000D, OpenKind::ClassList, 0x1000D, "", "", "", ""},
        {0x1000E, OpenKind::Refused, 0x1000E, "", "", "",
         "is an object of class BKSample, which opens through its class's module"},
        {0x1000F, OpenKind::Refused, 0x1000F, "", "", "", "has no EXENAME"},
        {0x10010, OpenKind::Refused, 0x10010, "", "", "", "is a shadow without SHADOWID"},
        {0x1FFFF, OpenKind::Refused, 0x1FFFF, "", "", "", "no longer exists"},
        // A command script is run by the command shell on the boot drive.
        {0x10011, OpenKind::Program, 0x10011, "F:\\VYR\\VYRSH.EXE", "/C C:\\R\\SYSINFO.CMD", "C:\\R", ""},
        {0x10012, OpenKind::Program, 0x10012, "F:\\VYR\\VYRSH.EXE", "/C \"C:\\MY R\\run.cmd\" A B", "", ""},
    };
    for (const Case& c : cases) {
        // All rows fail on the same source lines, so the trace adds the handle in hex, as the
        // table writes it.
        SCOPED_TRACE(testing::Message() << std::hex << c.handle);
        // No setup string in the picture uses F:, so an F: in a result can only come from this
        // argument. Object 0x10002 still expects C:\VYR\VIEW.EXE, because an EXENAME is taken as
        // written.
        const qz::OpenPlan p = qz::PlanOpen(d, Object{c.handle}, 'F');
        // EXPECT rather than ASSERT, so one wrong field does not hide the others or the remaining
        // rows.
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.object, Object{c.opened});
        EXPECT_EQ(p.program, c.program);
        EXPECT_EQ(p.parameters, c.parameters);
        EXPECT_EQ(p.startupDir, c.startupDir);
        EXPECT_EQ(p.reason, c.reason);
    }
}

TEST(OpenPlan, OnlyProgramsOfTheWindowSystemAndTheViewerAreWindowed) {
    const qz::DesktopImage d = Image();
    EXPECT_FALSE(qz::PlanOpen(d, Object{0x10001}, 'C').windowed);   // FULLSCREEN
    EXPECT_TRUE(qz::PlanOpen(d, Object{0x10002}, 'C').windowed);    // GX
    // The setup string has no PROGTYPE; the plan is windowed because the viewer was chosen to show
    // the file.
    EXPECT_TRUE(qz::PlanOpen(d, Object{0x10003}, 'C').windowed);    // a file in the viewer
    EXPECT_FALSE(qz::PlanOpen(d, Object{0x1000A}, 'C').windowed);   // a program file: unknown
}

// A shadow of an object takes its target's title, so "Beep shadow" does not appear. A shadow of a
// file has no target object and keeps its own title.
TEST(OpenPlan, TheTitleIsThatOfWhatOpens) {
    const qz::DesktopImage d = Image();
    EXPECT_EQ(qz::PlanOpen(d, Object{0x10004}, 'C').title, "Beep (Assembler)");
    EXPECT_EQ(qz::PlanOpen(d, Object{0x10003}, 'C').title, "Brenvik Read Me");
    EXPECT_EQ(qz::PlanOpen(d, Object{0x10005}, 'C').title, "Brenvik 2.1");
}

}  // namespace
