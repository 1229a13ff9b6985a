// The update table and the values its rows compose for one, two and three groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "install/config/configupdate.h"
#include "install/state.h"

namespace {

// Drives C, D, E in DriveNames; `drives` gives each group's drive letter, 0 for not ticked.
void Select(const char (&drives)[4]) {
    // All of this is global state that outlives a test, so each field used is set afresh, whatever
    // the test before left there. Select has to run before Compose, whose rows read their drives
    // from it.
    std::memset(DriveNames, 0, sizeof DriveNames);
    std::strcpy(DriveNames[0], "C");
    std::strcpy(DriveNames[1], "D");
    std::strcpy(DriveNames[2], "E");
    for (int g = 0; g < 3; ++g) {
        Groups[g].selected = drives[g] ? 1 : 0;
        // The index counts from C, as the names above do: 'D' gives 1. A group that is not ticked
        // also gets 0, the index of C, so only its selected flag tells the two apart.
        Groups[g].driveIndex = drives[g] ? static_cast<std::uint32_t>(drives[g] - 'C') : 0;
        Groups[g].failed = 0;
    }
    std::strcpy(TargetRoot, KitRoot);
}

// What ComposeConfigRow gives back for one table row. The defaulted comparison lets EXPECT_EQ
// compare whole groups of rows at once.
struct Row {
    std::string value;
    StatementKind kind;
    std::uint16_t merge;
    bool operator==(const Row&) const = default;
};

// Lets gtest print a row in readable form when a comparison fails. It is found through Row's own
// namespace, so it has to stay beside Row.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.value << ", kind " << r.kind << ", merge " << r.merge << "}";
}

// Composes the rows of one group in table order. They stand together in the table, so group 1 with
// its 7 rows from row 3 covers rows 3 to 9.
std::vector<Row> Compose(int group) {
    std::vector<Row> rows;
    int first = FirstConfigRow(group);
    for (int r = first; r < first + ConfigUpdateCounts[group]; ++r) {
        char value[ConfigValueSize];
        StatementKind kind = 0;
        // No expected row has a merge of 9, so a call that left it unset would show up in the
        // comparison.
        std::uint16_t merge = 9;
        EXPECT_EQ(ComposeConfigRow(r, group, value, kind, merge), 1);
        rows.push_back({value, kind, merge});
    }
    return rows;
}

constexpr StatementKind S = SetStatement, L = LibpathStatement;

TEST(ConfigTable, RowsOfTheGroups) {
    // The counts have to add up to the whole table, as a group's first row is the sum of the
    // counts before it: 3 for group 1 and 3 + 7 = 10 for group 2.
    EXPECT_EQ(ConfigUpdateCounts[0] + ConfigUpdateCounts[1] + ConfigUpdateCounts[2], ConfigRowCount);
    EXPECT_EQ(FirstConfigRow(1), 3);
    EXPECT_EQ(FirstConfigRow(2), 10);
    const char* vars[] = {"LIBPATH", "TMP",  "HELP",    "LIBPATH", "PATH",    "HELP",    "BOOKSHELF", "PROGREF21", "GXREF",
                          "HELPNDX", "LIBPATH", "HVXC", "HELP",    "INCLUDE", "INCLUDE", "INCLUDE",   "LIB",       "PATH"};
    // A row's position ties its variable to its value, so the order matters as much as the names.
    for (int r = 0; r < ConfigRowCount; ++r) EXPECT_STREQ(ConfigUpdateVariables[r], vars[r]) << r;
}

TEST(ConfigTable, BookListsAreTheBooksJoined) {
    auto join = [](const char* const* names, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? "+" : "") + std::string(names[i]);
        return s;
    };
    // The lists are kept both as single names and as one string joined with "+", and the two forms
    // must change together.
    EXPECT_EQ(join(ProgRefBooks, ProgRefBookCount), ProgRefBookList);
    EXPECT_EQ(join(GxRefBooks, GxRefBookCount), GxRefBookList);
    for (const char* const* list : {ProgRefBooks, GxRefBooks})
        for (int i = 0; i < (list == ProgRefBooks ? ProgRefBookCount : GxRefBookCount); ++i) {
            std::string name = list[i];
            EXPECT_EQ(name.substr(name.size() - 4), ".INF");
            EXPECT_LE(name.size(), 12u);   // an 8.3 name
        }
}

