// The desktop that the real installer leaves, on machines made by `vyr new --demo`: the
// installer runs from the kit's fixed-disk copy in E:\KIT on the headless display with a
// scenario of user steps; the tests read the desktop afterwards with `vyr desk --json` and
// `vyr desk`, and the files through the machine's kernel. BRENVIK_UPDATE_SNAPSHOTS=1 rewrites
// the golden picture in tests/e2e/desktop/golden.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/help/library.h"
#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "tests/e2e/desktop/deskjson.h"
#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;
using desk_e2e::DeskImage;
using desk_e2e::DeskObject;

namespace {

using brv::test::ReadHost;

const char* const kLabels[3] = {"Sample Programs  (8.1MB)", "Online Information  (7.4MB)",
                                "Development Tools  (9.9MB)"};

// The steps of one install: tick the groups, put each on its drive, install, wait for every
// group's result line. `drives` holds a letter per group, blank for a group left unticked.
std::string InstallSteps(const std::string& drives) {
    std::string s;
    for (int g = 0; g < 3; ++g)
        if (drives[static_cast<std::size_t>(g)] != ' ') s += "click \"" + std::string(kLabels[g]) + "\"\n";
    s += "menu \"Options\" \"Set drives...\"\n"
         "wait window 100\n";
    int row = 0;
    for (int g = 0; g < 3; ++g)
        if (drives[static_cast<std::size_t>(g)] != ' ')
            s += "pick #" + std::to_string(210 + row++) + " \"" + std::string(1, drives[static_cast<std::size_t>(g)]) +
                 "\"\n";
    s += "click \"OK\"\n"
         "wait gone 100\n"
         "menu \"Options\" \"Install\"\n";
    for (int g = 0; g < 3; ++g)
        if (drives[static_cast<std::size_t>(g)] != ' ')
            s += "wait text #" + std::to_string(10 + g) + " \"- Install successful on drive " +
                 std::string(1, drives[static_cast<std::size_t>(g)]) + "\" 120\n";
    return s;
}

// Start-up without a help library, and leaving with the restart notice after an install.
using brv::test::kStart;
const std::string kExitAfterInstall = brv::test::kExitWithRestartNotice;

class DesktopE2E : public brv::test::InstallRun {
protected:
    void SetUp() override {
        InstallRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        holder_ = brv::test::BuildProgram("desktop_holder_helper");
        std::string error;
        ASSERT_TRUE(krn::OpenMachineAt(dir_, error)) << error;
    }

    // Runs the installer from the kit's fixed-disk copy E:\KIT with the scenario; answers its
    // exit code.
    int Install(const std::string& scenario) { return Run(scenario, "E:\\KIT\\INSTALL.EXE"); }

    // `vyr desk DIR ARGS...`; answers its exit code.
    int Desk(const std::vector<std::string>& args, std::string& out) {
        std::vector<std::string> argv = {vyr_, "desk", dir_};
        argv.insert(argv.end(), args.begin(), args.end());
        return brv::test::RunCapture(argv, out);
    }
    DeskImage ReadDesk() {
        std::string out, error;
        DeskImage image;
        EXPECT_EQ(Desk({"--json"}, out), 0) << out;
        EXPECT_TRUE(desk_e2e::ParseDeskJson(out, image, error)) << error << "\n" << out;
        return image;
    }

    static std::string Read(const std::string& vyrPath) {
        std::string data;
        return krn::ReadWholeFile(vyrPath, data) == krn::err::Ok ? data : "(missing)";
    }
    static bool Exists(const std::string& vyrPath) {
        krn::FileStatus st;
        return krn::QueryPathInfo(vyrPath, st) == krn::err::Ok;
    }

