// The module placement and the desktop step on a machine made as `vyr new --demo` makes it,
// with the installer's state and the kit's files set up by hand as a transfer leaves them:
// Sample Programs on C:, Online Information on D:, Development Tools on E:.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "install/desktop/desktop.h"
#include "install/desktop/objects.h"
#include "platform/desktop/qz.h"
#include "platform/desktop/store.h"
#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "tests/install/desktop/groups.h"
#include "tests/support/testmachine.h"
#include "tools/vyr/vyr.h"

namespace fs = std::filesystem;

namespace {

using desktop_test::SetGroups;

class DesktopSteps : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/desktop-steps-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        vyr::NewOptions options;
        options.demo = true;
        options.programDir = fs::path(brv::test::BuildProgram("unpack")).parent_path().string();
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(vyr::NewMachine(base_ + "/m", options, notes, error)) << error;
        ASSERT_TRUE(krn::OpenMachineAt(base_ + "/m", error)) << error;
        SetGroups({'C', 1, 1}, {'D', 1, 1}, {'E', 1, 1});
        // What the transfer leaves that the steps use (QA's files go to the tools' VYRBIN).
        Write("C:\\BRENVK21\\SC\\QZCAR\\QZCAR.DLL", "car module 2.1");
        Write("D:\\BRENVK21\\BOOK\\HVX.DLL", "viewer module 2.1");
        Write("E:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC", "; book catalogue 2.1");
        Write("E:\\BRENVK21\\DLL\\QZCLSLST.DLL", "class list module 2.1");
        Write("C:\\BRENVK21\\READ.ME", "read me");
    }
    void TearDown() override {
        if (!base_.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base_);
    }

    static void Write(const char* path, const std::string& data) {
        std::string p = path;
        for (std::size_t at = p.find('\\', 3); at != std::string::npos; at = p.find('\\', at + 1))
            (void)krn::CreateDir(p.substr(0, at));
        ASSERT_EQ(krn::WriteWholeFile(path, data), krn::err::Ok) << path;
    }
    static std::string Read(const char* path) {
        std::string data;
        return krn::ReadWholeFile(path, data) == krn::err::Ok ? data : "(missing)";
    }
    static bool Exists(const char* path) {
        krn::FileStatus st;
        return krn::QueryPathInfo(path, st) == krn::err::Ok;
    }

    std::string base_;
};

// The desktop by object id: class, title, folder id and setup of every object that has an id.
struct Seen {
    std::string className, title, location, setup;
    qz::Object handle;
};
std::map<std::string, Seen> DesktopById() {
    qz::DesktopImage image;
    std::string error;
    EXPECT_TRUE(qz::ReadDesktop(image, error)) << error;
    std::map<qz::Object, std::string> idOf;
    for (const qz::StoredObject& o : image.objects) idOf[o.handle] = o.objectId;
    std::map<std::string, Seen> out;
    for (const qz::StoredObject& o : image.objects)
        if (!o.objectId.empty()) out[o.objectId] = {o.className, o.title, idOf[o.folder], o.setup, o.handle};
    return out;
}

std::vector<qz::StoredObject> ObjectsIn(const char* folderId) {
    qz::DesktopImage image;
    std::string error;
    EXPECT_TRUE(qz::ReadDesktop(image, error)) << error;
    qz::Object folder = qz::FindObject(folderId);
    std::vector<qz::StoredObject> out;
    for (const qz::StoredObject& o : image.objects)
        if (folder && o.folder == folder) out.push_back(o);
    return out;
}

