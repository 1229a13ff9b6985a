// The desktop shell: objects created, replaced, updated, left alone and destroyed; classes;
// the profile entries read back the way the installer reads them; two processes at once.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/qz.h"
#include "platform/desktop/store.h"
#include "platform/window/profile.h"
#include "tests/support/testmachine.h"

// Drives the qz object calls on a fresh machine per test and checks the outcome from two sides:
// through the qz calls themselves, and through the user profile entries that FindObjectByTitle and
// FolderValues decode byte by byte. The high half of a handle is 3 for a folder and 1 for an
// abstract object; the low half is the number under which the profile entries are keyed. A refused
// call returns an empty handle or false and leaves its reason in LastError, which the tests read
// before making another qz call. The last tests let threads, then two child processes, write to
// one folder at the same time.
extern char** environ;

namespace {

using qz::Object;

// The framework builds a new fixture for each test, so each starts from a newly opened machine.
// The tests that expect exact object counts rely on that.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override { m.Open(); }
    brv::test::TestMachine m;
};

// Returns a value, so it cannot use ASSERT; after a failed lookup the caller goes on with an info
// that started out zeroed.
qz::ObjectInfo Info(Object h) {
    qz::ObjectInfo info{};
    EXPECT_TRUE(qz::GetObjectInfo(h, &info)) << std::hex << h.value;
    return info;
}

// Uses Fail, so an id already in use gives an empty handle instead of changing the existing
// object.
Object Folder(const char* id, const char* title = "Folder", const char* location = "<QZ_DESKTOP>") {
    std::string setup = std::string("OBJECTID=") + id + ";";
    return qz::CreateObject("QZFolder", title, setup.c_str(), location, qz::ifexists::Fail);
}

// --- Reading the profile entries the way the installer does -------------------------------------

// Finds an abstract object in a folder by its exact title through the shell's profile entries:
// the folder's content values, each value's record, the title 17 bytes after "QZAbstract".
Object FindObjectByTitle(const char* folderId, const char* title) {
    // The key is the folder's number in capital hexadecimal without leading zeros: handle
    // 0x0003000A has the key "A".
    char key[16];
    std::snprintf(key, sizeof key, "%X", qz::FindObject(folderId).value & 0xFFFF);
    std::uint32_t size = 0;
    // The size is asked for first so that the buffer fits. A folder without abstract objects has
    // no entry at all, which ends the search with an empty handle.
    if (!gx::ProfileEntrySize(gx::Profile::User, "GX_Abstract:FldrContent", key, &size)) return {};
    std::vector<std::uint8_t> folder(size);
    if (!gx::ReadProfileEntry(gx::Profile::User, "GX_Abstract:FldrContent", key, folder.data(), &size)) return {};
    // Each value is four bytes, lowest first: 02 00 00 00 is 2 and leads to the record with the
    // key "2". The bound keeps the loop from reading past a tail shorter than four bytes.
    for (std::uint32_t i = 0; i + 4 <= size; i += 4) {
        // The top byte is made unsigned before the shift, as 128 or more shifted by 24 does not
        // fit a signed int.
        std::uint32_t v = folder[i] | folder[i + 1] << 8 | folder[i + 2] << 16 | static_cast<std::uint32_t>(folder[i + 3]) << 24;
        char vkey[16];
        std::snprintf(vkey, sizeof vkey, "%X", v);
        std::uint32_t rsize = 0;
        // A value whose record is missing is passed over, and the search goes on with the next
        // one.
        if (!gx::ProfileEntrySize(gx::Profile::User, "GX_Abstract:Objects", vkey, &rsize)) continue;
        std::vector<char> rec(rsize);
        if (!gx::ReadProfileEntry(gx::Profile::User, "GX_Abstract:Objects", vkey, rec.data(), &rsize)) continue;
        static const char kClass[] = "QZAbstract";
        // sizeof counts the terminator, so 11 bytes are compared and a longer word that merely
        // begins with "QZAbstract" does not match. The bound keeps the comparison inside the
        // record.
        for (std::size_t at = 0; at + sizeof kClass <= rsize; ++at) {
            if (std::memcmp(rec.data() + at, kClass, sizeof kClass) != 0) continue;
            // Counted from the start of the word: 11 bytes for the word and its terminator, then 6
            // more before the title.
            std::size_t t = at + 17;
            // The comparison stops at the end of the record, and the terminator must lie inside
            // it; otherwise a title cut off by the record's end would match any longer title that
            // begins the same. Since strncmp also compares terminators, "Dialog" does not find
            // "Dialog Editor".
            if (t < rsize && std::strncmp(rec.data() + t, title, rsize - t) == 0 &&
                std::memchr(rec.data() + t, '\0', rsize - t))
                return Object{0x00010000u | (v & 0xFFFF)};
            // Only the first occurrence counts, so the same word inside a title or setup is not
            // taken for the marker.
            break;
        }
    }
    return {};
}