    std::string holder_;
};

// Object ids of a folder's contents, in order.
std::vector<std::string> IdsIn(const DeskImage& d, const std::string& folderId) {
    std::vector<std::string> ids;
    if (const std::vector<DeskObject>* c = d.Contents(folderId))
        for (const DeskObject& o : *c) ids.push_back(o.objectId);
    return ids;
}

TEST_F(DesktopE2E, ThreeGroupsOnCDEGiveTheKitsFolderTree) {
    ASSERT_EQ(Install(kStart + InstallSteps("CDE") + kExitAfterInstall), 0) << Output();
    DeskImage d = ReadDesk();

    // The kit's folder on the desktop, its three group folders and the read-me shadow.
    EXPECT_EQ(IdsIn(d, "<QZ_DESKTOP>"), std::vector<std::string>{"<BK_BRENVIK>"});
    EXPECT_EQ(IdsIn(d, "<BK_BRENVIK>"),
              (std::vector<std::string>{"<BK_CSAMPLE>", "<BK_DEVINFO>", "<BK_DEVTOOLS>", "<BK_BKREADME>"}));
    const DeskObject* root = d.Find("<BK_BRENVIK>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className, "QZFolder");
    EXPECT_EQ(root->title, "Brenvik 2.1");
    EXPECT_EQ(root->setup, "OBJECTID=<BK_BRENVIK>;ICONFILE=E:\\BRENVK21\\ICON\\UTILS.ICO;");
    struct Folder {
        const char* id;
        const char* title;
        const char* icon;
        std::size_t objects;
    };
    for (Folder f : {Folder{"<BK_CSAMPLE>", "Sample Programs", "OSTUTOR.ICO", 30},
                     Folder{"<BK_DEVINFO>", "Brenvik Information", "ICONINFO.ICO", 8},
                     Folder{"<BK_DEVTOOLS>", "GX Development Tools", "FXICON.ICO", 4}}) {
        const DeskObject* o = d.Find(f.id);
        ASSERT_NE(o, nullptr) << f.id;
        EXPECT_EQ(o->className, "QZFolder");
        EXPECT_EQ(o->title, f.title);
        EXPECT_EQ(o->setup, std::string("OBJECTID=") + f.id + ";ICONFILE=E:\\BRENVK21\\ICON\\" + f.icon + ";");
        EXPECT_EQ(o->contents.size(), f.objects) << f.id;
    }

    // Objects of each kind with their class, title, id and setup string.
    struct Object {
        const char* id;
        const char* folder;
        const char* className;
        const char* title;
        const char* setup;
    };
    const Object objects[] = {
        {"<BK_HELLO>", "<BK_CSAMPLE>", "QZProgram", "Hello",
         "PROGTYPE=GX;STARTUPDIR=C:\\BRENVK21\\C\\SAMPLES\\HELLO;EXENAME=C:\\BRENVK21\\C\\SAMPLES\\HELLO\\HELLO.EXE;"
         "ICONFILE=C:\\BRENVK21\\ICON\\HELLO.ICO;OBJECTID=<BK_HELLO>;"},
        {"<BK_BEEP>", "<BK_CSAMPLE>", "QZProgram", "Beep (Assembler)",
         "PROGTYPE=FULLSCREEN;STARTUPDIR=C:\\BRENVK21\\ASM\\SAMPLES;EXENAME=C:\\BRENVK21\\ASM\\SAMPLES\\BEEP.EXE;"
         "ICONFILE=C:\\BRENVK21\\;OBJECTID=<BK_BEEP>;"},
        {"<BK_SAMPBOOK>", "<BK_CSAMPLE>", "QZProgram", "Sample Book",
         "PROGTYPE=GX;STARTUPDIR=C:\\BRENVK21\\C\\SAMPLES\\BOOK;EXENAME=C:\\VYR\\VIEW.EXE;"
         "ICONFILE=C:\\BRENVK21\\ICON\\BOOK.ICO;PARAMETERS=SAMPLE.INF;OBJECTID=<BK_SAMPBOOK>;"},
        {"<BK_QZCAR>", "<BK_CSAMPLE>", "QZCar", "Car", "ICONFILE=C:\\BRENVK21\\ICON\\QZCAR.ICO;OBJECTID=<BK_QZCAR>;"},
        {"<BK_PROGREF>", "<BK_DEVINFO>", "QZProgram", "VYR Programming Reference",
         "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\BOOK;EXENAME=C:\\VYR\\VIEW.EXE;ICONFILE=D:\\BRENVK21\\ICON\\BOOK.ICO;"
         "PARAMETERS=PROGREF21;OBJECTID=<BK_PROGREF>;"},
        {"<BK_CREF>", "<BK_DEVINFO>", "QZProgram", "C Language Reference",
         "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\BOOK;EXENAME=C:\\VYR\\VIEW.EXE;ICONFILE=D:\\BRENVK21\\ICON\\BOOK.ICO;"
         "PARAMETERS=CREF.INF;OBJECTID=<BK_CREF>;"},
        {"<BK_RAPIDEX>", "<BK_DEVINFO>", "QZProgram", "Rapidex",
         "PROGTYPE=GX;STARTUPDIR=E:\\BRENVK21\\VYRBIN;EXENAME=E:\\BRENVK21\\VYRBIN\\RAPIDEX.EXE;"
         "ICONFILE=E:\\BRENVK21\\VYRBIN\\RAPIDEX.ICO;OBJECTID=<BK_RAPIDEX>;"},
        {"<BK_DLGEDIT>", "<BK_DEVTOOLS>", "QZProgram", "Dialog Editor",
         "PROGTYPE=GX;STARTUPDIR=E:\\BRENVK21\\VYRBIN;EXENAME=E:\\BRENVK21\\VYRBIN\\DLGEDIT.EXE;"
         "ICONFILE=E:\\BRENVK21\\ICON\\DLGEDIT.ICO;OBJECTID=<BK_DLGEDIT>;"},
        {"<BK_CLIST>", "<BK_DEVTOOLS>", "QZKlist", "QZ Class List", "NODELETE=NO;OBJECTID=<BK_CLIST>;"},
        // One shadow of the read-me for all groups: the last group's, on E:.
        {"<BK_BKREADME>", "<BK_BRENVIK>", "QZShadow", "Brenvik Read Me",
         "ICONFILE=E:\\BRENVK21\\;SHADOWID=E:\\BRENVK21\\READ.ME;OBJECTID=<BK_BKREADME>;"},
    };
    for (const Object& want : objects) {
        std::string folder;
        const DeskObject* o = d.Find(want.id, &folder);
        ASSERT_NE(o, nullptr) << want.id;
        EXPECT_EQ(folder, want.folder) << want.id;
        EXPECT_EQ(o->className, want.className) << want.id;
        EXPECT_EQ(o->title, want.title) << want.id;
        EXPECT_EQ(o->setup, want.setup) << want.id;
    }
    // Every program of the samples' folder runs from C:, every book from the viewer on C:.
    for (const DeskObject& o : *d.Contents("<BK_CSAMPLE>"))
        if (o.className == "QZProgram") {
            EXPECT_EQ(o.items.at("STARTUPDIR").rfind("C:\\BRENVK21\\", 0), 0u) << o.title;
        }
    for (const DeskObject& o : *d.Contents("<BK_DEVINFO>"))
        if (o.objectId != "<BK_RAPIDEX>") {
            EXPECT_EQ(o.items.at("EXENAME"), "C:\\VYR\\VIEW.EXE") << o.title;
        }
    // The classes, registered from the modules in the kit's DLL directories.
    EXPECT_EQ(d.classes["QZCar"], "C:\\BRENVK21\\DLL\\QZCAR.DLL");
    EXPECT_EQ(d.classes["QZKlist"], "E:\\BRENVK21\\DLL\\QZCLSLST.DLL");

    // The picture a person reads is the same desktop, whole.
    std::string tree;
    ASSERT_EQ(Desk({}, tree), 0) << tree;
    const std::string goldenFile = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/desktop/golden/three-groups.txt";
    if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(goldenFile, std::ios::binary) << tree;
    std::string golden = ReadHost(goldenFile);
    EXPECT_EQ(tree, golden) << "vyr desk printed:\n" << tree;
}

// The value of "SET NAME=" in a CONFIG.SYS text ("" when it has none).
std::string SetValue(const std::string& config, const std::string& name) {
    std::istringstream lines(config);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("SET " + name + "=", 0) == 0) return line.substr(name.size() + 5);
    }
    return {};
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, at);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