TEST_F(DesktopSteps, PlacementMovesTheCatalogueAndPlacesTheModules) {
    Write("D:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC", "; an earlier catalogue on D:");
    PlaceModuleFiles();
    EXPECT_EQ(Read("E:\\BRENVK21\\BOOKCAT.ASC"), "; book catalogue 2.1");
    EXPECT_FALSE(Exists("E:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC"));
    EXPECT_EQ(Read("D:\\BRENVK21\\BOOKCAT.ASC"), "; an earlier catalogue on D:");
    EXPECT_FALSE(Exists("D:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC"));
    EXPECT_FALSE(Exists("C:\\BRENVK21\\BOOKCAT.ASC"));
    EXPECT_EQ(Read("D:\\BRENVK21\\DLL\\HVX.DLL"), "viewer module 2.1");
    EXPECT_EQ(Read("C:\\BRENVK21\\DLL\\QZCAR.DLL"), "car module 2.1");
    // Every ticked group's DLL directory is there; rows whose source names no file left
    // nothing behind, and no backup is left.
    for (const char* dll : {"C:\\BRENVK21\\DLL", "D:\\BRENVK21\\DLL", "E:\\BRENVK21\\DLL"}) {
        krn::FileStatus st;
        ASSERT_EQ(krn::QueryPathInfo(dll, st), krn::err::Ok) << dll;
        EXPECT_TRUE(st.attributes & krn::attr::Directory) << dll;
    }
    EXPECT_FALSE(Exists("C:\\BRENVK21\\DLL\\HELLO.EXE"));
    EXPECT_FALSE(Exists("E:\\BRENVK21\\DLL\\RAPIDEX.EXE"));
    for (const char* bak : {"C:\\BRENVK21\\DLL\\FILE.BAK", "D:\\BRENVK21\\DLL\\FILE.BAK", "E:\\BRENVK21\\DLL\\FILE.BAK"})
        EXPECT_FALSE(Exists(bak)) << bak;
    std::vector<std::string> dlls;
    for (const auto& e : fs::directory_iterator(base_ + "/m/drives/c/BRENVK21/DLL")) dlls.push_back(e.path().filename());
    EXPECT_EQ(dlls, std::vector<std::string>{"QZCAR.DLL"});

    // A second install: the catalogue has moved already, nothing changes.
    PlaceModuleFiles();
    EXPECT_EQ(Read("E:\\BRENVK21\\BOOKCAT.ASC"), "; book catalogue 2.1");
}

TEST_F(DesktopSteps, AModuleInUseIsReplacedAndItsHolderKeepsTheOldContents) {
    Write("D:\\BRENVK21\\DLL\\HVX.DLL", "viewer module 2.0");
    krn::HFile held;
    std::uint32_t action;
    ASSERT_EQ(krn::Open("D:\\BRENVK21\\DLL\\HVX.DLL", held, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                        krn::mode::ReadOnly | krn::mode::DenyWrite),
              krn::err::Ok);
    PlaceModuleFiles();
    EXPECT_EQ(Read("D:\\BRENVK21\\DLL\\HVX.DLL"), "viewer module 2.1");
    EXPECT_FALSE(Exists("D:\\BRENVK21\\DLL\\FILE.BAK"));
    char old[64] = {};
    std::uint32_t n = 0;
    ASSERT_EQ(krn::Read(held, old, sizeof old - 1, n), krn::err::Ok);
    EXPECT_STREQ(old, "viewer module 2.0");
    krn::Close(held);
}

TEST_F(DesktopSteps, AGroupInstalledEarlierInTheRunPlacesNoModules) {
    SetGroups({'C', 0, 1}, {'D', 0, 1}, {'E', 1, 1});
    PlaceModuleFiles();
    EXPECT_EQ(Read("E:\\BRENVK21\\BOOKCAT.ASC"), "; book catalogue 2.1");
    EXPECT_FALSE(Exists("D:\\BRENVK21\\DLL"));
    EXPECT_FALSE(Exists("C:\\BRENVK21\\DLL"));
}