// Gives the raw numbers of a folder's content entry in stored order, without looking at the
// records. The result is empty when there is no entry.
std::vector<std::uint32_t> FolderValues(const char* folderId) {
    char key[16];
    std::snprintf(key, sizeof key, "%X", qz::FindObject(folderId).value & 0xFFFF);
    std::uint32_t size = 0;
    if (!gx::ProfileEntrySize(gx::Profile::User, "GX_Abstract:FldrContent", key, &size)) return {};
    std::vector<std::uint8_t> b(size);
    gx::ReadProfileEntry(gx::Profile::User, "GX_Abstract:FldrContent", key, b.data(), &size);
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i + 4 <= size; i += 4)
        out.push_back(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24);
    return out;
}

// --- Objects ---------------------------------------------------------------------------------

TEST_F(Desktop, EveryMachineHasTheDesktopFolder) {
    Object d = qz::FindObject("<QZ_DESKTOP>");
    // The desktop is folder number 1 on every machine, so other tests can count handles from it.
    EXPECT_EQ(d.value, 0x00030001u);
    qz::ObjectInfo info = Info(d);
    EXPECT_STREQ(info.className, "QZFolder");
    EXPECT_STREQ(info.objectId, "<QZ_DESKTOP>");
    // The desktop lies in no folder, so this handle is empty.
    EXPECT_FALSE(info.folder);
    EXPECT_FALSE(qz::DestroyObject(d));
    EXPECT_EQ(qz::LastError(), qz::error::NotDestroyable);
    EXPECT_EQ(qz::FindObject("<QZ_DESKTOP>"), d);
    // Replacing would do away with the desktop folder, so it is refused for the same reason as
    // destroying it.
    EXPECT_FALSE(qz::CreateObject("QZFolder", "Other", "OBJECTID=<QZ_DESKTOP>", "<QZ_DESKTOP>", qz::ifexists::Replace));
    EXPECT_EQ(qz::LastError(), qz::error::NotDestroyable);
}

TEST_F(Desktop, CreatedObjectsKeepClassTitleSetupAndLocation) {
    Object f = Folder("<BK_BRENVIK>", "Brenvik 2.1");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.value >> 16, 3u);   // a folder
    // Replace with an id that nobody has yet simply creates the object.
    Object p = qz::CreateObject("QZProgram", "Rapidex",
                                 "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\VYRBIN;EXENAME=D:\\BRENVK21\\VYRBIN\\RAPIDEX.EXE;"
                                 "PARAMETERS=;OBJECTID=<BK_RAPIDEX>;",
                                 "<BK_BRENVIK>", qz::ifexists::Replace);
    ASSERT_TRUE(p) << qz::LastError();
    EXPECT_EQ(p.value >> 16, 1u);   // an abstract object
    EXPECT_EQ(qz::FindObject("<BK_RAPIDEX>"), p);
    qz::ObjectInfo info = Info(p);
    EXPECT_STREQ(info.className, "QZProgram");
    EXPECT_STREQ(info.title, "Rapidex");
    EXPECT_STREQ(info.objectId, "<BK_RAPIDEX>");
    EXPECT_STREQ(info.location, "<BK_BRENVIK>");
    EXPECT_EQ(info.folder, f);
    EXPECT_STREQ(info.setup,
                 "PROGTYPE=GX;STARTUPDIR=D:\\BRENVK21\\VYRBIN;EXENAME=D:\\BRENVK21\\VYRBIN\\RAPIDEX.EXE;PARAMETERS=;"
                 "OBJECTID=<BK_RAPIDEX>;");
    char value[64];
    // Item names are found whatever their case: "exename" finds EXENAME.
    ASSERT_TRUE(qz::GetSetupValue(p, "exename", value, sizeof value));
    EXPECT_STREQ(value, "D:\\BRENVK21\\VYRBIN\\RAPIDEX.EXE");
    // An item with an empty value is still present and gives true with an empty string; ICONFILE,
    // which was never set, gives false.
    ASSERT_TRUE(qz::GetSetupValue(p, "PARAMETERS", value, sizeof value));
    EXPECT_STREQ(value, "");
    EXPECT_FALSE(qz::GetSetupValue(p, "ICONFILE", value, sizeof value));
    // A value cut to the buffer stays terminated.
    char small[4];
    // Four bytes hold three characters and the terminator, which leaves "D:\".
    ASSERT_TRUE(qz::GetSetupValue(p, "EXENAME", small, sizeof small));
    EXPECT_STREQ(small, "D:\\");

    Object kids[4];
    EXPECT_EQ(qz::FolderContents(f, kids, 4), 1u);
    EXPECT_EQ(kids[0], p);
    // Only direct children are counted: the program inside the folder does not appear here.
    EXPECT_EQ(qz::FolderContents(qz::FindObject("<QZ_DESKTOP>"), kids, 4), 1u);
    EXPECT_EQ(kids[0], f);
}