TEST_F(DesktopE2E, EveryBookObjectNamesBooksThatReadWithTheirContents) {
    ASSERT_EQ(Install(kStart + InstallSteps("CDE") + kExitAfterInstall), 0) << Output();
    DeskImage d = ReadDesk();
    const std::string config = Read("C:\\CONFIG.SYS");
    const std::vector<std::string> shelf = Split(SetValue(config, "BOOKSHELF"), ';');
    std::vector<const DeskObject*> books;
    for (const char* folder : {"<BK_CSAMPLE>", "<BK_DEVINFO>"})
        if (const std::vector<DeskObject>* c = d.Contents(folder))
            for (const DeskObject& o : *c)
                if (o.items.count("EXENAME") && o.items.at("EXENAME") == "C:\\VYR\\VIEW.EXE") books.push_back(&o);
    ASSERT_EQ(books.size(), 8u);
    std::set<std::string> seen;
    for (const DeskObject* o : books) {
        SCOPED_TRACE(o->title);
        const std::string param = o->items.at("PARAMETERS");
        // A book file in the object's directory, or a variable of CONFIG.SYS listing books,
        // each found along BOOKSHELF.
        std::vector<std::string> paths;
        if (param.size() > 4 && param.substr(param.size() - 4) == ".INF") {
            paths.push_back(o->items.at("STARTUPDIR") + "\\" + param);
        } else {
            const std::vector<std::string> names = Split(SetValue(config, param), '+');
            EXPECT_GE(names.size(), 3u) << param;
            for (const std::string& name : names) {
                std::string found;
                for (const std::string& dir : shelf)
                    if (found.empty() && Exists(dir + (dir.back() == '\\' ? "" : "\\") + name))
                        found = dir + (dir.back() == '\\' ? "" : "\\") + name;
                EXPECT_FALSE(found.empty()) << name << " is on no shelf of " << SetValue(config, "BOOKSHELF");
                if (!found.empty()) paths.push_back(found);
            }
        }
        for (const std::string& path : paths) {
            help::Library lib;
            std::string error;
            ASSERT_TRUE(help::ReadLibrary(Read(path), lib, error)) << path << ": " << error;
            ASSERT_GE(lib.panels.size(), 10u) << path;
            EXPECT_EQ(lib.panels.front().number % 100, 0u) << path;
            seen.insert(path.substr(path.rfind('\\') + 1));
        }
    }
    // Between them the objects open all eight books.
    EXPECT_EQ(seen, (std::set<std::string>{"SAMPLE.INF", "PROGREF.INF", "KRNREF.INF", "GXREF.INF", "QZREF.INF",
                                           "TOOLSREF.INF", "CREF.INF", "ASMREF.INF"}));
}