TEST_F(DesktopSteps, ThreeGroupsGiveTheKitsFolderTreeAndItsObjects) {
    PlaceModuleFiles();
    CreateDesktopObjects();
    std::map<std::string, Seen> d = DesktopById();
    EXPECT_EQ(d["<BK_BRENVIK>"].location, "<QZ_DESKTOP>");
    EXPECT_EQ(d["<BK_BRENVIK>"].title, "Brenvik 2.1");
    EXPECT_EQ(d["<BK_BRENVIK>"].setup, "OBJECTID=<BK_BRENVIK>;ICONFILE=E:\\BRENVK21\\ICON\\UTILS.ICO;");
    for (const char* id : {"<BK_CSAMPLE>", "<BK_DEVINFO>", "<BK_DEVTOOLS>"}) {
        EXPECT_EQ(d[id].className, "QZFolder") << id;
        EXPECT_EQ(d[id].location, "<BK_BRENVIK>") << id;
    }
    // 29 samples and the car; 7 books and the quick-reference tool; 3 tools and the class list;
    // the one read-me shadow in the kit's folder, pointing at the last group's drive.
    EXPECT_EQ(ObjectsIn("<BK_CSAMPLE>").size(), 30u);
    EXPECT_EQ(ObjectsIn("<BK_DEVINFO>").size(), 8u);
    EXPECT_EQ(ObjectsIn("<BK_DEVTOOLS>").size(), 4u);
    EXPECT_EQ(ObjectsIn("<BK_BRENVIK>").size(), 4u);
    EXPECT_EQ(d["<BK_RAPIDEX>"].location, "<BK_DEVINFO>");
    EXPECT_EQ(d["<BK_BKREADME>"].className, "QZShadow");
    EXPECT_EQ(d["<BK_BKREADME>"].location, "<BK_BRENVIK>");
    EXPECT_EQ(d["<BK_BKREADME>"].setup, "ICONFILE=E:\\BRENVK21\\;SHADOWID=E:\\BRENVK21\\READ.ME;OBJECTID=<BK_BKREADME>;");
    EXPECT_EQ(d["<BK_HELLO>"].setup,
              "PROGTYPE=GX;STARTUPDIR=C:\\BRENVK21\\C\\SAMPLES\\HELLO;EXENAME=C:\\BRENVK21\\C\\SAMPLES\\HELLO\\HELLO.EXE;"
              "ICONFILE=C:\\BRENVK21\\ICON\\HELLO.ICO;OBJECTID=<BK_HELLO>;");
    EXPECT_EQ(d["<BK_KRNREF>"].setup,
              "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\BOOK;EXENAME=C:\\VYR\\VIEW.EXE;ICONFILE=D:\\BRENVK21\\ICON\\BOOK.ICO;"
              "PARAMETERS=KRNREF.INF;OBJECTID=<BK_KRNREF>;");
    // The classes of the class records, registered from the placed modules.
    EXPECT_EQ(d["<BK_QZCAR>"].className, "QZCar");
    EXPECT_EQ(d["<BK_QZCAR>"].location, "<BK_CSAMPLE>");
    EXPECT_EQ(d["<BK_CLIST>"].className, "QZKlist");
    EXPECT_EQ(d["<BK_CLIST>"].setup, "NODELETE=NO;OBJECTID=<BK_CLIST>;");
    char module[260];
    ASSERT_TRUE(qz::ClassModule("QZCar", module, sizeof module));
    EXPECT_STREQ(module, "C:\\BRENVK21\\DLL\\QZCAR.DLL");
    ASSERT_TRUE(qz::ClassModule("QZKlist", module, sizeof module));
    EXPECT_STREQ(module, "E:\\BRENVK21\\DLL\\QZCLSLST.DLL");
}

TEST_F(DesktopSteps, ASecondInstallReplacesEarlierObjectsByTitleAndLeavesExistingIdsAlone) {
    PlaceModuleFiles();
    CreateDesktopObjects();
    std::map<std::string, Seen> first = DesktopById();
    // An earlier release's Clock in the samples' folder, a Clock elsewhere, and a changed tool.
    qz::Object hello = first["<BK_HELLO>"].handle;
    ASSERT_TRUE(qz::DestroyObject(qz::FindObject("<BK_CLOCK>")));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Clock", "EXENAME=C:\\OLD\\CLOCK.EXE;OBJECTID=<OLD_CLOCK>", "<BK_CSAMPLE>",
                               qz::ifexists::Fail));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Clock", "EXENAME=C:\\MINE\\CLOCK.EXE;OBJECTID=<MY_CLOCK>", "<QZ_DESKTOP>",
                               qz::ifexists::Fail));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Dialog Editor", "EXENAME=C:\\MINE\\DLGEDIT.EXE;OBJECTID=<BK_DLGEDIT>",
                               "<BK_DEVTOOLS>", qz::ifexists::Replace));
    ASSERT_EQ(FindObjectByTitle("<BK_CSAMPLE>", "Clock"), qz::FindObject("<OLD_CLOCK>"));

    CreateDesktopObjects();
    std::map<std::string, Seen> d = DesktopById();
    EXPECT_EQ(d.count("<OLD_CLOCK>"), 0u);
    EXPECT_EQ(d["<BK_CLOCK>"].location, "<BK_CSAMPLE>");
    EXPECT_EQ(d["<MY_CLOCK>"].location, "<QZ_DESKTOP>");   // another folder: not touched
    EXPECT_EQ(d["<BK_DLGEDIT>"].setup, "EXENAME=C:\\MINE\\DLGEDIT.EXE;OBJECTID=<BK_DLGEDIT>;");
    EXPECT_EQ(d["<BK_HELLO>"].handle, hello);
    for (const char* id : {"<BK_BRENVIK>", "<BK_CSAMPLE>", "<BK_DEVINFO>", "<BK_DEVTOOLS>"})
        EXPECT_EQ(d[id].handle, first[id].handle) << id;
    // The class records' objects are made again.
    EXPECT_NE(d["<BK_QZCAR>"].handle, first["<BK_QZCAR>"].handle);
    EXPECT_NE(d["<BK_BKREADME>"].handle, first["<BK_BKREADME>"].handle);
    EXPECT_EQ(ObjectsIn("<BK_CSAMPLE>").size(), 30u);
}

