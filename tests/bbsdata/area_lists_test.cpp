// The area lists: when the index is rebuilt or loaded, what the close writes back,
// the lookups by position and by name, and reordering by an order file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/little_endian.h"
#include "support/data_layer_fixture.h"

namespace qbx::test {
namespace {

using testkit::IndexKind;

// Turns a missing area into the text "(none)", so that a failed lookup shows up as a readable
// difference instead of a null access.
std::string NameAt(AreaLists& areas, int32_t position, AreaKind kind = FileAreas) {
    const AreaRecord* r = areas.AreaAt(position, kind);
    return r == nullptr ? "(none)" : r->Name().Str();
}

// Positions start at 1. Count is used rather than FileAreaCount because it serves both kinds and
// is 0 for a kind that is closed, which gives an empty list.
std::vector<std::string> AllNames(AreaLists& areas, AreaKind kind = FileAreas) {
    std::vector<std::string> names;
    for (int32_t p = 1; p <= areas.Count(kind); ++p) names.push_back(NameAt(areas, p, kind));
    return names;
}

// Kept in name order, so the same list also serves as the expected order of the index: ANIME is at
// position 1, EMACS at 5.
const std::vector<std::string> kFive = {"ANIME", "BASIC", "CAD", "DEMOS", "EMACS"};

// ---------------------------------------------------------------------------------
// Rebuilt or loaded: the index on disk is outdated (its attribute bytes are not the
// areas'), so a load keeps its bytes and a rebuild writes fresh ones.

struct IndexAgeCase {
    const char* what;
    IndexKind kind;
    // The time of the index relative to the list's, negative for an older index; empty where there
    // is no index file to date.
    std::optional<int64_t> secondsAfterList;
    bool rebuilt;
};

class IndexAge : public testing::TestWithParam<IndexAgeCase> {};

// Two signs tell a rebuild from a load: the message "Please wait" and the bytes of the index file.
// Since the outdated index differs from a fresh one, unchanged bytes mean that it was loaded as it
// stood.
TEST_P(IndexAge, RebuiltWhenMissingOrOlderLoadedOtherwise) {
    const IndexAgeCase& c = GetParam();
    DataLayer bbs;
    testkit::TreeLayout layout = bbs.WriteAreas(DataLayer::Areas(kFive), {}, Index(c.kind, c.secondsAfterList));
    // Stays empty when there is no index, and an empty optional equals no bytes, so a case
    // expecting a load cannot pass without a file.
    std::optional<testkit::Bytes> before;
    if (fs::exists(bbs.Data("FILEDIR.SQX"))) before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    bbs.rig.console.FinishMessages();
    EXPECT_EQ(bbs.areas.FileAreaCount, 5);
    EXPECT_EQ(AllNames(bbs.areas), kFive);
    testkit::Bytes after = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    if (c.rebuilt) {
        EXPECT_EQ(bbs.rig.out.text, "Please wait\n");
        // The index file holds the header's count of entries, in name order.
        EXPECT_EQ(after, testkit::AreaIndexBytes(DataLayer::Areas(kFive), layout));
    } else {
        EXPECT_EQ(bbs.rig.out.text, "");
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(bbs.End().normal);
}

// The limit lies at equal times: an index one second older is rebuilt, one exactly as old as the
// list is loaded.
INSTANTIATE_TEST_SUITE_P(
    Ages, IndexAge,
    testing::Values(IndexAgeCase{"Missing", IndexKind::Missing, std::nullopt, true},
                    IndexAgeCase{"OlderByAnHour", IndexKind::Outdated, -3600, true},
                    IndexAgeCase{"OlderByOneSecond", IndexKind::Outdated, -1, true},
                    IndexAgeCase{"AsNew", IndexKind::Outdated, 0, false},
                    IndexAgeCase{"NewerByTwoSeconds", IndexKind::Outdated, 2, false},
                    IndexAgeCase{"NewerByADay", IndexKind::Outdated, 86400, false}),
    [](const testing::TestParamInfo<IndexAgeCase>& i) { return std::string(i.param.what); });

// The first load succeeds, so the second one fails with areas already in memory. It closes the
// kind, and lookups find nothing afterwards.
TEST(AreaIndexFile, AMissingListLeavesTheKindClosedAndItsCountAsItWas) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kFive));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    fs::remove(bbs.Data("FILEDIR.SL2"));
    EXPECT_FALSE(bbs.areas.LoadAreaList(FileAreas, ""));
    // 2 is the DOS error for a file that was not found.
    EXPECT_EQ(bbs.records.LastIOError, 2);
    // The two counts part here: FileAreaCount keeps the 5 of the last good load, while Count
    // answers 0 for the closed kind. Code that walks the areas must not take the first for the
    // second.
    EXPECT_EQ(bbs.areas.FileAreaCount, 5);
    EXPECT_EQ(bbs.areas.Count(FileAreas), 0);
    EXPECT_EQ(bbs.areas.FindArea("CAD", FileAreas), nullptr);
    EXPECT_TRUE(bbs.End().normal);
}

