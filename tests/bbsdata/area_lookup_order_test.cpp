// Lookups by name in an index that is not in name order: a rebuilt index follows the
// area tree, whose in-order sequence need not be the names' (the sample BBS's is not).
// Every area is found by its name, the exact one before one that differs only in case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_layer_fixture.h"

namespace qbx::test {
namespace {

struct LookupCase {
    const char* sought;
    uint16_t named;  // FindNamedPosition: the exact name, else the first in another case
    uint16_t index;  // FindIndexPosition: the first in any case
};

TEST(AreaLookupOrder, EveryAreaIsFoundWhateverTheIndexOrder) {
    // The tree's sequence, which the rebuilt index takes: neither sorted nor grouped.
    const std::vector<std::string> names = {"UTILS", "games", "ARC", "GAMES", "UPLOADS", "Games", "ZIP"};
    const LookupCase cases[] = {
        {"UTILS", 1, 1},   {"ARC", 3, 3},      {"UPLOADS", 5, 5}, {"ZIP", 7, 7},
        {"GAMES", 4, 2},   {"games", 2, 2},    {"Games", 6, 2},   {"gAMES", 2, 2},  // no exact: the first
        {"uploads", 5, 5}, {"GAME", 0, 0},     {"GAMESS", 0, 0},  {"", 0, 0},
        {"TOOLONGNAME", 0, 0},
    };
    for (const char* ems : {"", "0"}) {
        SCOPED_TRACE(std::string("QUILLBOX_EMS_PAGES=") + ems);
        DataLayer bbs(ems);
        bbs.WriteAreas(DataLayer::Areas(names), {}, Index(testkit::IndexKind::Missing));
        bbs.Start();
        ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
        bbs.rig.console.FinishMessages();
        for (int32_t p = 1; p <= static_cast<int32_t>(names.size()); ++p)
            ASSERT_EQ(bbs.areas.AreaAt(p, FileAreas)->Name(), names[p - 1]) << "the index follows the tree";
        for (const LookupCase& c : cases) {
            SCOPED_TRACE(c.sought);
            EXPECT_EQ(bbs.areas.FindNamedPosition(c.sought, FileAreas), c.named);
            EXPECT_EQ(bbs.areas.FindIndexPosition(c.sought, FileAreas), c.index);
        }
        const AreaRecord* uploads = bbs.areas.FindArea("UPLOADS", FileAreas);
        ASSERT_NE(uploads, nullptr);
        EXPECT_EQ(uploads->Name(), "UPLOADS");
        EXPECT_TRUE(bbs.End().normal);
    }
}

// A lookup after another load answers for the list as it is now.
TEST(AreaLookupOrder, ALoadOfAChangedListIsLookedUpAnew) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas({"BASIC", "CAD"}));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.areas.FindNamedPosition("CAD", FileAreas), 2);
    EXPECT_EQ(bbs.areas.FindNamedPosition("ANIME", FileAreas), 0);
    bbs.WriteAreas(DataLayer::Areas({"ANIME", "BASIC", "CAD"}), {}, Index(testkit::IndexKind::Missing));
    testkit::ShiftFileTime(bbs.Data("FILEDIR.SL2"), 4);
    bbs.areas.RefreshAreaList(FileAreas);
    bbs.rig.console.FinishMessages();
    EXPECT_EQ(bbs.areas.FindNamedPosition("ANIME", FileAreas), 1);
    EXPECT_EQ(bbs.areas.FindNamedPosition("CAD", FileAreas), 3);
    EXPECT_TRUE(bbs.End().normal);
}

// A list whose file is as it was is not read again; one that changed is.
TEST(AreaLookupOrder, TheListIsLoadedAgainOnlyWhenItsFileChanged) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas({"BASIC", "CAD"}));
    bbs.Start();
    int& opens = bbs.CountCalls(Sys::Open, "FILEDIR.S");
    bbs.areas.RefreshAreaList(FileAreas);  // not loaded yet
    const int loaded = opens;
    EXPECT_GE(loaded, 1);
    for (int i = 0; i < 5; ++i) bbs.areas.RefreshAreaList(FileAreas);
    EXPECT_EQ(opens, loaded);
    testkit::ShiftFileTime(bbs.Data("FILEDIR.SL2"), 4);  // a node wrote it
    bbs.areas.RefreshAreaList(FileAreas);
    EXPECT_GT(opens, loaded);
    EXPECT_EQ(bbs.areas.FindNamedPosition("CAD", FileAreas), 2);
    EXPECT_TRUE(bbs.End().normal);
}

}  // namespace
}  // namespace qbx::test