TEST_F(DesktopSteps, OnlyTheToolsTickedTheQuickReferenceFindsNoInformationFolder) {
    SetGroups({'C', 0, 0}, {'D', 0, 0}, {'E', 1, 1});
    PlaceModuleFiles();
    CreateDesktopObjects();
    std::map<std::string, Seen> d = DesktopById();
    EXPECT_EQ(d.count("<BK_CSAMPLE>"), 0u);
    EXPECT_EQ(d.count("<BK_DEVINFO>"), 0u);
    EXPECT_EQ(d.count("<BK_RAPIDEX>"), 0u);   // its folder does not exist; the shell refused it
    EXPECT_EQ(ObjectsIn("<BK_DEVTOOLS>").size(), 4u);
    EXPECT_EQ(d["<BK_BKREADME>"].setup, "ICONFILE=E:\\BRENVK21\\;SHADOWID=E:\\BRENVK21\\READ.ME;OBJECTID=<BK_BKREADME>;");
}

TEST_F(DesktopSteps, AGroupInstalledEarlierInTheRunIsHandledAgainWhileItStaysTicked) {
    // Sample Programs was installed earlier in this run and stays ticked; Online Information
    // was unticked; only Development Tools is selected now.
    SetGroups({'C', 0, 1}, {'D', 0, 0}, {'E', 1, 1});
    Write("C:\\BRENVK21\\DLL\\QZCAR.DLL", "car module 2.1");   // placed by the earlier install
    CreateDesktopObjects();
    std::map<std::string, Seen> d = DesktopById();
    EXPECT_EQ(ObjectsIn("<BK_CSAMPLE>").size(), 30u);
    EXPECT_EQ(d.count("<BK_DEVINFO>"), 0u);
    EXPECT_EQ(ObjectsIn("<BK_DEVTOOLS>").size(), 4u);
    // The folders' icons are on the drive of the highest selected group.
    EXPECT_EQ(d["<BK_CSAMPLE>"].setup, "OBJECTID=<BK_CSAMPLE>;ICONFILE=E:\\BRENVK21\\ICON\\OSTUTOR.ICO;");
}

// The catalogue and the kit agree: every program, icon and module a record names is a file of
// the kit (its fixed-disk copy in E:\KIT holds the same names as the installed tree).
TEST_F(DesktopSteps, EveryFileTheCatalogueNamesIsOnTheKit) {
    auto onKit = [](const std::string& relative) { return Exists(("E:\\KIT\\" + relative).c_str()); };
    int checked = 0;
    for (int g = 0; g < DesktopGroupCount; ++g)
        for (const DesktopObjectRecord* r = DesktopGroups[g].objects; r->className; ++r) {
            SCOPED_TRACE(r->title);
            if (r->iconFile && *r->iconFile) {
                EXPECT_TRUE(onKit(r->iconFile)) << r->iconFile;
            }
            std::string file;   // the program, or the module the row needs
            if (std::strcmp(r->className, "QZProgram") != 0)
                file = r->placeModule ? std::string(r->startupDir) + r->executable
                       : *r->executable ? std::string("DLL\\") + r->executable
                                        : "";
            else if (std::strstr(r->executable, "VIEW.EXE"))
                file = std::string(r->startupDir) + "\\HVX.DLL";
            else
                file = r->executable;
            if (!file.empty()) {
                EXPECT_TRUE(onKit(file)) << file;
            }
            ++checked;
        }
    EXPECT_EQ(checked, 45);
    for (const DesktopGroupEntry& e : DesktopGroups) {
        EXPECT_TRUE(onKit(std::string("ICON\\") + e.folder->iconFile));
    }
    EXPECT_TRUE(onKit(std::string("ICON\\") + RootFolder.iconFile));
    EXPECT_TRUE(onKit("QA\\BOOKCAT.ASC"));
}