TEST_F(Desktop, ObjectsWithoutAnIdAreKeptToo) {
    // Fail looks at object ids only. Neither object has one, so the equal titles do not clash.
    Object a = qz::CreateObject("QZProgram", "Same", "EXENAME=A.EXE", "<QZ_DESKTOP>", qz::ifexists::Fail);
    Object b = qz::CreateObject("QZProgram", "Same", "EXENAME=B.EXE", "<QZ_DESKTOP>", qz::ifexists::Fail);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_STREQ(Info(a).objectId, "");
    // The stored setup ends every item with a semicolon, even where the caller left out the last
    // one.
    EXPECT_STREQ(Info(b).setup, "EXENAME=B.EXE;");
}

TEST_F(Desktop, AnExistingIdIsLeftAloneReplacedOrUpdated) {
    ASSERT_TRUE(Folder("<F>"));
    Object first = qz::CreateObject("QZProgram", "Old title", "EXENAME=OLD.EXE;OBJECTID=<P>;ICONFILE=OLD.ICO",
                                     "<F>", qz::ifexists::Fail);
    ASSERT_TRUE(first);

    // Left alone: refused, nothing changes.
    EXPECT_FALSE(qz::CreateObject("QZProgram", "New title", "EXENAME=NEW.EXE;OBJECTID=<P>", "<F>", qz::ifexists::Fail));
    EXPECT_EQ(qz::LastError(), qz::error::ObjectExists);
    EXPECT_STREQ(Info(first).title, "Old title");

    // Updated: the setup items are merged, the title and handle stay.
    EXPECT_EQ(qz::CreateObject("QZProgram", "Ignored", "EXENAME=NEW.EXE;PARAMETERS=-x;OBJECTID=<P>", "<F>",
                               qz::ifexists::Update), first);
    // EXENAME changes in its old position, ICONFILE stays although the update does not mention it,
    // and the new PARAMETERS item goes to the end.
    EXPECT_STREQ(Info(first).setup, "EXENAME=NEW.EXE;OBJECTID=<P>;ICONFILE=OLD.ICO;PARAMETERS=-x;");
    EXPECT_STREQ(Info(first).title, "Old title");

    // Replaced: a new object with the new title and setup takes the id; the old one is gone.
    Object second = qz::CreateObject("QZShadow", "Read me", "SHADOWID=D:\\BRENVK21\\READ.ME;OBJECTID=<P>;",
                                      "<QZ_DESKTOP>", qz::ifexists::Replace);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(qz::FindObject("<P>"), second);
    qz::ObjectInfo info{};
    EXPECT_FALSE(qz::GetObjectInfo(first, &info));
    EXPECT_EQ(qz::LastError(), qz::error::ObjectNotFound);
    EXPECT_STREQ(Info(second).className, "QZShadow");
    EXPECT_STREQ(Info(second).location, "<QZ_DESKTOP>");
    Object kids[4];
    // The old object must have left its folder too, not just lost its id.
    EXPECT_EQ(qz::FolderContents(qz::FindObject("<F>"), kids, 4), 0u);
}