// ---------------------------------------------------------------------------------
// The close: a changed index is written back, an unchanged one only gets the list's
// time stamp when the list became newer meanwhile. (What changes an entry, and when
// that is written, is tested with the file directory, which feeds it.)

TEST(AreaListClose, AChangedIndexIsWrittenAtTheEndOfTheRun) {
    // No close is called here: ending the run must write the changed entry by itself.
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kFive));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    bbs.areas.RefreshIndexEntry("EMACS", 7, 7);
    EXPECT_TRUE(bbs.End().normal);
    testkit::Bytes after = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    // Entries take 16 bytes each. EMACS is the fifth, so its entry starts at 4 * 16 = 64; the two
    // refreshed values are the byte at 75 and the 32-bit number from 76 on.
    ASSERT_EQ(after.size(), 5u * 16);
    EXPECT_EQ(after[4 * 16 + 11], 7);
    EXPECT_EQ(GetU32(&after[4 * 16 + 12]), 7u);
}

// The close copies the list's time to the index without touching its contents. Otherwise the index
// would look older than the list and the next load would build it again.
TEST(AreaListClose, AListThatBecameNewerPassesItsTimeToTheIndex) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kFive));
    testkit::Bytes before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    testkit::ShiftFileTime(bbs.Data("FILEDIR.SL2"), 600);  // a node changed the list meanwhile
    bbs.areas.CloseAreaList(FileAreas);
    EXPECT_EQ(testkit::FileDosTime(bbs.Data("FILEDIR.SQX")), testkit::FileDosTime(bbs.Data("FILEDIR.SL2")));
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), before);
    // So the next load takes the index as current.
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    bbs.rig.console.FinishMessages();
    EXPECT_EQ(bbs.rig.out.text, "");
    EXPECT_TRUE(bbs.End().normal);
}

// The index is an hour newer than the list here, so the close has neither an entry to write nor a
// time to pass on.
TEST(AreaListClose, AnUnchangedListLeavesTheIndexAlone) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kFive), {}, Index(IndexKind::Fresh, 3600));
    uint32_t indexTime = testkit::FileDosTime(bbs.Data("FILEDIR.SQX"));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    // The counter is a reference that goes on counting. It is set up after the load, so that only
    // opens made by the two closes are seen.
    int& opens = bbs.CountCalls(Sys::Open, "FILEDIR.SQX");
    bbs.areas.CloseAreaList(FileAreas);
    bbs.areas.CloseAreaList(FileAreas);  // harmless on a closed kind
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(testkit::FileDosTime(bbs.Data("FILEDIR.SQX")), indexTime);
    EXPECT_TRUE(bbs.End().normal);
}

// ---------------------------------------------------------------------------------
// Lookups by name.

