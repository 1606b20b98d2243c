// Extended descriptions: chains of text records joined and split into lines, each
// line decoded and kept in the block store (expanded memory, or TEMPF.$$$ without
// it) until the text is released; no line is lost when the store has no room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/data_layer_fixture.h"

namespace qbx::test {
namespace {

using testkit::ExtendedDescription;

// GAMES with one file whose extended description is given; the description file is
// written on its own, so its chains are exactly the ones given.
class Descriptions {
public:
    // The argument sets the expanded memory given to the program: "0" sends the lines to the
    // temporary file and "1" leaves a single page. The directory is written without GAMES.EDF,
    // which is left to Write.
    explicit Descriptions(const std::string& emsPages = "") : bbs(emsPages) {
        bbs.WriteAreas({DataLayer::Area("GAMES")});
        testkit::FileListOptions o;
        o.writeEdf = false;
        testkit::FileSpec f;
        f.name = "DOOM.ZIP";
        bbs.WriteDirectory("GAMES", {f}, o);
    }
    // Gives the first record of each chain in the order of the chains, which is what
    // LoadDescription takes. Call it before Open, so that the file is in place when the directory
    // opens.
    std::vector<int32_t> Write(const std::vector<ExtendedDescription>& chains) {
        return testkit::WriteDescriptionFile(bbs.Dirs("GAMES.EDF"), chains);
    }
    // A failed ASSERT leaves this function but not the test that called it.
    void Open() {
        bbs.Start();
        ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
        ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));
    }
    std::vector<std::string> Lines(const DescriptionText& text) {
        std::vector<std::string> lines;
        for (uint32_t i = 1; i <= text.LineCount(); ++i) lines.push_back(bbs.descriptions.DescriptionLine(text, i).Str());
        return lines;
    }
    bool TempFileExists() const { return fs::exists(bbs.root / "TEMPF.$$$"); }

    DataLayer bbs;
};

// The lines are given as plain text and left to the writer to encode and end with returns. A small
// chunk spreads them over many records.
ExtendedDescription Plain(std::vector<std::string> lines, std::size_t chunk = testkit::MaxChunk) {
    ExtendedDescription d;
    d.lines = std::move(lines);
    d.chunkSize = chunk;
    return d;
}

// The text goes into the records as it is, returns and codes included, for cases that need exact
// bytes.
ExtendedDescription Stored(std::string text, std::size_t chunk = testkit::MaxChunk) {
    ExtendedDescription d;
    d.storedText = std::move(text);
    d.chunkSize = chunk;
    return d;
}

struct ChainCase {
    const char* what;
    ExtendedDescription description;
    std::vector<std::string> lines;
};

const std::string kLong(200, 'w');

// The chunk sizes of 7 and 1 make lines cross records, so a line must be joined before it is
// decoded. In the last case 300 characters come back as 255, and the 45 cut off must not spill
// into the next line.
const ChainCase kChains[] = {
    {"OneRecord", Plain({"First line", "", "Third line"}), {"First line", "", "Third line"}},
    {"SeveralRecords", Plain({kLong, kLong, "and the end"}), {kLong, kLong, "and the end"}},
    {"ALineAcrossChunksIsStoredOnce", Plain({"Hello world, this goes on", "next"}, 7),
     {"Hello world, this goes on", "next"}},
    {"OneCharacterPerRecord", Plain({"abc", "de"}, 1), {"abc", "de"}},
    {"TextAfterTheLastReturnIsDropped",
     [] {
         ExtendedDescription d = Plain({"kept", "dropped"}, 3);
         // Without the final return "dropped" is an unfinished line, and a line counts only once
         // its return has been read.
         d.finalReturn = false;
         return d;
     }(),
     {"kept"}},
    {"OnlyReturnsGiveEmptyLines", Stored("\r\r\r\r"), {"", "", "", ""}},
    {"NoText", Stored(""), {}},
    {"CodedLines", Stored(std::string("\x06\x1c\xe3\x12\r" "ab\x01\x05-c\r", 12)), {"the cat", "ab-----c"}},
    {"AStoredLineKeepsAtMost255Characters", Stored(std::string(300, 'x') + "\ry\r"), {std::string(255, 'x'), "y"}},
};

struct StoreCase {
    const char* what;
    const char* emsPages;
    // This decides both checks: whether TEMPF.$$$ exists while the text is held, and which kind of
    // storage the lines report.
    bool tempFile;
};

class DescriptionChains : public testing::TestWithParam<std::tuple<ChainCase, StoreCase>> {};