TEST_F(Desktop, AReplacedFolderKeepsItsContents) {
    ASSERT_TRUE(Folder("<OUTER>"));
    ASSERT_TRUE(Folder("<F>", "Old", "<OUTER>"));
    Object p = qz::CreateObject("QZProgram", "P", "OBJECTID=<P1>", "<F>", 0);
    Object sub = Folder("<SUB>", "Sub", "<F>");
    ASSERT_TRUE(p);
    ASSERT_TRUE(sub);

    // The new folder has another number and another place, yet the objects inside still name "<F>"
    // as their location and report the new handle as their folder.
    Object f2 = qz::CreateObject("QZFolder", "New", "OBJECTID=<F>", "<QZ_DESKTOP>", qz::ifexists::Replace);
    ASSERT_TRUE(f2);
    EXPECT_STREQ(Info(p).location, "<F>");
    EXPECT_EQ(Info(p).folder, f2);
    EXPECT_EQ(Info(sub).folder, f2);
    // The lookup builds its key from the new folder's number, so this holds only if the content
    // entry was written again under that number.
    EXPECT_EQ(FindObjectByTitle("<F>", "P"), p);

    // Replaced by an object that is no folder: the contents move to where the folder stood.
    Object x = qz::CreateObject("QZProgram", "X", "OBJECTID=<F>", "<OUTER>", qz::ifexists::Replace);
    ASSERT_TRUE(x);
    // The replaced folder stood on the desktop by now, so its contents go there and not to
    // "<OUTER>", where the new object was placed.
    EXPECT_STREQ(Info(p).location, "<QZ_DESKTOP>");
    EXPECT_STREQ(Info(sub).location, "<QZ_DESKTOP>");

    // A folder cannot be replaced by an object inside itself.
    EXPECT_FALSE(qz::CreateObject("QZFolder", "Loop", "OBJECTID=<OUTER>", "<OUTER>", qz::ifexists::Replace));
    EXPECT_EQ(qz::LastError(), qz::error::InvalidArgument);
    // The same rule holds further down: "<DEEP>" lies inside "<OUTER>" and would vanish along with
    // it.
    ASSERT_TRUE(Folder("<DEEP>", "Deep", "<OUTER>"));
    EXPECT_FALSE(qz::CreateObject("QZFolder", "Loop", "OBJECTID=<OUTER>", "<DEEP>", qz::ifexists::Replace));
    EXPECT_EQ(qz::LastError(), qz::error::InvalidArgument);
    // The refusal comes before anything is moved.
    EXPECT_STREQ(Info(qz::FindObject("<DEEP>")).location, "<OUTER>");
}

TEST_F(Desktop, DestroyingAFolderTakesEverythingInIt) {
    Object f = Folder("<F>");
    Object sub = Folder("<SUB>", "Sub", "<F>");
    Object p = qz::CreateObject("QZProgram", "In sub", "OBJECTID=<P>", "<SUB>", 0);
    Object keep = qz::CreateObject("QZProgram", "Elsewhere", "OBJECTID=<KEEP>", "<QZ_DESKTOP>", 0);
    ASSERT_TRUE(f && sub && p && keep);
    EXPECT_TRUE(qz::DestroyObject(f));
    // "<P>" lies two levels down, so this shows that the destruction goes through subfolders.
    for (const char* id : {"<F>", "<SUB>", "<P>"}) {
        EXPECT_FALSE(qz::FindObject(id)) << id;
        EXPECT_EQ(qz::LastError(), qz::error::ObjectNotFound);
    }
    EXPECT_EQ(qz::FindObject("<KEEP>"), keep);
    // A handle that has been destroyed is reported as not found and does not reach another object.
    EXPECT_FALSE(qz::DestroyObject(f));
    EXPECT_EQ(qz::LastError(), qz::error::ObjectNotFound);
    EXPECT_FALSE(qz::DestroyObject(qz::Object{0x00010999}));
    // The object's profile record went with it.
    char key[16];
    // The handle is a plain number, so it still gives the key after its object is gone.
    std::snprintf(key, sizeof key, "%X", p.value & 0xFFFF);
    std::uint32_t size = 0;
    EXPECT_FALSE(gx::ProfileEntrySize(gx::Profile::User, "GX_Abstract:Objects", key, &size));
}

