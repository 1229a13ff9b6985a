// Finding the books a command line names: paths, book names on BOOKSHELF and in the current
// directory, variables that list books, and the one line when one cannot be found.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "programs/view/book.h"
#include "programs/view/bookshelf.h"
#include "platform/help/library.h"
#include "tests/support/testmachine.h"

namespace {

view::ShelfLookups Lookups(const std::map<std::string, std::string>& env, const std::set<std::string>& files) {
    view::ShelfLookups l;
    l.environment = [env](std::string_view name, std::string& value) {
        auto it = env.find(std::string(name));
        if (it == env.end()) return false;
        value = it->second;
        return true;
    };
    l.exists = [files](const std::string& path) { return files.count(path) > 0; };
    return l;
}

TEST(Bookshelf, ArgumentsBecomeTheFilesToOpen) {
    const std::map<std::string, std::string> env = {
        {"BOOKSHELF", "C:\\VYR\\BOOK; E:\\BRENVK21\\BOOK\\;;"},
        {"PROGREF21", "PROGREF.INF+KRNREF.INF + CREF"},
        {"GXREF", "GXREF.INF+QZREF.INF"},
        {"NOBOOKS", " + "},
    };
    const std::set<std::string> files = {
        "C:\\VYR\\BOOK\\KRNREF.INF", "E:\\BRENVK21\\BOOK\\KRNREF.INF", "E:\\BRENVK21\\BOOK\\PROGREF.INF",
        "E:\\BRENVK21\\BOOK\\CREF.INF", "E:\\BRENVK21\\BOOK\\GXREF.INF", "E:\\BRENVK21\\BOOK\\QZREF.INF",
        "SAMPLE.INF", "E:\\BRENVK21\\READ.ME", "D:\\X\\NOTES.INF",
    };
    struct Case {
        const char* arg;
        std::vector<std::string> files;
        const char* error;   // part of the one line, "" when it opens
    };
    const Case cases[] = {
        {"E:\\BRENVK21\\READ.ME", {"E:\\BRENVK21\\READ.ME"}, ""},
        {"D:\\X\\NOTES", {"D:\\X\\NOTES.INF"}, ""},
        {"\"D:\\X\\NOTES.INF\"", {"D:\\X\\NOTES.INF"}, ""},
        // BOOKSHELF's directories in order, then the current directory.
        {"KRNREF.INF", {"C:\\VYR\\BOOK\\KRNREF.INF"}, ""},
        {"GXREF.INF", {"E:\\BRENVK21\\BOOK\\GXREF.INF"}, ""},
        {"SAMPLE.INF", {"SAMPLE.INF"}, ""},
        {"SAMPLE", {"SAMPLE.INF"}, ""},
        // A variable lists books, each found as a book name.
        {"PROGREF21", {"E:\\BRENVK21\\BOOK\\PROGREF.INF", "C:\\VYR\\BOOK\\KRNREF.INF", "E:\\BRENVK21\\BOOK\\CREF.INF"}, ""},
        {"GXREF", {"E:\\BRENVK21\\BOOK\\GXREF.INF", "E:\\BRENVK21\\BOOK\\QZREF.INF"}, ""},
        {"NOBOOKS", {}, "the variable NOBOOKS lists no books"},
        {"MISSING.INF", {}, "cannot find the book MISSING.INF in the directories of BOOKSHELF or in the current directory"},
        {"D:\\X\\GONE.INF", {}, "cannot find the book D:\\X\\GONE.INF"},
        {"  ", {}, "no book named"},
    };
    const view::ShelfLookups look = Lookups(env, files);
    for (const Case& c : cases) {
        view::OpenPlan plan = view::PlanOpen(c.arg, look);
        if (*c.error) {
            EXPECT_TRUE(plan.files.empty()) << c.arg;
            EXPECT_NE(plan.error.find(c.error), std::string::npos) << c.arg << ": " << plan.error;
        } else {
            EXPECT_EQ(plan.files, c.files) << c.arg << ": " << plan.error;
            EXPECT_EQ(plan.error, "") << c.arg;
        }
    }
    // A list with one book missing opens nothing and names that one.
    view::OpenPlan plan = view::PlanOpen("LIST", Lookups({{"LIST", "GXREF.INF+NOPE.INF"}, {"BOOKSHELF", "E:\\BRENVK21\\BOOK"}}, files));
    EXPECT_TRUE(plan.files.empty());
    EXPECT_NE(plan.error.find("NOPE.INF"), std::string::npos) << plan.error;
    // Without BOOKSHELF a book name is looked for in the current directory only.
    plan = view::PlanOpen("KRNREF.INF", Lookups({}, files));
    EXPECT_TRUE(plan.files.empty());
}

// On a machine: BOOKSHELF from CONFIG.SYS, the files read, and the one line for a file that
// is no book.
TEST(Bookshelf, TheMachineAnswersFromItsConfigurationAndFiles) {
    brv::test::TestMachine m;
    m.File("C:\\CONFIG.SYS", "SET BOOKSHELF=C:\\VYR\\BOOK;\r\nSET TWO=A.INF+B\r\n")
        .File("C:\\VYR\\BOOK\\A.INF", help::CompileLibrary(".panel 100 Book A\ntext\n"))
        .File("C:\\VYR\\BOOK\\B.INF", "plain text\n")
        .File("C:\\VYR\\BOOK\\BAD.INF", std::string("BRVHLP1\0broken", 14))
        .File("C:\\VYR\\BOOK\\BIN.INF", std::string("MZ\0\0", 4))
        .Dir("C:\\VYR\\BOOK\\DIR.INF")
        .Open();
    view::Shelf shelf;
    std::string error;
    view::OpenPlan plan = view::PlanOpen("TWO", view::MachineLookups());
    ASSERT_EQ(plan.error, "");
    ASSERT_TRUE(view::ReadBooks(plan, shelf, error)) << error;
    ASSERT_EQ(shelf.Books().size(), 2u);
    EXPECT_EQ(shelf.Books()[0].title, "Book A");
    EXPECT_EQ(shelf.Books()[1].title, "B.INF");
    EXPECT_TRUE(shelf.Books()[1].plain);

    struct Case {
        const char* arg;
        const char* error;
    };
    const Case cases[] = {
        {"BAD", "C:\\VYR\\BOOK\\BAD.INF is not a valid book: "},
        {"BIN", "C:\\VYR\\BOOK\\BIN.INF is neither a book nor a text file"},
        {"DIR", "cannot find the book DIR.INF"},
    };
    for (const Case& c : cases) {
        view::Shelf s;
        std::string why;
        plan = view::PlanOpen(c.arg, view::MachineLookups());
        const bool read = plan.error.empty() && view::ReadBooks(plan, s, why);
        EXPECT_FALSE(read) << c.arg;
        const std::string line = plan.error.empty() ? why : plan.error;
        EXPECT_EQ(line.rfind(c.error, 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

}  // namespace