TEST_F(DesktopE2E, TheBookCatalogueMovesToTheKitsRootAndTheViewerModuleIsPlaced) {
    // Online Information alone on D:: its QA files, the catalogue among them, go to D:'s VYRBIN.
    ASSERT_EQ(Install(kStart + InstallSteps(" D ") + kExitAfterInstall), 0) << Output();
    EXPECT_NE(Read("D:\\BRENVK21\\BOOKCAT.ASC").find("BOOKCAT.ASC"), std::string::npos);
    EXPECT_FALSE(Exists("D:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC"));
    EXPECT_EQ(Read("D:\\BRENVK21\\DLL\\HVX.DLL"), Read("D:\\BRENVK21\\BOOK\\HVX.DLL"));
    EXPECT_FALSE(Exists("D:\\BRENVK21\\DLL\\FILE.BAK"));
    DeskImage d = ReadDesk();
    EXPECT_EQ(IdsIn(d, "<BK_BRENVIK>"), (std::vector<std::string>{"<BK_DEVINFO>", "<BK_BKREADME>"}));
    // The quick-reference tool belongs to the tools, which were not installed.
    EXPECT_EQ(d.Find("<BK_RAPIDEX>"), nullptr);
}

TEST_F(DesktopE2E, ThreeGroupsPutTheCatalogueOnTheToolsDrive) {
    ASSERT_EQ(Install(kStart + InstallSteps("CDE") + kExitAfterInstall), 0) << Output();
    EXPECT_NE(Read("E:\\BRENVK21\\BOOKCAT.ASC").find("BOOKCAT.ASC"), std::string::npos);
    EXPECT_FALSE(Exists("E:\\BRENVK21\\VYRBIN\\BOOKCAT.ASC"));
    EXPECT_FALSE(Exists("D:\\BRENVK21\\BOOKCAT.ASC"));
    EXPECT_EQ(Read("D:\\BRENVK21\\DLL\\HVX.DLL"), Read("D:\\BRENVK21\\BOOK\\HVX.DLL"));
    EXPECT_EQ(Read("C:\\BRENVK21\\DLL\\HVX.DLL"), Read("C:\\BRENVK21\\C\\SAMPLES\\BOOK\\HVX.DLL"));
    EXPECT_EQ(Read("C:\\BRENVK21\\DLL\\QZCAR.DLL"), Read("C:\\BRENVK21\\SC\\QZCAR\\QZCAR.DLL"));
    EXPECT_FALSE(Exists("C:\\BRENVK21\\DLL\\HELLO.EXE"));
}