TEST_F(Desktop, BadRequestsAreRefusedWithTheirReason) {
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Not a folder", "OBJECTID=<PROG>", "<QZ_DESKTOP>", 0));
    // The table below keeps only pointers into these strings, so they are named variables that
    // live until the loop has finished.
    const std::string longTitle(qz::kMaxTitle + 1, 't');
    // The brackets count towards the length, so this id is two characters past the limit.
    const std::string longId = "<" + std::string(qz::kMaxObjectId, 'I') + ">";
    const std::string longIdSetup = "OBJECTID=" + longId;
    const std::string longSetup = "A=" + std::string(qz::kMaxSetup, 'v');
    struct Case {
        const char* cls;
        const char* title;
        const char* setup;
        const char* location;
        std::uint32_t flags;
        std::uint32_t reason;
    };
    // Each row spoils one part of an otherwise acceptable request, which ties the expected reason
    // to that part.
    const Case cases[] = {
        {"QZKlist", "T", "", "<QZ_DESKTOP>", 0, qz::error::ClassNotRegistered},
        {"qzfolder", "T", "", "<QZ_DESKTOP>", 0, qz::error::ClassNotRegistered},   // class names are exact
        {nullptr, "T", "", "<QZ_DESKTOP>", 0, qz::error::InvalidArgument},
        {"QZFolder", "", "", "<QZ_DESKTOP>", 0, qz::error::InvalidTitle},
        {"QZFolder", nullptr, "", "<QZ_DESKTOP>", 0, qz::error::InvalidTitle},
        {"QZFolder", "Two\nlines", "", "<QZ_DESKTOP>", 0, qz::error::InvalidTitle},
        {"QZFolder", longTitle.c_str(), "", "<QZ_DESKTOP>", 0, qz::error::InvalidTitle},
        {"QZFolder", "T", "NOEQUALS;", "<QZ_DESKTOP>", 0, qz::error::InvalidSetup},
        {"QZFolder", "T", "=value;", "<QZ_DESKTOP>", 0, qz::error::InvalidSetup},
        {"QZFolder", "T", "BAD KEY=1", "<QZ_DESKTOP>", 0, qz::error::InvalidSetup},
        {"QZFolder", "T", longSetup.c_str(), "<QZ_DESKTOP>", 0, qz::error::InvalidSetup},
        {"QZFolder", "T", "OBJECTID=NOBRACKETS", "<QZ_DESKTOP>", 0, qz::error::InvalidObjectId},
        {"QZFolder", "T", "OBJECTID=<>", "<QZ_DESKTOP>", 0, qz::error::InvalidObjectId},
        {"QZFolder", "T", "OBJECTID=<A<B>", "<QZ_DESKTOP>", 0, qz::error::InvalidObjectId},
        {"QZFolder", "T", longIdSetup.c_str(), "<QZ_DESKTOP>", 0, qz::error::InvalidObjectId},
        {"QZFolder", "T", "", "<NOWHERE>", 0, qz::error::LocationNotFound},
        {"QZFolder", "T", "", "<PROG>", 0, qz::error::LocationNotFound},   // not a folder
        {"QZFolder", "T", "", "C:\\DESKTOP", 0, qz::error::LocationNotFound},
        {"QZFolder", "T", "", "", 0, qz::error::InvalidArgument},
        {"QZFolder", "T", "", "<QZ_DESKTOP>", 7, qz::error::InvalidArgument},
    };
    for (const Case& c : cases) {
        // One row has a null title, which must not be streamed as text, so the messages put an
        // empty string in place of null pointers.
        EXPECT_FALSE(qz::CreateObject(c.cls, c.title, c.setup, c.location, c.flags)) << (c.setup ? c.setup : "");
        EXPECT_EQ(qz::LastError(), c.reason) << (c.title ? c.title : "") << " " << (c.setup ? c.setup : "");
    }
    qz::DesktopImage image;
    std::string error;
    ASSERT_TRUE(qz::ReadDesktop(image, error));
    EXPECT_EQ(image.objects.size(), 2u);   // the desktop and <PROG>, nothing half made
    EXPECT_FALSE(qz::FindObject("not an id"));
    EXPECT_EQ(qz::LastError(), qz::error::InvalidObjectId);
    // A null id is answered with an empty handle as well.
    EXPECT_FALSE(qz::FindObject(nullptr));
}