// An earlier object is replaced only when its whole title is the new one's, letter for letter
// in the same case: the user's own "Text" and "text editor" in the samples' folder stay when
// the kit's "Text Editor" is made, and only the earlier "Text Editor" goes. The user's objects
// are made first, so that a looser match would find them before the earlier release's.
TEST_F(DesktopSteps, AnEarlierObjectIsReplacedOnlyByItsWholeTitleInTheSameCase) {
    PlaceModuleFiles();
    CreateDesktopObjects();
    ASSERT_TRUE(qz::DestroyObject(qz::FindObject("<BK_EDIT>")));
    struct Own {
        const char* title;
        const char* id;
    } own[] = {{"Text", "<MY_TEXT>"}, {"text editor", "<MY_LOWER>"}, {"TEXT EDITOR", "<MY_UPPER>"},
               {"Text Editor", "<OLD_EDIT>"}};
    for (const Own& o : own)
        ASSERT_TRUE(qz::CreateObject("QZProgram", o.title,
                                     (std::string("EXENAME=C:\\MINE\\EDIT.EXE;OBJECTID=") + o.id).c_str(), "<BK_CSAMPLE>",
                                     qz::ifexists::Fail))
            << o.title;

    CreateDesktopObjects();
    std::map<std::string, Seen> d = DesktopById();
    for (const char* id : {"<MY_TEXT>", "<MY_LOWER>", "<MY_UPPER>"}) {
        EXPECT_EQ(d.count(id), 1u) << id << " was destroyed";
        EXPECT_EQ(d[id].location, "<BK_CSAMPLE>") << id;
    }
    EXPECT_EQ(d.count("<OLD_EDIT>"), 0u) << "the earlier \"Text Editor\" stayed";
    EXPECT_EQ(d["<BK_EDIT>"].title, "Text Editor");
    EXPECT_EQ(d["<BK_EDIT>"].location, "<BK_CSAMPLE>");
}

// The quick-reference tool goes into the information folder, but the earlier release's one is
// looked for in the tools' folder: an old "Rapidex" there is replaced, and one the user keeps
// in the information folder stays.
TEST_F(DesktopSteps, AnEarlierQuickReferenceIsLookedForInTheToolsFolder) {
    PlaceModuleFiles();
    CreateDesktopObjects();
    ASSERT_TRUE(qz::DestroyObject(qz::FindObject("<BK_RAPIDEX>")));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Rapidex", "EXENAME=C:\\OLD\\RAPIDEX.EXE;OBJECTID=<OLD_RAPIDEX>",
                                 "<BK_DEVTOOLS>", qz::ifexists::Fail));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Rapidex", "EXENAME=C:\\MINE\\RAPIDEX.EXE;OBJECTID=<MY_RAPIDEX>",
                                 "<BK_DEVINFO>", qz::ifexists::Fail));

    CreateDesktopObjects();
    std::map<std::string, Seen> d = DesktopById();
    EXPECT_EQ(d.count("<OLD_RAPIDEX>"), 0u) << "the earlier one in the tools' folder stayed";
    EXPECT_EQ(d["<MY_RAPIDEX>"].location, "<BK_DEVINFO>");
    EXPECT_EQ(d["<BK_RAPIDEX>"].location, "<BK_DEVINFO>");
}

TEST(FindTextInBlockTest, TheTextAndItsZeroByteInsideTheBlock) {
    const unsigned char block[] = {'x', 'Q', 'Z', 0, 'Q', 'Z', 'A', 0, 'Q', 'Z'};
    EXPECT_EQ(FindTextInBlock("QZ", block, sizeof block), block + 1);
    EXPECT_EQ(FindTextInBlock("QZA", block, sizeof block), block + 4);
    EXPECT_EQ(FindTextInBlock("Z", block, sizeof block), block + 2);
    // "QZ" at the very end has no zero byte inside the block: not found, and nothing past
    // the block's end is read.
    EXPECT_EQ(FindTextInBlock("QZ", block + 4, 6), nullptr);
    EXPECT_EQ(FindTextInBlock("QZA", block, 7), nullptr);
    EXPECT_EQ(FindTextInBlock("QZB", block, sizeof block), nullptr);
    EXPECT_EQ(FindTextInBlock("QZ", block, 0), nullptr);
}

}  // namespace
