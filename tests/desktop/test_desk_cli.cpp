// `vyr desk`: the tree and JSON pictures, changes by hand, and opening a program object.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/desk/desk_cli.h"
#include "platform/desktop/qz.h"
#include "tests/support/testmachine.h"

namespace {

// Runs the desk command inside the test process through qz::DeskCommand and compares its exit
// code, standard output and standard error with the expected text. Every test opens a machine of
// its own in SetUp, and Desk puts that machine's root in front of the arguments, so a test spells
// out only the words after DIR. Populate builds the desktop that the two picture tests print in
// full; the order of its create calls decides the handles in that text. A refused request gives 1
// and wrong usage gives 2, while open passes on the exit code of the program it started.
struct DeskRun {
    int code;
    std::string out, err;
};

class DeskCli : public ::testing::Test {
protected:
    void SetUp() override { m.Open(); }

    // Takes the list by value because the root is inserted into it. The pointers in argv point
    // into those strings, so they are collected only after the insertion, which may move them. The
    // closing null is not counted: Desk({"--json"}) passes a count of 2 with three pointers.
    DeskRun Desk(std::vector<std::string> args) {
        args.insert(args.begin(), m.Root());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int code = qz::DeskCommand(static_cast<int>(args.size()), argv.data());
        DeskRun r{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
        return r;
    }

    // A small desktop as the installer leaves it.
    void Populate() {
        // A failed ASSERT here leaves only Populate; the calling test runs on and then fails on
        // its own comparison.
        ASSERT_EQ(Desk({"create", "QZFolder", "Brenvik 2.1", "OBJECTID=<BK_BRENVIK>;ICONFILE=C:\\BRENVK21\\ICON\\UTILS.ICO;",
                        "<QZ_DESKTOP>"}).code, 0);
        ASSERT_EQ(Desk({"create", "QZProgram", "Rapidex",
                        "PROGTYPE=GX;EXENAME=D:\\BRENVK21\\VYRBIN\\RAPIDEX.EXE;OBJECTID=<BK_RAPIDEX>;", "<BK_BRENVIK>"}).code, 0);
        // This object has no OBJECTID and has quotes in its title, so the tree must fall back to
        // its handle and the JSON must escape the title.
        ASSERT_EQ(Desk({"create", "QZShadow", "Say \"hi\"", "SHADOWID=D:\\BRENVK21\\READ.ME;", "<BK_BRENVIK>"}).code, 0);
    }

    brv::test::TestMachine m;
};

TEST_F(DeskCli, PrintsTheDesktopAsATree) {
    Populate();
    // The file has to be there before the registration, which is refused for a module that does
    // not exist.
    m.File("D:\\DLL\\K.DLL", "x");
    ASSERT_EQ(Desk({"register", "QZKlist", "D:\\DLL\\K.DLL"}).code, 0);
    DeskRun r = Desk({});
    EXPECT_EQ(r.code, 0) << r.err;
    // Rapidex is created first and takes 0x00010001, which the tree does not show because the
    // object has an id; the shadow is therefore 0x00010002.
    EXPECT_EQ(r.out,
              "Desktop\n"
              "└─ Brenvik 2.1  [folder <BK_BRENVIK>]\n"
              "   │  icon  C:\\BRENVK21\\ICON\\UTILS.ICO\n"
              "   ├─ Rapidex  [GX program <BK_RAPIDEX>]\n"
              "   │     runs  D:\\BRENVK21\\VYRBIN\\RAPIDEX.EXE\n"
              "   └─ Say \"hi\"  [shadow 0x00010002]\n"
              "         of    D:\\BRENVK21\\READ.ME\n"
              "\n"
              "Classes registered from modules:\n"
              "  QZKlist  D:\\DLL\\K.DLL\n");
}

TEST_F(DeskCli, PrintsTheDesktopAsJson) {
    Populate();
    DeskRun r = Desk({"--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Folders and other objects are numbered apart: the desktop is 0x00030001 and Brenvik
    // 0x00030002, while the program and the shadow start again at 0x00010001. One backslash of a
    // path is two in JSON and so four in this literal. Only folders carry "contents".
    EXPECT_EQ(r.out,
              "{\"classes\": [],\n"
              "\"desktop\": {\"handle\": \"0x00030001\", \"class\": \"QZFolder\", \"title\": \"Desktop\", "
              "\"objectId\": \"<QZ_DESKTOP>\", \"setup\": \"OBJECTID=<QZ_DESKTOP>;\", \"items\": {\"OBJECTID\": \"<QZ_DESKTOP>\"}, "
              "\"contents\": [\n"
              "  {\"handle\": \"0x00030002\", \"class\": \"QZFolder\", \"title\": \"Brenvik 2.1\", \"objectId\": \"<BK_BRENVIK>\", "
              "\"setup\": \"OBJECTID=<BK_BRENVIK>;ICONFILE=C:\\\\BRENVK21\\\\ICON\\\\UTILS.ICO;\", "
              "\"items\": {\"OBJECTID\": \"<BK_BRENVIK>\", \"ICONFILE\": \"C:\\\\BRENVK21\\\\ICON\\\\UTILS.ICO\"}, \"contents\": [\n"
              "    {\"handle\": \"0x00010001\", \"class\": \"QZProgram\", \"title\": \"Rapidex\", \"objectId\": \"<BK_RAPIDEX>\", "
              "\"setup\": \"PROGTYPE=GX;EXENAME=D:\\\\BRENVK21\\\\VYRBIN\\\\RAPIDEX.EXE;OBJECTID=<BK_RAPIDEX>;\", "
              "\"items\": {\"PROGTYPE\": \"GX\", \"EXENAME\": \"D:\\\\BRENVK21\\\\VYRBIN\\\\RAPIDEX.EXE\", \"OBJECTID\": \"<BK_RAPIDEX>\"}},\n"
              "    {\"handle\": \"0x00010002\", \"class\": \"QZShadow\", \"title\": \"Say \\\"hi\\\"\", \"objectId\": \"\", "
              "\"setup\": \"SHADOWID=D:\\\\BRENVK21\\\\READ.ME;\", \"items\": {\"SHADOWID\": \"D:\\\\BRENVK21\\\\READ.ME\"}}\n"
              "  ]}\n"
              "]}}\n");
}

TEST_F(DeskCli, CreatesAndDestroysByHand) {
    DeskRun r = Desk({"create", "QZFolder", "Old kit", "OBJECTID=<OLD>", "<QZ_DESKTOP>"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The desktop itself is folder number 1, so the first folder made by hand is number 2.
    EXPECT_EQ(r.out, "0x00030002 <OLD>\n");

    r = Desk({"create", "QZFolder", "Again", "OBJECTID=<OLD>", "<QZ_DESKTOP>"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("an object with that object id exists"), std::string::npos) << r.err;

    // An update keeps the object and its handle, number 2; the replacement below is a new object
    // and takes number 3.
    r = Desk({"create", "QZFolder", "Newer", "OBJECTID=<OLD>;X=1", "<QZ_DESKTOP>", "--update"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "0x00030002 <OLD>\n");
    r = Desk({"create", "QZFolder", "Newest", "OBJECTID=<OLD>", "<QZ_DESKTOP>", "--replace"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "0x00030003 <OLD>\n");

    r = Desk({"create", "QZProgram", "Nameless", "", "<OLD>"});
    ASSERT_EQ(r.code, 0);
    // Without an OBJECTID nothing follows the handle, which leaves the space at the end of the
    // line.
    EXPECT_EQ(r.out, "0x00010001 \n");
    // The command takes a handle as well as an object id.
    EXPECT_EQ(Desk({"destroy", "0x00010001"}).code, 0);
    EXPECT_EQ(Desk({"destroy", "<OLD>"}).code, 0);
    EXPECT_FALSE(qz::FindObject("<OLD>"));

    r = Desk({"destroy", "<OLD>"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vyr desk: no object <OLD>\n");
    r = Desk({"destroy", "<QZ_DESKTOP>"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot be destroyed"), std::string::npos);
    // This begins like a handle but has no hexadecimal digits; it counts as a refused request, not
    // as wrong usage.
    EXPECT_EQ(Desk({"destroy", "0xZZ"}).code, 1);

    r = Desk({"register", "QZKlist", "D:\\NO\\SUCH.DLL"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the module file does not exist"), std::string::npos);
    // The failed registration must leave nothing behind, so the class is still unknown here.
    r = Desk({"create", "QZKlist", "List", "", "<QZ_DESKTOP>"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not registered"), std::string::npos);
}

TEST_F(DeskCli, BadUsageAndBadMachines) {
    // An unknown command, missing operands, an unknown option and a word too many all end in the
    // usage text.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"frobnicate"}, {"create", "QZFolder"}, {"create", "QZFolder", "T", "", "<QZ_DESKTOP>", "--force"},
             {"destroy"}, {"open"}, {"--json", "extra"}}) {
        // Desk changes its own copy, so args[0] in the message below is still the command word and
        // not the machine's root.
        DeskRun r = Desk(args);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_NE(r.err.find("usage: vyr desk DIR"), std::string::npos);
    }
    // The arguments are built by hand because Desk would put the valid root first.
    std::string missing = m.Root() + "/no-such-machine";
    char* argv[] = {missing.data(), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(qz::DeskCommand(1, argv), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("vyr desk: "), std::string::npos);
    m.Open();   // back to the test's machine
}

// --help prints the usage on standard output, with the classes `create` takes without a
// registration.
TEST_F(DeskCli, HelpListsTheCommandsAndTheClassesEveryDesktopKnows) {
    // The option stands where DIR would, so this call cannot go through Desk either.
    std::string help = "--help";
    char* argv[] = {help.data(), nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(qz::DeskCommand(1, argv), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("usage: vyr desk DIR"), std::string::npos) << out;
    for (const char* cls : {qz::kFolderClass, qz::kProgramClass, qz::kShadowClass})
        EXPECT_NE(out.find(cls), std::string::npos) << cls;
}

TEST_F(DeskCli, OpensAProgramObjectWithItsParametersInItsStartupDirectory) {
    m.Dir("D:\\BRENVK21\\VYRBIN");
    std::filesystem::copy_file(brv::test::BuildProgram("desktop_showargs_helper"), m.Host("D:\\BRENVK21\\VYRBIN\\SHOWARGS.EXE"));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Show",
                                 "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\VYRBIN;EXENAME=D:\\BRENVK21\\VYRBIN\\SHOWARGS.EXE;"
                                 "PARAMETERS=one \"two words\";OBJECTID=<SHOW>",
                                 "<QZ_DESKTOP>", 0));
    ASSERT_TRUE(qz::CreateObject("QZShadow", "Show shadow", "SHADOWID=<SHOW>", "<QZ_DESKTOP>", 0));
    ASSERT_TRUE(qz::CreateObject("QZShadow", "File shadow", "SHADOWID=D:\\READ.ME;OBJECTID=<FILESHADOW>", "<QZ_DESKTOP>", 0));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "No exe", "OBJECTID=<NOEXE>", "<QZ_DESKTOP>", 0));
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Missing", "EXENAME=D:\\GONE.EXE;OBJECTID=<GONE>", "<QZ_DESKTOP>", 0));

    DeskRun r = Desk({"open", "<SHOW>"});
    EXPECT_EQ(r.code, 2) << r.err;   // the helper exits with its argument count
    EXPECT_NE(r.out.find("arg one\narg two words\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cwd D:\\BRENVK21\\VYRBIN\n"), std::string::npos) << r.out;

    r = Desk({"open", "0x00010002"});   // the shadow opens what it stands for
    EXPECT_EQ(r.code, 2) << r.err;

    struct Bad {
        const char* id;
        const char* what;
    };
    for (Bad b : {Bad{"<QZ_DESKTOP>", "<QZ_DESKTOP> opens in a window"},
                  // A file opens in the viewer, which this machine does not have.
                  Bad{"<FILESHADOW>", "cannot start C:\\VYR\\VIEW.EXE"},
                  Bad{"<NOEXE>", "has no EXENAME"},
                  Bad{"<GONE>", "cannot start D:\\GONE.EXE"},
                  Bad{"<NOBODY>", "no object <NOBODY>"}}) {
        r = Desk({"open", b.id});
        EXPECT_EQ(r.code, 1) << b.id;
        EXPECT_NE(r.err.find(b.what), std::string::npos) << r.err;
    }
}

}  // namespace