// Titles, object ids and class names are taken at their longest allowed length and refused
// one character past it.
TEST_F(Desktop, NamesAtTheLongestAllowedLengthAreTakenAndOnePastRefused) {
    m.File("D:\\BRENVK21\\DLL\\LONG.DLL", "module");
    const std::string longestClass(qz::kMaxClassName, 'C'), pastClass(qz::kMaxClassName + 1, 'C');
    EXPECT_TRUE(qz::RegisterObjectClass(longestClass.c_str(), "D:\\BRENVK21\\DLL\\LONG.DLL"));
    EXPECT_FALSE(qz::RegisterObjectClass(pastClass.c_str(), "D:\\BRENVK21\\DLL\\LONG.DLL"));
    EXPECT_EQ(qz::LastError(), qz::error::InvalidArgument);

    const std::string longestTitle(qz::kMaxTitle, 't'), pastTitle(qz::kMaxTitle + 1, 't');
    // Two characters of the limit go to the brackets, so kMaxObjectId - 2 letters make an id of
    // exactly the longest length; one letter more is one past it.
    const std::string longestId = "OBJECTID=<" + std::string(qz::kMaxObjectId - 2, 'I') + ">";
    const std::string pastId = "OBJECTID=<" + std::string(qz::kMaxObjectId - 1, 'J') + ">";
    struct Case {
        const char* what;
        std::string cls, title, setup;
        std::uint32_t reason;   // Ok: taken
    };
    // The class name that is too long was refused at registration, so creating an object of it
    // fails because the class is unknown, not because of its length. Accepted and refused rows
    // alternate.
    const Case cases[] = {
        {"longest title", "QZFolder", longestTitle, "", qz::error::Ok},
        {"title one past", "QZFolder", pastTitle, "", qz::error::InvalidTitle},
        {"longest object id", "QZFolder", "T", longestId, qz::error::Ok},
        {"object id one past", "QZFolder", "T", pastId, qz::error::InvalidObjectId},
        {"longest class name", longestClass, "T", "", qz::error::Ok},
        {"class name one past", pastClass, "T", "", qz::error::ClassNotRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object h = qz::CreateObject(c.cls.c_str(), c.title.c_str(), c.setup.c_str(), "<QZ_DESKTOP>", 0);
        // A successful call must also set the reason back to Ok; every accepted row comes right
        // after a refusal, so a reason left over from before would show here.
        EXPECT_EQ(qz::LastError(), c.reason);
        if (c.reason != qz::error::Ok) {
            EXPECT_FALSE(h);
            continue;
        }
        ASSERT_TRUE(h);
        const qz::ObjectInfo info = Info(h);
        EXPECT_EQ(info.className, c.cls);
        EXPECT_EQ(info.title, c.title);
        if (!c.setup.empty()) {
            // Nine characters make up "OBJECTID=", and the rest is the id with its brackets.
            EXPECT_EQ(info.objectId, c.setup.substr(9));
        }
    }
}

// --- Classes ---------------------------------------------------------------------------------

TEST_F(Desktop, AClassIsRegisteredOnlyFromAnExistingModule) {
    EXPECT_FALSE(qz::RegisterObjectClass("QZKlist", "D:\\BRENVK21\\DLL\\QZCLSLST.DLL"));
    EXPECT_EQ(qz::LastError(), qz::error::ModuleNotFound);
    EXPECT_FALSE(qz::IsClassKnown("QZKlist"));
    m.Dir("D:\\BRENVK21\\DLL");
    EXPECT_FALSE(qz::RegisterObjectClass("QZKlist", "D:\\BRENVK21\\DLL"));   // a directory is no module
    EXPECT_EQ(qz::LastError(), qz::error::ModuleNotFound);
    // The failed registrations have left no trace, so the class cannot be used yet. The same
    // request succeeds below once the module exists.
    EXPECT_FALSE(qz::CreateObject("QZKlist", "QZ Class List", "NODELETE=NO;OBJECTID=<BK_CLIST>;", "<QZ_DESKTOP>", 1));
    EXPECT_EQ(qz::LastError(), qz::error::ClassNotRegistered);

    m.File("D:\\BRENVK21\\DLL\\QZCLSLST.DLL", "module");
    // The file was made with capitals, and the lookup ignores case; the path is kept as the caller
    // wrote it.
    EXPECT_TRUE(qz::RegisterObjectClass("QZKlist", "D:\\brenvk21\\dll\\qzclslst.dll"));
    EXPECT_TRUE(qz::IsClassKnown("QZKlist"));
    char module[260];
    ASSERT_TRUE(qz::ClassModule("QZKlist", module, sizeof module));
    EXPECT_STREQ(module, "D:\\brenvk21\\dll\\qzclslst.dll");
    Object h = qz::CreateObject("QZKlist", "QZ Class List", "NODELETE=NO;OBJECTID=<BK_CLIST>;", "<QZ_DESKTOP>", 1);
    ASSERT_TRUE(h);
    EXPECT_STREQ(Info(h).className, "QZKlist");

    // Deregistering keeps the objects but refuses new ones.
    EXPECT_TRUE(qz::DeregisterObjectClass("QZKlist"));
    // The second call finds nothing left to remove.
    EXPECT_FALSE(qz::DeregisterObjectClass("QZKlist"));
    EXPECT_EQ(qz::FindObject("<BK_CLIST>"), h);
    // Objects already made from the class stay, but a new one needs the registration.
    EXPECT_FALSE(qz::CreateObject("QZKlist", "Again", "", "<QZ_DESKTOP>", 0));
}

TEST_F(Desktop, TheShellsOwnClassesNeedNoModule) {
    for (const char* cls : {"QZFolder", "QZProgram", "QZShadow"}) {
        EXPECT_TRUE(qz::IsClassKnown(cls)) << cls;
        // For these three classes the call succeeds although the path names only a directory,
        // which is refused for other classes.
        EXPECT_TRUE(qz::RegisterObjectClass(cls, "D:\\BRENVK21\\DLL\\")) << cls;   // what the installer passes
        EXPECT_FALSE(qz::DeregisterObjectClass(cls)) << cls;
    }
    // This word stands in the profile records, but no object can be created from it.
    EXPECT_FALSE(qz::IsClassKnown("QZAbstract"));
}

// --- The profile entries ---------------------------------------------------------------------------

TEST_F(Desktop, ProfileEntriesFindObjectsByTitleInTheirFolderOnly) {
    ASSERT_TRUE(Folder("<BK_DEVTOOLS>", "GX Development Tools"));
    ASSERT_TRUE(Folder("<OTHER>", "Other"));
    // Objects of an earlier release: the same titles, other ids or none.
    Object old = qz::CreateObject("QZProgram", "Dialog Editor", "EXENAME=C:\\OLD\\DLGEDIT.EXE;OBJECTID=<OLD_DLG>",
                                   "<BK_DEVTOOLS>", 0);
    // The same title in another folder must not be found through "<BK_DEVTOOLS>", nor the other
    // way round.
    Object other = qz::CreateObject("QZProgram", "Dialog Editor", "EXENAME=C:\\X.EXE", "<OTHER>", 0);
    Object longer = qz::CreateObject("QZProgram", "Dialog Editor 2", "", "<BK_DEVTOOLS>", 0);
    ASSERT_TRUE(old && other && longer);
    ASSERT_TRUE(Folder("<SUBF>", "Dialog Editor", "<BK_DEVTOOLS>"));   // a folder is no abstract object

    EXPECT_EQ(FindObjectByTitle("<BK_DEVTOOLS>", "Dialog Editor"), old);
    EXPECT_EQ(FindObjectByTitle("<BK_DEVTOOLS>", "Dialog Editor 2"), longer);
    EXPECT_EQ(FindObjectByTitle("<OTHER>", "Dialog Editor"), other);
    // The beginning of a title is not enough for a match.
    EXPECT_FALSE(FindObjectByTitle("<BK_DEVTOOLS>", "Dialog"));
    // The values stand in the order of creation, and the subfolder "<SUBF>" is not among them.
    EXPECT_EQ(FolderValues("<BK_DEVTOOLS>"), (std::vector<std::uint32_t>{old.value & 0xFFFF, longer.value & 0xFFFF}));

    // The record: length, "QZAbstract", the title 17 bytes after it, the class and the setup.
    char key[16];
    std::snprintf(key, sizeof key, "%X", old.value & 0xFFFF);
    char rec[256];
    // Goes in as the room in the buffer and comes back as the length of the record.
    std::uint32_t size = sizeof rec;
    ASSERT_TRUE(gx::ReadProfileEntry(gx::Profile::User, "GX_Abstract:Objects", key, rec, &size));
    // The first four bytes hold the length, lowest byte first; comparing one byte is enough for a
    // record this short.
    EXPECT_EQ(static_cast<std::uint32_t>(static_cast<unsigned char>(rec[0])), size);
    EXPECT_EQ(std::string(rec + 4), "QZAbstract");
    EXPECT_EQ(std::string(rec + 4 + 17), "Dialog Editor");
    // "Dialog Editor" takes 13 bytes and its terminator one, so the class name starts at 4 + 17 +
    // 14 = 35. "QZProgram" takes 10 with its terminator, which puts the setup at 45.
    EXPECT_EQ(std::string(rec + 4 + 17 + 14), "QZProgram");
    EXPECT_EQ(std::string(rec + 4 + 17 + 14 + 10), "EXENAME=C:\\OLD\\DLGEDIT.EXE;OBJECTID=<OLD_DLG>;");

    // Destroying the old object and creating the new one changes what is found.
    EXPECT_TRUE(qz::DestroyObject(old));
    EXPECT_FALSE(FindObjectByTitle("<BK_DEVTOOLS>", "Dialog Editor"));
    Object now = qz::CreateObject("QZProgram", "Dialog Editor", "OBJECTID=<BK_DLGEDIT>", "<BK_DEVTOOLS>", 1);
    EXPECT_EQ(FindObjectByTitle("<BK_DEVTOOLS>", "Dialog Editor"), now);
    EXPECT_TRUE(qz::DestroyObject(longer));
    EXPECT_TRUE(qz::DestroyObject(now));
    // A folder without abstract objects has no content entry.
    std::snprintf(key, sizeof key, "%X", qz::FindObject("<BK_DEVTOOLS>").value & 0xFFFF);
    // "<SUBF>" is still in the folder, but folders do not count, so the entry must be gone
    // altogether and not just empty.
    EXPECT_FALSE(gx::ProfileEntrySize(gx::Profile::User, "GX_Abstract:FldrContent", key, &size));
}

TEST_F(Desktop, EntriesLeftUnwrittenByADeadProcessAreWrittenByTheNextChange) {
    ASSERT_TRUE(Folder("<F>"));
    Object p = qz::CreateObject("QZProgram", "Tool", "OBJECTID=<T>", "<F>", 0);
    ASSERT_TRUE(p);
    // As if a process had committed the object and died before writing the entries.
    char key[16];
    std::snprintf(key, sizeof key, "%X", qz::FindObject("<F>").value & 0xFFFF);
    // After this the title lookup below fails, although the object itself is still stored.
    ASSERT_TRUE(gx::WriteProfileEntry(gx::Profile::User, "GX_Abstract:FldrContent", key, nullptr, 0));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(gx::UserDatabasePath().c_str(), &db), SQLITE_OK);
    // The row names the folder by the low half of its handle, the same number that keys its
    // content entry. No transaction is open, so SQLite commits the insert at once.
    std::string sql = "INSERT INTO qz_pending (kind, number) VALUES (3, " + std::to_string(qz::FindObject("<F>").value & 0xFFFF) + ")";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(FindObjectByTitle("<F>", "Tool"));

    // The new object goes to the desktop and has nothing to do with "<F>", so only the pending row
    // can bring that folder's entry back.
    ASSERT_TRUE(qz::CreateObject("QZProgram", "Unrelated", "", "<QZ_DESKTOP>", 0));
    EXPECT_EQ(FindObjectByTitle("<F>", "Tool"), p);
}

