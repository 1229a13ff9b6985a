/*
 * Builds a small drive on a TestMachine and checks what a directory search returns for given
 * patterns and attribute masks. Find runs a whole search, from FindFirst through FindNext to
 * FindClose, and returns the names in the order found, so that order is checked too.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
namespace attr = krn::attr;

namespace {

std::vector<std::string> Find(const char* pattern, std::uint32_t mask, krn::Rc* first = nullptr) {
    std::vector<std::string> names;
    krn::HDir h;
    krn::FindEntry e;
    krn::Rc rc = krn::FindFirst(pattern, mask, h, e);
    if (first) *first = rc;
    // A failed FindFirst has delivered no entry, so the loop and FindClose are skipped and the
    // list stays empty.
    if (rc) return names;
    // FindFirst has already filled e with the first match, so the name is stored before FindNext
    // overwrites it.
    do names.push_back(e.name);
    while (krn::FindNext(h, e) == krn::err::Ok);
    krn::FindClose(h);
    return names;
}

TEST(Search, AttributeFiltersAndWildcards) {
    TestMachine m;
    m.File("C:\\VYR\\Plain.sys", "1234")
        .File("C:\\VYR\\ro.sys", "1", attr::ReadOnly)
        .File("C:\\VYR\\Hidden.sys", "1", attr::Hidden)
        .File("C:\\VYR\\sys.sys", "1", attr::System)
        .Dir("C:\\VYR\\Dir.sys")
        .File("C:\\VYR\\other.txt", "1")
        .Open();
    using V = std::vector<std::string>;
    EXPECT_EQ(Find("C:\\vyr\\*.SYS", attr::Normal), (V{"Plain.sys", "ro.sys"}));
    // The mask widens the search: Hidden adds Hidden.sys to the plain files, while sys.sys stays
    // out because System is not asked for.
    EXPECT_EQ(Find("C:\\vyr\\*.SYS", attr::Hidden), (V{"Hidden.sys", "Plain.sys", "ro.sys"}));
    EXPECT_EQ(Find("C:\\vyr\\*.SYS", attr::Hidden | attr::System | attr::Directory),
              (V{"Dir.sys", "Hidden.sys", "Plain.sys", "ro.sys", "sys.sys"}));
    EXPECT_EQ(Find("C:\\vyr\\PLAIN.SYS", attr::Normal), (V{"Plain.sys"}));
    krn::Rc rc;
    EXPECT_TRUE(Find("C:\\vyr\\hidden.sys", attr::Normal, &rc).empty());
    EXPECT_EQ(rc, krn::err::NoMoreFiles);
    EXPECT_TRUE(Find("C:\\nodir\\*", attr::Normal, &rc).empty());
    EXPECT_EQ(rc, krn::err::PathNotFound);
    EXPECT_TRUE(Find("A:\\*", attr::Normal, &rc).empty());
    EXPECT_EQ(rc, krn::err::NotReady);

    // Below the root, a search for directories finds "." and ".." first; the root has none.
    EXPECT_EQ(Find("C:\\vyr\\*", attr::Directory),
              (V{".", "..", "Dir.sys", "other.txt", "Plain.sys", "ro.sys"}));
    // The order ignores case: by byte value "Plain.sys" would come before "other.txt".
    EXPECT_EQ(Find("C:\\vyr\\*", attr::Normal), (V{"other.txt", "Plain.sys", "ro.sys"}));
    EXPECT_EQ(Find("C:\\*", attr::Directory), (V{"VYR"}));

    krn::HDir h;
    krn::FindEntry e;
    ASSERT_EQ(krn::FindFirst("C:\\VYR\\plain.*", attr::Normal, h, e), krn::err::Ok);
    EXPECT_EQ(e.size, 4u);
    EXPECT_EQ(e.attributes, attr::Archive);
    EXPECT_NE(e.dosDate, 0);
    krn::FindClose(h);
}

}  // namespace
