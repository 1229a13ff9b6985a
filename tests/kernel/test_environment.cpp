// The machine's environment: the SET statements of the boot drive's CONFIG.SYS.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

namespace {

// The text goes straight to EnvironmentValueIn, so no machine has to be opened.
TEST(Environment, SetStatementsGiveTheVariables) {
    const char* config =
        "REM SET NOTME=1\n"
        "LIBPATH=.;C:\\VYR\\DLL;\n"
        "SET PATH=C:\\VYR;C:\\;\r\n"
        "  set bookshelf = C:\\VYR\\BOOK;E:\\BRENVK21\\BOOK;\n"
        "SET GXREF=GXREF.INF+QZREF.INF\n"
        "SETX=no\n"
        "SET EMPTY=\n"
        "SET PATH=C:\\LATER;\n";
    struct Case {
        const char* name;
        bool found;
        const char* value;
    };
    // Names match in any case. Blanks around the name are dropped, but the one after the equals
    // sign belongs to the value, so the bookshelf line gives " C:\VYR\BOOK;..." with its leading
    // blank. EMPTY is found with an empty value, which is not the same as the names that are not
    // found.
    const Case cases[] = {
        {"PATH", true, "C:\\LATER;"},   // the last statement counts
        {"BOOKSHELF", true, " C:\\VYR\\BOOK;E:\\BRENVK21\\BOOK;"},
        {"gxref", true, "GXREF.INF+QZREF.INF"},
        {"EMPTY", true, ""},
        {"NOTME", false, ""},
        {"LIBPATH", false, ""},
        {"SETX", false, ""},
        {"X", false, ""},
        {"", false, ""},
        {"A=B", false, ""},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(krn::EnvironmentValueIn(config, c.name, value), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
}

// One machine stays open while CONFIG.SYS is absent, written and rewritten, so an answer kept from
// an earlier call would fail here.
TEST(Environment, IsReadAfreshFromTheBootDrive) {
    brv::test::TestMachine m;
    m.Open();
    std::string value;
    EXPECT_FALSE(krn::EnvironmentValue("BOOKSHELF", value));   // no CONFIG.SYS
    m.File("C:\\CONFIG.SYS", "SET BOOKSHELF=C:\\VYR\\BOOK;\n");
    ASSERT_TRUE(krn::EnvironmentValue("BOOKSHELF", value));
    EXPECT_EQ(value, "C:\\VYR\\BOOK;");
    m.File("C:\\CONFIG.SYS", "SET BOOKSHELF=D:\\B;\n");
    ASSERT_TRUE(krn::EnvironmentValue("bookshelf", value));
    EXPECT_EQ(value, "D:\\B;");
}

}  // namespace