struct FindCase {
    const char* what;
    std::vector<std::string> areas;
    std::string sought;
    std::string found;  // "(none)" for none
    // What FindIndexPosition returns: the position of an exact match, counted from 1, or 0. It
    // stays 0 when FindArea succeeds by prefix or substring only.
    uint16_t exactPosition;
};

class FindByName : public testing::TestWithParam<FindCase> {};

// Asks both lookups for the same name. FindIndexPosition knows exact matches only, while FindArea
// goes on to the prefix and then to the substring.
TEST_P(FindByName, ExactThenPrefixThenSubstring) {
    const FindCase& c = GetParam();
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(c.areas));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.areas.FindIndexPosition(c.sought, FileAreas), c.exactPosition);
    const AreaRecord* r = bbs.areas.FindArea(c.sought, FileAreas);
    EXPECT_EQ(r == nullptr ? "(none)" : r->Name().Str(), c.found);
    if (r != nullptr) {
        // FindArea hands out the address of the one CurrentArea record, not a copy. The next area
        // found takes its place, so a caller that needs the old one must copy it first.
        EXPECT_EQ(r, &bbs.areas.CurrentArea);
        EXPECT_EQ(r->DataPath(), kDirsPath);
        EXPECT_EQ(r->Title(), "Title of " + c.found);
    }
    EXPECT_TRUE(bbs.End().normal);
}

// Case matters only after the exact match fails: "games" finds GAMES, but "gam" finds nothing
// although "GAM" would. An empty name is a prefix of every name and so gives the first area, with
// position 0. A name of nine letters is not cut to eight: "GAMESTUFF" does not find GAMESTUF.
INSTANTIATE_TEST_SUITE_P(
    Names, FindByName,
    testing::Values(FindCase{"ExactBeatsPrefix", {"GAM", "GAMES"}, "GAM", "GAM", 1},
                    FindCase{"FirstPrefixInIndexOrder", {"GAMES", "GAMMA"}, "GAM", "GAMES", 0},
                    FindCase{"ExactIgnoresCase", {"GAMES", "GAMMA"}, "games", "GAMES", 1},
                    FindCase{"ScansHeedCase", {"GAMES", "GAMMA"}, "gam", "(none)", 0},
                    FindCase{"Substring", {"GAMES", "GAMMA", "UTILS"}, "MMA", "GAMMA", 0},
                    FindCase{"EmptyNameGivesTheFirstArea", {"GAMES", "GAMMA"}, "", "GAMES", 0},
                    FindCase{"LongerThanEightNeverFound", {"GAMESTUF"}, "GAMESTUFF", "(none)", 0},
                    FindCase{"EightIsFound", {"ARCHIVES", "GAMESTUF"}, "gamestuf", "GAMESTUF", 2},
                    FindCase{"NoAreas", {}, "GAMES", "(none)", 0}),
    [](const testing::TestParamInfo<FindCase>& i) { return std::string(i.param.what); });

TEST(AreaQueries, PositionsOutsideTheIndexGiveNone) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kFive));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    // The last value is 65537, which would become the valid position 1 if it were cut to 16 bits.
    for (int32_t p : {0, -1, 6, 65536 + 1}) EXPECT_EQ(bbs.areas.AreaAt(p, FileAreas), nullptr) << p;
    EXPECT_EQ(NameAt(bbs.areas, 1), "ANIME");
    EXPECT_EQ(NameAt(bbs.areas, 5), "EMACS");
    EXPECT_EQ(bbs.areas.AreaAt(1, MessageAreas), nullptr);  // that kind is not loaded
    EXPECT_TRUE(bbs.End().normal);
}