// Every chain runs against both stores and must give the same lines from each.
TEST_P(DescriptionChains, GiveTheirLinesBack) {
    const auto& [chain, store] = GetParam();
    Descriptions d(store.emsPages);
    // A description is put in front so that the one under test does not start at record 1; reading
    // from the start of the file would then give the wrong text.
    std::vector<int32_t> firsts = d.Write({Plain({"a description before"}), chain.description});
    d.Open();
    DescriptionText* text = d.bbs.descriptions.LoadDescription(firsts[1]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(d.Lines(*text), chain.lines);
    for (BlockHandle h : text->Lines) {
        // Handle 0 marks a line kept outside the store. There is room here, so even empty lines
        // must have a real handle.
        ASSERT_NE(h, 0);
        EXPECT_EQ(d.bbs.blocks.Chain(h).front().Kind,
                  store.tempFile ? BlockStore::ExtentKind::TempFile : BlockStore::ExtentKind::Ems);
    }
    EXPECT_EQ(d.TempFileExists(), store.tempFile);
    d.bbs.descriptions.ReleaseDescription(text);
    // Release takes the pointer by reference and clears it, so the caller is not left holding a
    // dead one.
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(d.bbs.End().normal);
    EXPECT_FALSE(d.TempFileExists());
}

INSTANTIATE_TEST_SUITE_P(
    All, DescriptionChains,
    testing::Combine(testing::ValuesIn(kChains),
                     testing::Values(StoreCase{"InExpandedMemory", "", false}, StoreCase{"InTheTempFile", "0", true})),
    [](const testing::TestParamInfo<DescriptionChains::ParamType>& i) {
        return std::string(std::get<0>(i.param).what) + "_" + std::get<1>(i.param).what;
    });

TEST(DescriptionText, FirstRecordsOutsideTheFileGiveNoneWithoutReading) {
    Descriptions d;
    d.Write({Plain({"one"}), Plain({"two"})});
    d.Open();
    // The count is taken after Open, which does reads of its own. Two short descriptions take
    // records 1 and 2, so 3 is the first number past the end.
    int reads = d.bbs.rig.sys.Calls(Sys::Pread);
    for (int32_t first : {0, -1, 3, INT32_MIN, INT32_MAX}) EXPECT_EQ(d.bbs.descriptions.LoadDescription(first), nullptr);
    EXPECT_EQ(d.bbs.rig.sys.Calls(Sys::Pread), reads);
    EXPECT_TRUE(d.bbs.End().normal);
}

TEST(DescriptionText, ReleasingGivesEveryBlockBack) {
    Descriptions d;
    std::vector<std::string> lines(400, "a line of some length, each in a block of its own");
    std::vector<int32_t> firsts = d.Write({Plain(lines), Plain({"short"})});
    d.Open();
    uint16_t held = d.bbs.expanded.AllocatedPages();  // the area index
    DescriptionText* text = d.bbs.descriptions.LoadDescription(firsts[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(d.Lines(*text), lines);
    // Loading another releases the one before.
    DescriptionText* other = d.bbs.descriptions.LoadDescription(firsts[1]);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(d.Lines(*other), std::vector<std::string>{"short"});
    // The pointer in text is dead since the second load, so other is the one to release.
    d.bbs.descriptions.ReleaseDescription(other);
    d.bbs.descriptions.ReleaseDescription(other);  // harmless on none
    EXPECT_EQ(d.bbs.expanded.AllocatedPages(), held);
    EXPECT_EQ(d.bbs.blocks.NextHandle(), 2);  // only the index's handle is taken
    EXPECT_TRUE(d.bbs.End().normal);
}

// One page of expanded memory and no temporary file: most lines find no room in the
// store, and are kept all the same.
TEST(DescriptionText, NoLineIsLostWhenTheStoreHasNoRoom) {
    Descriptions d("1");
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) lines.push_back("line " + std::to_string(i));
    std::vector<int32_t> firsts = d.Write({Plain(lines)});
    d.Open();
    // The temporary file can be created through either call, so both must fail. The filter on the
    // path leaves the directory's own files alone.
    for (Sys call : {Sys::Open, Sys::LinkOpenFile})
        d.bbs.rig.sys.Fail(call, ENOSPC, 1, 0, [](int, const char* p) { return std::strstr(p, "TEMPF") != nullptr; });
    DescriptionText* text = d.bbs.descriptions.LoadDescription(firsts[0]);
    ASSERT_NE(text, nullptr);
    // Shows that the store really tried to create the file and was turned away; otherwise the test
    // could pass without reaching its case.
    EXPECT_GT(d.bbs.rig.sys.Injected(), 0);
    EXPECT_EQ(d.Lines(*text), lines);
    // At least one line must have handle 0, while the comparison above shows that lines of both
    // kinds read back alike.
    EXPECT_NE(std::count(text->Lines.begin(), text->Lines.end(), BlockHandle{0}), 0);
    d.bbs.descriptions.ReleaseDescription(text);
    d.bbs.rig.sys.ClearFaults();
    EXPECT_TRUE(d.bbs.End().normal);
    EXPECT_FALSE(d.TempFileExists());
}

// More lines than the store has handles, and more than a 16-bit count holds.
TEST(DescriptionText, EveryLineOfAVeryLongDescriptionIsKept) {
    Descriptions d;
    // This is above 65535, so a 16-bit line count would wrap to 4464.
    const std::size_t n = 70000;
    std::vector<int32_t> firsts = d.Write({Stored(std::string(n - 1, '\r') + "last\r")});
    d.Open();
    DescriptionText* text = d.bbs.descriptions.LoadDescription(firsts[0]);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->LineCount(), n);
    std::size_t empty = 0;
    // The empty lines are counted and compared once, which avoids a separate check for each.
    for (uint32_t i = 1; i < n; ++i) empty += d.bbs.descriptions.DescriptionLine(*text, i).Empty() ? 1 : 0;
    EXPECT_EQ(empty, n - 1);
    EXPECT_EQ(d.bbs.descriptions.DescriptionLine(*text, static_cast<uint32_t>(n)), "last");
    d.bbs.descriptions.ReleaseDescription(text);
    EXPECT_TRUE(d.bbs.End().normal);
}

}  // namespace
}  // namespace qbx::test