// --- Several writers at once -------------------------------------------------------------------

TEST_F(Desktop, ThreadsCreatingInOneFolderLoseNothing) {
    ASSERT_TRUE(Folder("<SHARED>"));
    constexpr int kThreads = 4, kEach = 15;
    std::vector<std::thread> threads;
    // Every id is used once, so no creation has a reason to be refused, and 4 * 15 = 60 objects
    // must be there at the end.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                std::string id = "<T" + std::to_string(t) + "_" + std::to_string(i) + ">";
                std::string setup = "OBJECTID=" + id;
                EXPECT_TRUE(qz::CreateObject("QZProgram", id.c_str(), setup.c_str(), "<SHARED>", 0));
            }
        });
    // All writers must have finished before anything is counted.
    for (auto& th : threads) th.join();
    // Without a buffer the call still returns the number of objects in the folder.
    EXPECT_EQ(qz::FolderContents(qz::FindObject("<SHARED>"), nullptr, 0), static_cast<std::uint32_t>(kThreads * kEach));
    // The whole list of a folder is one profile entry. If two writers rewrote it from the same old
    // state, one number would be missing here even though both objects exist.
    EXPECT_EQ(FolderValues("<SHARED>").size(), static_cast<std::size_t>(kThreads * kEach));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            std::string id = "<T" + std::to_string(t) + "_" + std::to_string(i) + ">";
            // The title was set to the id, so both lookups can be asked for the same object and
            // must agree.
            EXPECT_EQ(FindObjectByTitle("<SHARED>", id.c_str()), qz::FindObject(id.c_str())) << id;
        }
}