// The record read last is kept under its position and kind of lookup does not matter: FindArea and
// AreaAt share it. The running total of reads goes from 1 to 2 to 3 as DEMOS, BASIC and the
// refreshed BASIC are fetched.
TEST(AreaQueries, TheSameAreaTwiceInARowIsReadOnce) {
    DataLayer bbs;
    testkit::AreaListOptions scattered;
    scattered.scatter = true;
    bbs.WriteAreas(DataLayer::Areas(kFive), scattered);
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    // Counts the reads of all files since the start, which is why the checks below use the
    // difference from before.
    auto reads = [&] { return bbs.rig.sys.Calls(Sys::Pread); };
    int before = reads();
    ASSERT_NE(bbs.areas.FindArea("DEMOS", FileAreas), nullptr);
    EXPECT_EQ(reads() - before, 1);
    ASSERT_NE(bbs.areas.FindArea("DEMOS", FileAreas), nullptr);
    EXPECT_EQ(NameAt(bbs.areas, 4), "DEMOS");  // the same position, as FindArea left it
    EXPECT_EQ(reads() - before, 1);
    EXPECT_EQ(NameAt(bbs.areas, 2), "BASIC");
    EXPECT_EQ(NameAt(bbs.areas, 2), "BASIC");
    // BASIC replaced DEMOS in the cache: one more read serves both queries.
    EXPECT_EQ(reads() - before, 2);
    // A refresh of the cached position empties the key: the next query reads again.
    bbs.areas.RefreshIndexEntry("BASIC", 0, 0);
    EXPECT_EQ(NameAt(bbs.areas, 2), "BASIC");
    EXPECT_EQ(reads() - before, 3);
    EXPECT_TRUE(bbs.End().normal);
}

// Unlike FindArea, a refresh takes no near match, or the values of one area could end up in the
// entry of another.
TEST(AreaQueries, RefreshingAnAreaThatIsNotListedChangesNothing) {
    DataLayer bbs;
    bbs.WriteAreas(DataLayer::Areas(kFive));
    testkit::Bytes before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    bbs.Start();
    bbs.areas.RefreshIndexEntry("CAD", 1, 1);  // before any load
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    // In turn a prefix of CAD, a longer name, CAD padded with spaces to eight characters, and the
    // empty name. None of them may reach the entry of CAD.
    for (const char* name : {"CA", "CADS", "CAD     ", ""}) bbs.areas.RefreshIndexEntry(name, 1, 1);
    EXPECT_TRUE(bbs.End().normal);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), before);
}

// ---------------------------------------------------------------------------------
// Reordering by an order file.

class Reordering : public testing::Test {
protected:
    // Both lists and their indexes are on disk before the start, but nothing is loaded: each test
    // makes the first load itself and names the order file in it.
    void SetUp() override {
        bbs.WriteAreas(DataLayer::Areas({"BULLETIN", "GENERAL", "MAIL", "SYSOP", "TECH"}), {}, {}, MessageAreas);
        bbs.WriteAreas(DataLayer::Areas(kFive));
        bbs.Start();
    }
    // Reads the name back from CONFIG.SL2 on disk, not from the configuration in memory, so a test
    // that calls it before the end of the run proves that the load has already saved it.
    std::string SavedOrderFile(std::size_t offset, std::size_t max) {
        testkit::Bytes config = testkit::ReadFileBytes(bbs.root / "CONFIG.SL2");
        return CountedString::FromField(&config[offset], max).Str();
    }
    DataLayer bbs;
};