TEST_F(DesktopE2E, ASecondInstallReplacesObjectsOfAnEarlierRelease) {
    // The desktop of an earlier release: its folders under the same ids, its programs under
    // other ids with the same titles, and one program already under this release's id.
    std::string out;
    ASSERT_EQ(Desk({"create", "QZFolder", "Brenvik 2.0", "OBJECTID=<BK_BRENVIK>", "<QZ_DESKTOP>"}, out), 0) << out;
    ASSERT_EQ(Desk({"create", "QZFolder", "Samples 2.0", "OBJECTID=<BK_CSAMPLE>", "<BK_BRENVIK>"}, out), 0) << out;
    ASSERT_EQ(Desk({"create", "QZProgram", "Hello", "EXENAME=C:\\BRENVK20\\HELLO.EXE;OBJECTID=<BK20_HELLO>",
                    "<BK_CSAMPLE>"}, out), 0) << out;
    ASSERT_EQ(Desk({"create", "QZProgram", "Clock", "EXENAME=C:\\BRENVK20\\CLOCK.EXE;OBJECTID=<BK20_CLOCK>",
                    "<BK_CSAMPLE>"}, out), 0) << out;
    ASSERT_EQ(Desk({"create", "QZProgram", "Threads", "EXENAME=C:\\BRENVK20\\THREADS.EXE;OBJECTID=<BK_THREADS>",
                    "<BK_CSAMPLE>"}, out), 0) << out;
    // The same title in a folder of the user's own is not the kit's.
    ASSERT_EQ(Desk({"create", "QZProgram", "Hello", "EXENAME=C:\\MINE\\HELLO.EXE;OBJECTID=<MY_HELLO>",
                    "<QZ_DESKTOP>"}, out), 0) << out;

    ASSERT_EQ(Install(kStart + InstallSteps("C  ") + kExitAfterInstall), 0) << Output();
    DeskImage d = ReadDesk();
    EXPECT_EQ(d.Find("<BK20_HELLO>"), nullptr);
    EXPECT_EQ(d.Find("<BK20_CLOCK>"), nullptr);
    std::string folder;
    ASSERT_NE(d.Find("<BK_HELLO>", &folder), nullptr);
    EXPECT_EQ(folder, "<BK_CSAMPLE>");
    ASSERT_NE(d.Find("<BK_CLOCK>"), nullptr);
    EXPECT_EQ(d.Find("<BK_CLOCK>")->items.at("EXENAME"), "C:\\BRENVK21\\C\\SAMPLES\\CLOCK\\CLOCK.EXE");
    // Existing ids are left as they were.
    EXPECT_EQ(d.Find("<BK_BRENVIK>")->title, "Brenvik 2.0");
    EXPECT_EQ(d.Find("<BK_BRENVIK>")->setup, "OBJECTID=<BK_BRENVIK>;");
    EXPECT_EQ(d.Find("<BK_CSAMPLE>")->title, "Samples 2.0");
    EXPECT_EQ(d.Find("<BK_THREADS>")->setup, "EXENAME=C:\\BRENVK20\\THREADS.EXE;OBJECTID=<BK_THREADS>;");
    ASSERT_NE(d.Find("<MY_HELLO>", &folder), nullptr);
    EXPECT_EQ(folder, "<QZ_DESKTOP>");
    EXPECT_EQ(d.Contents("<BK_CSAMPLE>")->size(), 30u);
}