TEST_F(Desktop, TwoProcessesUsingTheDesktopAtOnceLoseNoObject) {
    ASSERT_TRUE(Folder("<SHARED>"));
    const std::string helper = brv::test::BuildProgram("desktop_writer_helper");
    constexpr int kEach = 40;
    std::vector<pid_t> pids;
    for (const char* prefix : {"A", "B"}) {
        std::string count = std::to_string(kEach);
        // The helper receives the machine's root, the prefix for its ids and the number of objects
        // to make; a null pointer ends the list.
        const char* args[] = {helper.c_str(), m.Root().c_str(), prefix, count.c_str(), nullptr};
        pid_t pid;
        // Both children are started before either is waited for; waiting inside this loop would
        // make them run one after the other.
        ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, const_cast<char**>(args), environ), 0);
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit code, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Two children with 40 objects each leave 80.
    EXPECT_EQ(qz::FolderContents(qz::FindObject("<SHARED>"), nullptr, 0), 2u * kEach);
    std::vector<std::uint32_t> values = FolderValues("<SHARED>");
    EXPECT_EQ(values.size(), 2u * kEach);
    for (const char* prefix : {"A", "B"})
        for (int i = 0; i < kEach; ++i) {
            // The ids run from "<A0>" to "<A39>" and from "<B0>" to "<B39>", with titles equal to
            // the ids.
            std::string id = std::string("<") + prefix + std::to_string(i) + ">";
            Object h = qz::FindObject(id.c_str());
            EXPECT_TRUE(h) << id;
            EXPECT_EQ(FindObjectByTitle("<SHARED>", id.c_str()), h) << id;
        }
    // Both replaced the same object over and over: one of it is left.
    Object both = qz::FindObject("<BOTH>");
    ASSERT_TRUE(both);
    Object kids[256];
    std::uint32_t n = qz::FolderContents(qz::FindObject("<QZ_DESKTOP>"), kids, 256);
    // A replaced object that stayed behind would raise this count.
    EXPECT_EQ(n, 2u);   // <SHARED> and <BOTH>
}

}  // namespace
