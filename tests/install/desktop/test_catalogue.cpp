// The shape of the desktop catalogue: the lists' lengths and kinds, the records the steps
// single out, and object ids that name one object each.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "install/desktop/catalogue.h"
#include "install/desktop/setupstring.h"

namespace {

// Walks the group's list up to the entry whose className is null. A null type counts the program
// records of every type. The kind is tested before the strcmp, so programType is compared for
// program records alone and a class record may leave it null.
int CountPrograms(int group, const char* type) {
    int n = 0;
    for (const DesktopObjectRecord* r = DesktopGroups[group].objects; r->className; ++r)
        if (RecordKind(r->className) == 1 && (type == nullptr || std::strcmp(r->programType, type) == 0)) ++n;
    return n;
}

// The counts check each other: in group 0 the three types give 1 + 6 + 22 = 29 programs, and two
// class records make 31. Group 1 has 7 programs and one class record, group 2 has 4 programs and
// two.
TEST(Catalogue, ListsOfTheGroups) {
    EXPECT_EQ(DesktopRecordCount(0), 31);
    EXPECT_EQ(DesktopRecordCount(1), 8);
    EXPECT_EQ(DesktopRecordCount(2), 6);
    EXPECT_EQ(CountPrograms(0, nullptr), 29);
    EXPECT_EQ(CountPrograms(0, "FULLSCREEN"), 1);
    EXPECT_EQ(CountPrograms(0, "WINDOWABLEVIO"), 6);
    EXPECT_EQ(CountPrograms(0, "GX"), 22);
    EXPECT_EQ(CountPrograms(1, "GX"), 7);
    EXPECT_EQ(CountPrograms(2, "GX"), 4);
}

TEST(Catalogue, EveryProgramRecordIsCompleteAndPlacesItsModule) {
    for (int g = 0; g < DesktopGroupCount; ++g)
        for (const DesktopObjectRecord* r = DesktopGroups[g].objects; r->className; ++r) {
            if (RecordKind(r->className) != 1) continue;
            // RecordKind answers 1 for names other than QZObject, so a misspelt marker would
            // arrive here as a program; comparing the exact name catches that.
            EXPECT_STREQ(r->className, "QZProgram");
            EXPECT_NE(r->programType, nullptr) << r->title;
            EXPECT_NE(r->startupDir, nullptr) << r->title;
            EXPECT_NE(r->executable, nullptr) << r->title;
            EXPECT_NE(r->placeModule, 0u) << r->title;
            EXPECT_EQ(r->objectClass, nullptr) << r->title;
        }
}

TEST(Catalogue, BooksRunTheViewerFromTheBookDirectory) {
    int variables = 0;
    // The books stand first and a class record has to follow them: RecordKind of a null className
    // is 1 too, so the list's end entry would not stop this loop.
    for (const DesktopObjectRecord* r = DesktopGroups[1].objects; RecordKind(r->className) == 1; ++r) {
        EXPECT_STREQ(r->executable, "\\VYR\\VIEW.EXE");
        EXPECT_STREQ(r->startupDir, "BOOK");
        ASSERT_NE(r->parameters, nullptr);
        std::string p = r->parameters;
        if (p == "PROGREF21" || p == "GXREF")
            ++variables;
        else
            EXPECT_TRUE(p.ends_with(".INF")) << p;
    }
    EXPECT_EQ(variables, 2);
    // One sample runs the viewer on a sample book.
    int viewers = 0;
    for (const DesktopObjectRecord* r = DesktopGroups[0].objects; r->className; ++r)
        if (RecordKind(r->className) == 1 && std::strstr(r->executable, ViewerName)) ++viewers;
    EXPECT_EQ(viewers, 1);
}

TEST(Catalogue, EveryListEndsWithTheReadMeShadow) {
    for (int g = 0; g < DesktopGroupCount; ++g) {
        // DesktopRecordCount leaves out the end entry, so the last real record is at count - 1,
        // which is 30 in group 0.
        const DesktopObjectRecord& r = DesktopGroups[g].objects[DesktopRecordCount(g) - 1];
        EXPECT_STREQ(r.className, "QZObject");
        EXPECT_STREQ(r.objectClass, "QZShadow");
        EXPECT_STREQ(r.title, "Brenvik Read Me");
        EXPECT_STREQ(r.parameters, "READ.ME");
        EXPECT_STREQ(r.startupDir, "");
        EXPECT_STREQ(r.executable, "");
        // Empty is not the same as null here: an empty icon still writes an ICONFILE item, which
        // then names the kit's root directory.
        EXPECT_STREQ(r.iconFile, "");
        EXPECT_EQ(r.placeModule, 0u);
        EXPECT_STREQ(r.objectId, "<BK_BKREADME>");
    }
}

TEST(Catalogue, ObjectIdsNameOneObjectEach) {
    // RootFolder's objectId is null, so its id is put in by hand; a group folder or record reusing
    // it then fails to insert.
    std::set<std::string> ids = {"<BK_BRENVIK>"};
    for (int g = 0; g < DesktopGroupCount; ++g) {
        EXPECT_TRUE(ids.insert(DesktopGroups[g].folder->objectId).second);
        for (const DesktopObjectRecord* r = DesktopGroups[g].objects; r->className; ++r) {
            ASSERT_NE(r->objectId, nullptr);
            // The three lists share this one id on purpose, so it would fail the uniqueness check
            // from the second group on.
            if (std::strcmp(r->objectId, ReadMeShadowId) == 0) continue;
            EXPECT_TRUE(ids.insert(r->objectId).second) << r->objectId;
        }
    }
    // The kit's folder, the three group folders, and 31 + 8 + 6 = 45 records less the three
    // shadows skipped above.
    EXPECT_EQ(ids.size(), 1u + 3u + 42u);
}

TEST(Catalogue, FoldersAndTheClassRecords) {
    EXPECT_STREQ(RootFolder.title, "Brenvik 2.1");
    EXPECT_STREQ(RootFolder.location, "<QZ_DESKTOP>");
    EXPECT_EQ(RootFolder.objectId, nullptr);
    const char* titles[] = {"Sample Programs", "Brenvik Information", "GX Development Tools"};
    for (int g = 0; g < DesktopGroupCount; ++g) {
        EXPECT_STREQ(DesktopGroups[g].folder->className, "QZFolder");
        EXPECT_STREQ(DesktopGroups[g].folder->title, titles[g]);
        EXPECT_STREQ(DesktopGroups[g].folder->location, "<BK_BRENVIK>");
        EXPECT_EQ(DesktopGroups[g].folder->reserved, nullptr);
    }
    // The object-class sample: the one class record with placeModule.
    int placed = 0;
    for (int g = 0; g < DesktopGroupCount; ++g)
        for (const DesktopObjectRecord* r = DesktopGroups[g].objects; r->className; ++r)
            if (RecordKind(r->className) == 2 && r->placeModule) {
                ++placed;
                EXPECT_EQ(g, 0);
                EXPECT_TRUE(std::string(r->startupDir).ends_with("\\"));
                EXPECT_EQ(std::strchr(r->executable, '\\'), nullptr);
            }
    EXPECT_EQ(placed, 1);
}

}  // namespace
