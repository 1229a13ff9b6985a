// The viewer's help library (kit/help/VIEW.txt, C:\VYR\HELP\VIEW.HLP on every machine) holds
// every panel the viewer's help table and sub-tables name.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/help/library.h"
#include "programs/view/resources.h"

namespace {

// Parses the help source from the source tree and looks up every panel number that the help items
// and sub-items name. A missing panel is reported with its window or item, and the loops go on, so
// one run lists them all.
TEST(ViewerHelp, TheLibraryHasEveryPanelTheHelpTablesName) {
    std::ifstream in(std::string(BRENVIK_SOURCE_DIR) + "/kit/help/VIEW.txt", std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    help::Library lib;
    std::string error;
    ASSERT_TRUE(help::ParseLibrarySource(source, lib, error, "VIEW.txt")) << error;
    const gx::ResourceModule& res = view::ViewerResources();
    int named = 0;
    for (const gx::HelpTableDef& t : res.helpTables)
        for (const gx::HelpItemDef& item : t.items) {
            EXPECT_TRUE(lib.Find(item.extendedPanel)) << "window " << item.window << ": panel " << item.extendedPanel;
            ++named;
        }
    for (const gx::HelpSubTableDef& t : res.helpSubTables)
        for (const gx::HelpSubItemDef& item : t.items) {
            EXPECT_TRUE(lib.Find(item.panel)) << "item " << item.item << ": panel " << item.panel;
            ++named;
        }
    // With empty tables both loops would pass without checking a thing, so at least four named
    // panels are required.
    EXPECT_GT(named, 3);
}

}  // namespace