TEST_F(Reordering, MessageAreasStartWithMailAndBulletinThenFollowTheFile) {
    // MAIL and BULLETIN are placed before the file is read, so its line MAIL adds nothing. Of the
    // rest, "tech" counts despite its spaces and small letters, the second TECH is a duplicate,
    // UNKNOWN matches no area, and blank lines and those starting with # are skipped. That leaves
    // TECH and SYSOP.
    testkit::WriteFileBytes(bbs.root / "ORDER.TXT",
                            "# the order of the message areas\r\n\r\n   tech  \r\nUNKNOWN\r\nsysop\r\nTECH\r\nMAIL\r\n#GENERAL\r\n");
    ASSERT_TRUE(bbs.areas.LoadAreaList(MessageAreas, "ORDER.TXT"));
    EXPECT_EQ(AllNames(bbs.areas, MessageAreas), (std::vector<std::string>{"MAIL", "BULLETIN", "TECH", "SYSOP"}));
    // GENERAL is named only in a comment line, so it drops out and the count falls from 5 to 4.
    // Being left out also hides it from FindArea below.
    EXPECT_EQ(bbs.areas.MessageAreaCount, 4);
    // The list is scanned now, not searched: exact names are found as they are written.
    EXPECT_EQ(bbs.areas.FindIndexPosition("sysop", MessageAreas), 4);
    EXPECT_NE(bbs.areas.FindArea("TECH", MessageAreas), nullptr);
    EXPECT_EQ(bbs.areas.FindArea("GENERAL", MessageAreas), nullptr);
    EXPECT_EQ(SavedOrderFile(5800, 57), "ORDER.TXT");
    EXPECT_EQ(bbs.config.Main.MessageOrderFile(), "ORDER.TXT");
    EXPECT_TRUE(bbs.End().normal);
    // The index on disk stays in name order.
    EXPECT_EQ(IndexNames(testkit::ReadFileBytes(bbs.Data("SUBBOARD.SQX"))),
              (std::vector<std::string>{"BULLETIN", "GENERAL", "MAIL", "SYSOP", "TECH"}));
}

// With all five areas placed the count stays 5, so it cannot tell a reordered list from one in
// name order.
TEST_F(Reordering, AFileNamingEveryAreaKeepsTheCountAndIsNeverWrittenBack) {
    testkit::WriteFileBytes(bbs.root / "FILES.ORD", "EMACS\nDEMOS\nCAD\nBASIC\nANIME\n");
    testkit::Bytes before = testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"));
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, "FILES.ORD"));
    EXPECT_EQ(AllNames(bbs.areas), (std::vector<std::string>{"EMACS", "DEMOS", "CAD", "BASIC", "ANIME"}));
    EXPECT_EQ(bbs.areas.FileAreaCount, 5);
    // Lookups scan the list in its new order.
    EXPECT_EQ(bbs.areas.FindIndexPosition("anime", FileAreas), 5);
    // "M" begins none of the names, so the substring scan decides, and it takes the first hit in
    // the list's current order.
    EXPECT_EQ(bbs.areas.FindArea("M", FileAreas)->Name(), "EMACS");  // in name order ANIME came first
    // In name order this change would be written at the end of the run. A reordered list must not
    // be, as the file would then lose its name order; the last check compares the bytes.
    bbs.areas.RefreshIndexEntry("CAD", 9, 9);
    EXPECT_EQ(SavedOrderFile(5861, 60), "FILES.ORD");
    EXPECT_TRUE(bbs.End().normal);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), before);
}

// An order file without a single known area does not empty the list: all five areas stay, in name
// order. Its name is saved in the configuration all the same, since the file itself exists.
TEST_F(Reordering, AFileThatPlacesNothingKeepsTheNameOrder) {
    testkit::WriteFileBytes(bbs.root / "FILES.ORD", "# nothing here\nNOSUCH\n");
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, "FILES.ORD"));
    EXPECT_EQ(AllNames(bbs.areas), kFive);
    EXPECT_EQ(bbs.areas.FindArea("demos", FileAreas)->Name(), "DEMOS");  // still searched
    EXPECT_EQ(SavedOrderFile(5861, 60), "FILES.ORD");
    EXPECT_TRUE(bbs.End().normal);
}

// The load still succeeds when the order file is missing, and the configuration file keeps its
// bytes, so the name of a missing file is not saved.
TEST_F(Reordering, AMissingOrderFileChangesNothing) {
    testkit::Bytes config = testkit::ReadFileBytes(bbs.root / "CONFIG.SL2");
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, "NOSUCH.ORD"));
    EXPECT_EQ(AllNames(bbs.areas), kFive);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.root / "CONFIG.SL2"), config);
    EXPECT_TRUE(bbs.End().normal);
}

}  // namespace
}  // namespace qbx::test