TEST_F(DesktopE2E, TheViewerModuleHeldByARunningProgramIsReplaced) {
    // A program of an earlier install holds the viewer module in D:'s DLL directory.
    ASSERT_EQ(krn::CreateDir("D:\\BRENVK21"), krn::err::Ok);
    ASSERT_EQ(krn::CreateDir("D:\\BRENVK21\\DLL"), krn::err::Ok);
    ASSERT_EQ(krn::WriteWholeFile("D:\\BRENVK21\\DLL\\HVX.DLL", "the viewer module of 2.0"), krn::err::Ok);
    int toHolder[2], fromHolder[2];
    ASSERT_EQ(::pipe(toHolder), 0);
    ASSERT_EQ(::pipe(fromHolder), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        ::dup2(toHolder[0], 0);
        ::dup2(fromHolder[1], 1);
        ::close(toHolder[1]);
        ::close(fromHolder[0]);
        ::setenv("VYR_MACHINE", dir_.c_str(), 1);
        ::execl(holder_.c_str(), holder_.c_str(), "D:\\BRENVK21\\DLL\\HVX.DLL", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toHolder[0]);
    ::close(fromHolder[1]);
    // A test that stops early does not leave the holder waiting.
    struct EndHolder {
        pid_t pid;
        ~EndHolder() {
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } endHolder{holder};
    // What the holder says, up to `upTo` or the end of its output (empty: to the end).
    struct ClosePipe {
        int fd;
        ~ClosePipe() { ::close(fd); }
    } from{fromHolder[0]};
    auto readFromHolder = [&](const std::string& upTo) {
        std::string said;
        char buf[256];
        while (upTo.empty() || said.find(upTo) == std::string::npos) {
            if (!brv::test::WaitReadable(from.fd)) {
                ADD_FAILURE() << "the holder still says nothing more after: " << said;
                break;
            }
            const ssize_t n = ::read(from.fd, buf, sizeof buf);
            if (n <= 0) break;
            said.append(buf, static_cast<std::size_t>(n));
        }
        return said;
    };
    ASSERT_EQ(readFromHolder("\n"), "held\n") << "the holder did not open the viewer module";

    int rc = Install(kStart + InstallSteps(" D ") + kExitAfterInstall);
    ::close(toHolder[1]);   // the holder reads its module and ends
    const std::string held = readFromHolder("");
    int status = 0;
    ASSERT_TRUE(brv::test::WaitChildEnd(holder, status)) << "the holder did not end once its input did";
    ASSERT_EQ(rc, 0) << Output();

    EXPECT_EQ(Read("D:\\BRENVK21\\DLL\\HVX.DLL"), Read("D:\\BRENVK21\\BOOK\\HVX.DLL"));
    EXPECT_NE(Read("D:\\BRENVK21\\DLL\\HVX.DLL"), "the viewer module of 2.0");
    EXPECT_FALSE(Exists("D:\\BRENVK21\\DLL\\FILE.BAK"));
    EXPECT_EQ(held, "the viewer module of 2.0");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(DesktopE2E, AnInstalledSampleStartsFromTheDesktop) {
    ASSERT_EQ(Install(kStart + InstallSteps("C  ") + kExitAfterInstall), 0) << Output();
    std::string out;
    EXPECT_EQ(Desk({"open", "<BK_BEEP>"}, out), 0) << out;
    EXPECT_NE(out.find("Beep: 880 Hz for 150 ms"), std::string::npos) << out;
    // A sample that cannot run on this machine says why in one line, and fails.
    out.clear();
    EXPECT_EQ(Desk({"open", "<BK_SEMAPH>"}, out), 1) << out;
    EXPECT_EQ(out, "SEMAPH.EXE is a sample that comes built for another processor and without its source, so it "
                   "cannot run here.\n");
}

}  // namespace
