// The desktop's book objects after a real install: each object's EXENAME, STARTUPDIR and
// PARAMETERS, with the BOOKSHELF and book-list variables the configuration update writes into
// CONFIG.SYS, open the books they name in the viewer. The installed book files are replaced
// by small compiled books titled by their file names, so that the window title tells which
// files each object found whatever the books hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/help/library.h"
#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"

namespace fs = std::filesystem;

namespace {

class BookObjects : public brv::test::InstallRun {
protected:
    // Opens a desktop object with `vyr desk DIR open ID` under a scenario; answers the exit
    // code, the output in *out.
    int Open(const std::string& id, const std::string& scenario, std::string* out) {
        const std::string file = base_ + "/open.scn";
        std::ofstream(file, std::ios::binary) << scenario;
        const pid_t pid = brv::test::StartHeadless({vyr_, "desk", dir_, "open", id}, file, snapshots_,
                                                   base_ + "/open.txt");
        const int code = brv::test::WaitForExit(pid, brv::test::kStepSeconds);
        *out = brv::test::ReadHost(base_ + "/open.txt");
        return code;
    }
};

TEST_F(BookObjects, EveryBookObjectOpensTheBooksItNames) {
    // Samples on C:, the books on D:.
    ASSERT_EQ(Run(brv::test::kStart +
                  "click \"Sample Programs  (8.1MB)\"\n"
                  "click \"Online Information  (7.4MB)\"\n"
                  "menu \"Options\" \"Set drives...\"\n"
                  "wait window 100\n"
                  "pick #210 \"C\"\n"
                  "pick #211 \"D\"\n"
                  "click \"OK\"\n"
                  "wait gone 100\n"
                  "menu \"Options\" \"Install\"\n"
                  "wait text #10 \"- Install successful on drive C\" 120\n"
                  "wait text #11 \"- Install successful on drive D\" 120\n" +
                  brv::test::kExitWithRestartNotice,
                  "E:\\KIT\\INSTALL.EXE"),
              0)
        << Output();
    const std::string config = Config();
    EXPECT_NE(config.find("D:\\BRENVK21\\BOOK"), std::string::npos) << config;

    int books = 0;
    for (const fs::path& dir : {fs::path(dir_) / "drives/d/BRENVK21/BOOK", fs::path(dir_) / "drives/c/BRENVK21/C/SAMPLES/BOOK"})
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".INF") {
                const std::string name = e.path().filename().string();
                std::ofstream(e.path(), std::ios::binary | std::ios::trunc)
                    << help::CompileLibrary(".panel 100 " + name + "\nThe book " + name + ".\n");
                ++books;
            }
    EXPECT_EQ(books, 8);

    struct Case {
        const char* id;
        const char* title;   // the viewer's window: the first book's title, and how many more
    };
    const Case cases[] = {
        {"<BK_PROGREF>", "PROGREF.INF and 2 more books"},   // PARAMETERS PROGREF21, a variable
        {"<BK_LIBRARY>", "GXREF.INF and 6 more books"},     // PARAMETERS GXREF, a variable
        {"<BK_KRNREF>", "KRNREF.INF"},
        {"<BK_GXREF>", "GXREF.INF"},
        {"<BK_QZREF>", "QZREF.INF"},
        {"<BK_TOOLSREF>", "TOOLSREF.INF"},
        {"<BK_CREF>", "CREF.INF"},
        {"<BK_SAMPBOOK>", "SAMPLE.INF"},                    // found in its start directory
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Open(c.id, "wait window \"" + std::string(c.title) + "\"\nkey F3\n", &out), 0) << c.id << "\n" << out;
    }
    // The read-me the install copied (to the first ticked group's drive) opens as plain text.
    ASSERT_EQ(Run("wait window \"READ.ME\"\nsnapshot readme.txt\nkey F3\n", "C:\\VYR\\VIEW.EXE", {"C:\\BRENVK21\\READ.ME"}), 0)
        << Output();
    // A plain text file alone has no contents to list: its text has the whole width and the keys.
    EXPECT_NE(Snap("readme.txt").find("focus: #20 \"READ.ME\""), std::string::npos) << Snap("readme.txt");
    EXPECT_NE(Snap("readme.txt").find("Thank you for choosing the Brenvik Developer Kit.  This file holds late"),
              std::string::npos)
        << Snap("readme.txt");
}

}  // namespace