TEST(ConfigTable, BooksAreTheKitsBooks) {
    // Every book the two lists name is a book of the kit's product data, in its BOOK directory,
    // compiled from a source of its own in kit/books.
    std::ifstream in(std::string(BRENVIK_SOURCE_DIR) + "/kit/devkit/KIT.txt");
    ASSERT_TRUE(in) << "kit/devkit/KIT.txt";
    std::set<std::string> books;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string file, path, kind, source;
        if (words >> file >> path >> kind >> source && file == "file" && kind == "book" &&
            path.rfind("BOOK\\", 0) == 0) {
            // Cuts off "BOOK\", which is five characters, to leave the bare file name that the
            // lists use. Lines with fewer than four words never get here.
            books.insert(path.substr(5));
            EXPECT_TRUE(std::ifstream(std::string(BRENVIK_SOURCE_DIR) + "/kit/books/" + source + ".txt")) << source;
        }
    }
    // Checks one direction only: the product data may hold books that neither list names.
    for (const char* name : ProgRefBooks) EXPECT_TRUE(books.count(name)) << name;
    for (const char* name : GxRefBooks) EXPECT_TRUE(books.count(name)) << name;
}

TEST(ConfigTable, OnlyGroupZeroOnD) {
    Select({'D', 0, 0});
    std::vector<Row> expected = {
        {"D:\\BRENVK21\\DLL;", L, 1},
        {"D:\\", S, 1},
        {"D:\\BRENVK21\\VYRHELP;", S, 1},
    };
    EXPECT_EQ(Compose(0), expected);
}

// The DLL and VYRHELP directories are shared between groups. Once group 2 is ticked, group 0's
// rows for them point to group 2's drive E, while its TMP row stays on its own drive D.
TEST(ConfigTable, GroupsZeroAndTwoOnDifferentDrives) {
    Select({'D', 0, 'E'});
    std::vector<Row> group0 = {
        {"E:\\BRENVK21\\DLL;", L, 1},
        {"D:\\", S, 1},
        {"E:\\BRENVK21\\VYRHELP;", S, 1},
    };
    EXPECT_EQ(Compose(0), group0);
    std::vector<Row> group2 = {
        {"E:\\BRENVK21\\DLL;", L, 1},        {"E:\\BRENVK21\\HVXC;", S, 1},
        {"E:\\BRENVK21\\VYRHELP;", S, 1},    {"E:\\BRENVK21\\C\\VYRH;", S, 1},
        {"E:\\BRENVK21\\C\\VYRH\\VDD;", S, 1}, {"E:\\BRENVK21\\ASM\\VYRINC;", S, 1},
        {"E:\\BRENVK21\\VYRLIB;", S, 1},     {"E:\\BRENVK21\\VYRBIN;", S, 1},
    };
    EXPECT_EQ(Compose(2), group2);
}

TEST(ConfigTable, AllThreeGroupsOnThreeDrives) {
    Select({'C', 'D', 'E'});
    EXPECT_EQ(Compose(0)[0], (Row{"E:\\BRENVK21\\DLL;", L, 1}));
    EXPECT_EQ(Compose(0)[1], (Row{"C:\\", S, 1}));
    std::vector<Row> group1 = {
        {"E:\\BRENVK21\\DLL;", L, 1},
        {"E:\\BRENVK21\\VYRBIN;", S, 1},
        {"E:\\BRENVK21\\VYRHELP;", S, 1},
        {"D:\\BRENVK21\\BOOK;", S, 1},
        {ProgRefBookList, S, 0},
        {GxRefBookList, S, 0},
        {"EQMKWHLP.NDX", S, 0},
    };
    // Shared directories are on E, from group 2, but BOOK stays on group 1's own D. The last three
    // rows are names without a drive and are the only ones with merge 0.
    EXPECT_EQ(Compose(1), group1);
    // Group 2's own rows stay on its drive.
    EXPECT_EQ(Compose(2)[1], (Row{"E:\\BRENVK21\\HVXC;", S, 1}));
}

// With group 2 not ticked, group 1's drive takes over the shared directories, VYRBIN among them.
// Together with the tests above this gives the order: group 2's drive if ticked, then group 1's,
// then group 0's.
TEST(ConfigTable, GroupOneWithoutGroupTwoSharesItsOwnDrive) {
    Select({'C', 'D', 0});
    std::vector<Row> rows = Compose(1);
    EXPECT_EQ(rows[0].value, "D:\\BRENVK21\\DLL;");
    EXPECT_EQ(rows[1].value, "D:\\BRENVK21\\VYRBIN;");
    EXPECT_EQ(rows[3].value, "D:\\BRENVK21\\BOOK;");
    EXPECT_EQ(Compose(0)[0].value, "D:\\BRENVK21\\DLL;");   // group 0's LIBPATH follows
    EXPECT_EQ(Compose(0)[1].value, "C:\\");
}

}  // namespace
