// Setup strings and object ids.
#include <gtest/gtest.h>

#include "platform/desktop/setup.h"

namespace {

// Each string is parsed and formatted again, so the two functions are checked together. Formatting
// ends every item with a semicolon, so A=1 gains one, while empty items leave nothing behind.
TEST(SetupString, ItemsAreKeptInOrder) {
    struct Case {
        const char* setup;
        const char* formatted;
    };
    const Case cases[] = {
        {"", ""},
        {";;", ""},
        {"A=1", "A=1;"},
        {"PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\X;", "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\X;"},
        {"PARAMETERS=;ICONFILE=D:\\BRENVK21\\;", "PARAMETERS=;ICONFILE=D:\\BRENVK21\\;"},
        {" KEY =a b ;", "KEY=a b ;"},                       // blanks around keys go, values stay
        {"A=1;B=2;a=3", "A=3;B=2;"},                        // a repeated key keeps its place
        {"SHADOWID=x=y;", "SHADOWID=x=y;"},                 // "=" in a value
        {"NODELETE=NO;OBJECTID=<BK_CLIST>;", "NODELETE=NO;OBJECTID=<BK_CLIST>;"},
    };
    for (const Case& c : cases) {
        std::vector<qz::SetupItem> items;
        std::string error;
        ASSERT_TRUE(qz::ParseSetup(c.setup, items, error)) << c.setup << ": " << error;
        EXPECT_EQ(qz::FormatSetup(items), c.formatted) << c.setup;
    }
}

// One bad item refuses the whole string. The inputs cover a missing equals sign, an empty key, a
// blank or a hyphen inside a key, and a control character in a value.
TEST(SetupString, MalformedItemsAreRefused) {
    for (const char* bad : {"NOEQUALS", "A=1;B", "=x", "A B=1", "A-B=1", "A=\x01", "A=line\nbreak"}) {
        std::vector<qz::SetupItem> items;
        std::string error;
        EXPECT_FALSE(qz::ParseSetup(bad, items, error)) << bad;
        EXPECT_FALSE(error.empty());
        // A=1;B starts with a good item, and even that one must not reach the caller.
        EXPECT_TRUE(items.empty());
    }
}

// iconfile matches ICONFILE whatever its case and changes only the value, so the first spelling
// and place stay. PARAMETERS is new and goes to the end.
TEST(SetupString, MergeReplacesAndAppends) {
    std::vector<qz::SetupItem> items, changes;
    std::string error;
    ASSERT_TRUE(qz::ParseSetup("EXENAME=A.EXE;ICONFILE=A.ICO", items, error));
    ASSERT_TRUE(qz::ParseSetup("iconfile=B.ICO;PARAMETERS=-v", changes, error));
    qz::MergeSetup(items, changes);
    EXPECT_EQ(qz::FormatSetup(items), "EXENAME=A.EXE;ICONFILE=B.ICO;PARAMETERS=-v;");
    // Stops the test before the next line would dereference a null result.
    ASSERT_NE(qz::FindSetupItem(items, "Parameters"), nullptr);
    EXPECT_EQ(qz::FindSetupItem(items, "Parameters")->value, "-v");
    EXPECT_EQ(qz::FindSetupItem(items, "OBJECTID"), nullptr);
}

TEST(ObjectId, Shape) {
    for (const char* good : {"<QZ_DESKTOP>", "<X>", "<BK BRENVIK 2.1>"}) EXPECT_TRUE(qz::IsValidObjectId(good)) << good;
    // With both brackets this makes 128 characters, one over the limit; the next string has 127
    // and must pass.
    const std::string tooLong = "<" + std::string(126, 'a') + ">";
    const std::string longest = "<" + std::string(125, 'a') + ">";
    EXPECT_TRUE(qz::IsValidObjectId(longest));
    for (std::string bad : {std::string(""), std::string("<>"), std::string("X"), std::string("<X"),
                            std::string("X>"), std::string("<A>B>"), std::string("<\t>"), tooLong})
        EXPECT_FALSE(qz::IsValidObjectId(bad)) << bad;
}

}  // namespace
