// Damaged file lists, description files and description chains: whatever their bytes,
// a directory either opens and reads what can be read, is refused (its open fails, or
// its extended descriptions count as absent), or ends with the read report; nothing
// reads outside a buffer, nothing hangs, and no existing file is changed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/little_endian.h"
#include "support/data_layer_fixture.h"

namespace qbx::test {
namespace {

using testkit::Bytes;
using testkit::ExtendedDescription;

// Read asks that the directory opens and that its entries and their descriptions can then be
// fetched. Refused asks that the open returns false in the normal way and leaves both the list and
// the description file closed, so a refusal is an answer to the caller and not an end of the
// program.
enum class Outcome { Read, Refused, Reported };

// The other fields keep the override's defaults, so a case damages one header value at a time. The
// file list and the description file cases both use this helper.
testkit::HeaderOverride RecordSize(uint16_t size) {
    testkit::HeaderOverride h;
    h.recordSize = size;
    return h;
}

// The start is signed because some cases store a negative one.
testkit::HeaderOverride DataStart(int32_t start) {
    testkit::HeaderOverride h;
    h.dataStart = start;
    return h;
}

// Each file gets a one-line extended description, so the entries refer to GAMES.EDF as well and
// damage to the list can be checked against the descriptions behind it.
std::vector<testkit::FileSpec> ThreeFiles() {
    std::vector<testkit::FileSpec> files;
    for (const char* n : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
        testkit::FileSpec f;
        f.name = n;
        f.description = std::string("About ") + n;
        f.extended.lines = {std::string("More on ") + n};
        files.push_back(f);
    }
    return files;
}

// ---------------------------------------------------------------------------------
// The file list.

struct ListCase {
    const char* what;
    std::function<void(DataLayer&)> write;
    Outcome outcome;
};

// Entries are the same three in the cases that come through here; what differs is the options, or
// the bytes changed after this call.
void WriteList(DataLayer& bbs, const testkit::FileListOptions& options = {}) {
    bbs.WriteDirectory("GAMES", ThreeFiles(), options);
}

testkit::FileListOptions ListHeader(const testkit::HeaderOverride& header) {
    testkit::FileListOptions o;
    o.recordHeader = header;
    return o;
}

class DamagedFileList : public testing::TestWithParam<ListCase> {};

// The case writes its files first, then the program starts, loads the area list and opens the
// directory, and the result is judged by the expected outcome. A failed ASSERT returns at once, so
// the checks after the switch run only when the earlier steps held.
TEST_P(DamagedFileList, OpensOrIsRefusedOrReported) {
    const ListCase& c = GetParam();
    DataLayer bbs;
    bbs.WriteAreas({DataLayer::Area("GAMES")});
    c.write(bbs);
    // The bytes are taken before Start so that they can be compared after End. Two cases write
    // nothing but GAMES.SL2; for them the result is empty and the comparison at the end is
    // skipped.
    Bytes edf = fs::exists(bbs.Dirs("GAMES.EDF")) ? testkit::ReadFileBytes(bbs.Dirs("GAMES.EDF")) : Bytes{};
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    bool opened = false;
    // The open runs inside EndingOf so that an end of the program becomes a value to check. If the
    // call does not return, opened keeps its false.
    Ending open = EndingOf([&] { opened = bbs.directory.OpenFileDirectory("GAMES"); });
    switch (c.outcome) {
        case Outcome::Refused:
            EXPECT_TRUE(open.normal);
            EXPECT_FALSE(opened);
            // A refused open must not leave one of the pair open: the list may already have been
            // opened when the damage is found.
            EXPECT_FALSE(bbs.directory.FileList.IsOpen());
            EXPECT_FALSE(bbs.directory.DescriptionFile.IsOpen());
            break;
        case Outcome::Reported: {
            EXPECT_EQ(open.code, 2);
            std::vector<std::string> lines = bbs.rig.Lines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "READ Error 100 on file C:\\DIRS\\GAMES.SL2");
            break;
        }
        case Outcome::Read: {
            ASSERT_TRUE(open.normal);
            ASSERT_TRUE(opened);
            // A stored length byte can claim up to 255 characters. The path must come out with at
            // most 170 whatever the file says, and the file name below with at most 12.
            EXPECT_LE(bbs.directory.Header.DirectoryPath().Length(), 170u);
            bbs.directory.FileListRoot();
            int32_t count = bbs.directory.FileListRecordCount();
            // Records are numbered from 1, so the last one is count itself. A count of 0 passes
            // with no entry read.
            for (int32_t r = 1; r <= count; ++r) {
                FileEntry entry;
                bbs.directory.ReadFileEntry(r, entry);
                EXPECT_LE(entry.FileName().Length(), 12u);
                // The record number comes straight from the damaged entry, so a null result is
                // allowed here. The release below is called for null too and must accept it.
                DescriptionText* text = bbs.descriptions.LoadDescription(entry.ExtendedDescription());
                // The lines are fetched for the sake of the reading and their text is not
                // compared, since damaged bytes have no one right answer.
                if (text != nullptr)
                    for (uint32_t i = 1; i <= text->LineCount(); ++i) bbs.descriptions.DescriptionLine(*text, i);
                bbs.descriptions.ReleaseDescription(text);
            }
            break;
        }
    }
    Ending end = bbs.End();
    if (c.outcome != Outcome::Reported) {
        EXPECT_TRUE(end.normal);
    }
    // A description file that was there is left as it was.
    if (!edf.empty()) {
        EXPECT_EQ(testkit::ReadFileBytes(bbs.Dirs("GAMES.EDF")), edf);
    }
}

// The cases mark where opening stops: a record size of 0 or 257 is refused and 100 is read, while
// a data start of -300 is refused but 0 and 1 << 30 still open. The last argument turns what into
// the test's name, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    All, DamagedFileList,
    testing::Values(
        ListCase{"RecordSizeZero", [](DataLayer& b) { WriteList(b, ListHeader(RecordSize(0))); }, Outcome::Refused},
        ListCase{"RecordSizeAboveTheEntry", [](DataLayer& b) { WriteList(b, ListHeader(RecordSize(257))); },
                 Outcome::Refused},
        ListCase{"RecordSizeLargest", [](DataLayer& b) { WriteList(b, ListHeader(RecordSize(65535))); },
                 Outcome::Refused},
        ListCase{"DataStartNegative", [](DataLayer& b) { WriteList(b, ListHeader(DataStart(-300))); },
                 Outcome::Refused},
        ListCase{"DataStartPastTheEnd", [](DataLayer& b) { WriteList(b, ListHeader(DataStart(1 << 30))); },
                 Outcome::Read},
        ListCase{"DataStartInsideTheHeader", [](DataLayer& b) { WriteList(b, ListHeader(DataStart(0))); },
                 Outcome::Read},
        ListCase{"EntriesCutShort",
                 [](DataLayer& b) {
                     testkit::FileListOptions o;
                     // This is the list's own size option and not a header override. Records
                     // shorter than an entry must still open and read, with whatever part of the
                     // entry they hold.
                     o.recordSize = 100;
                     WriteList(b, o);
                 },
                 Outcome::Read},
        ListCase{"EveryLengthByteBeyondItsField",
                 [](DataLayer& b) {
                     testkit::FileListOptions o;
                     // One length byte lies in the header and is changed through the writer's
                     // patches; the others lie in the entries and are changed in the finished
                     // file.
                     o.header.patches = {testkit::PatchByte(85, 255)};
                     WriteList(b, o);
                     // One byte is overwritten per pass, at file offsets 285, 298, 339 and 400. A
                     // reader that took 255 as a length would run past the field that holds the
                     // text.
                     for (uint64_t offset : {17, 30, 71, 132})
                         testkit::PatchFileBytes(b.Dirs("GAMES.SL2"), 268 + offset, {255});
                 },
                 Outcome::Read},
        ListCase{"ExtendedDescriptionsPastTheEnd",
                 [](DataLayer& b) {
                     std::vector<testkit::FileSpec> files = ThreeFiles();
                     // The first entry points beyond the file and the second to a negative record,
                     // while the third keeps its good one, so unusable and usable descriptions are
                     // met in the same pass.
                     files[0].extendedRecord = testkit::FarPastEnd;
                     files[1].extendedRecord = -1;
                     b.WriteDirectory("GAMES", files);
                 },
                 Outcome::Read},
        ListCase{"HeaderCutShort",
                 [](DataLayer& b) {
                     WriteList(b);
                     // The list is written whole and then cut, so the first 200 bytes are sound
                     // and the missing rest is the sole damage. GAMES.EDF was written too, and
                     // must be unchanged after the refusal.
                     testkit::ResizeFile(b.Dirs("GAMES.SL2"), 200);
                 },
                 Outcome::Refused},
        ListCase{"ShorterThanTheRecordHeader",
                 [](DataLayer& b) { testkit::WriteFileBytes(b.Dirs("GAMES.SL2"), Bytes{10, 0, 0, 1, 140}); },
                 Outcome::Refused},
        ListCase{"Empty", [](DataLayer& b) { testkit::WriteFileBytes(b.Dirs("GAMES.SL2"), Bytes{}); },
                 Outcome::Refused}),
    [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.what); });

// ---------------------------------------------------------------------------------
// The extended description file as a whole.

struct EdfCase {
    const char* what;
    std::function<void(DataLayer&)> write;
    // This is the exact result expected from OpenFileDirectory. True does not promise a
    // description: record 1 may still give none.
    bool usable;
};

// GAMES.SL2 with one entry whose description starts at record 1 of GAMES.EDF.
void WriteEdf(DataLayer& bbs, const testkit::HeaderOverride& header) {
    testkit::FileListOptions o;
    // The override goes to the description file alone. The list stays sound, so a refusal can be
    // put down to GAMES.EDF.
    o.edfHeader = header;
    std::vector<testkit::FileSpec> files = ThreeFiles();
    files.resize(1);
    bbs.WriteDirectory("GAMES", files, o);
}

class DamagedDescriptionFile : public testing::TestWithParam<EdfCase> {};

// A description file that cannot be used keeps the directory from opening (a list
// written without it would lose every extended description), names the file, and is
// left as it is.
TEST_P(DamagedDescriptionFile, IsReadOrRefusedAndIsLeftAlone) {
    const EdfCase& c = GetParam();
    DataLayer bbs;
    bbs.WriteAreas({DataLayer::Area("GAMES")});
    c.write(bbs);
    bool existed = fs::exists(bbs.Dirs("GAMES.EDF"));
    // Existence and being a regular file are kept apart for the case where GAMES.EDF is a
    // directory: it has no bytes to compare, but it must still be there at the end.
    bool wasFile = fs::is_regular_file(bbs.Dirs("GAMES.EDF"));
    Bytes before = wasFile ? testkit::ReadFileBytes(bbs.Dirs("GAMES.EDF")) : Bytes{};
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    ASSERT_EQ(bbs.directory.OpenFileDirectory("GAMES"), c.usable);
    if (c.usable) {
        DescriptionText* text = nullptr;
        Ending load = EndingOf([&] { text = bbs.descriptions.LoadDescription(1); });
        EXPECT_TRUE(load.normal);
        // A record that cannot be read in full must not make the whole description file count as
        // unusable.
        EXPECT_TRUE(bbs.directory.DescriptionsUsable());
        if (text != nullptr)
            for (uint32_t i = 1; i <= text->LineCount(); ++i) bbs.descriptions.DescriptionLine(*text, i);
        bbs.descriptions.ReleaseDescription(text);
    } else {
        // The problem is reported under the DOS path the program works with, not under the host
        // path that Dirs gives.
        EXPECT_EQ(bbs.directory.Problem().File, "C:\\DIRS\\GAMES.EDF");
        EXPECT_FALSE(bbs.directory.FileList.IsOpen());
    }
    EXPECT_TRUE(bbs.End().normal);
    EXPECT_EQ(fs::exists(bbs.Dirs("GAMES.EDF")), existed);
    // The test is on wasFile and not on whether before is empty, because an empty GAMES.EDF must
    // be shown to stay empty.
    if (wasFile) {
        EXPECT_EQ(testkit::ReadFileBytes(bbs.Dirs("GAMES.EDF")), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, DamagedDescriptionFile,
    testing::Values(
        EdfCase{"RecordSizeZero", [](DataLayer& b) { WriteEdf(b, RecordSize(0)); }, false},
        EdfCase{"RecordSizeAboveTheRecord", [](DataLayer& b) { WriteEdf(b, RecordSize(257)); }, false},
        EdfCase{"RecordSizeShort", [](DataLayer& b) { WriteEdf(b, RecordSize(100)); }, true},
        EdfCase{"DataStartNegative", [](DataLayer& b) { WriteEdf(b, DataStart(-140)); }, false},
        EdfCase{"DataStartPastTheEnd", [](DataLayer& b) { WriteEdf(b, DataStart(1 << 30)); }, true},
        EdfCase{"HeaderOnly",
                [](DataLayer& b) {
                    WriteEdf(b, {});
                    // Twelve bytes are a complete header with no records and are accepted; the
                    // next case, one byte shorter, is refused. Together they fix the smallest
                    // usable size.
                    testkit::ResizeFile(b.Dirs("GAMES.EDF"), 12);
                },
                true},
        EdfCase{"ShorterThanItsHeader",
                [](DataLayer& b) {
                    WriteEdf(b, {});
                    testkit::ResizeFile(b.Dirs("GAMES.EDF"), 11);
                },
                false},
        EdfCase{"Empty",
                [](DataLayer& b) {
                    WriteEdf(b, {});
                    testkit::ResizeFile(b.Dirs("GAMES.EDF"), 0);
                },
                false},
        EdfCase{"ADirectory",
                [](DataLayer& b) {
                    testkit::FileListOptions o;
                    // No description file may be written here, because the directory made below
                    // needs that name to be free.
                    o.writeEdf = false;
                    b.WriteDirectory("GAMES", {}, o);
                    fs::create_directory(b.Dirs("GAMES.EDF"));
                },
                false}),
    [](const testing::TestParamInfo<EdfCase>& i) { return std::string(i.param.what); });

// ---------------------------------------------------------------------------------
// Chains: what the description starting at a record gives.

struct ChainCase {
    const char* what;
    ExtendedDescription chain;
    // An empty vector is a different answer from nullopt: the description loads but holds no
    // finished line.
    std::optional<std::vector<std::string>> lines;  // nullopt: none
};

// The text is given as stored, with a return after each line, and is cut every chunk bytes without
// regard to lines. "one\rtwo\r" is 8 bytes, so a chunk of 4 makes two records.
ExtendedDescription Chain(std::string stored, std::size_t chunk, testkit::ChainEnd end = testkit::ChainEnd::Normal) {
    ExtendedDescription d;
    d.storedText = std::move(stored);
    d.chunkSize = chunk;
    d.end = end;
    return d;
}

// The index counts the chain's records from 0, whereas links inside the file count from 1.
// Patching index 0 with a link of 1 therefore makes the first record follow itself.
ExtendedDescription Patched(ExtendedDescription d, std::size_t record, testkit::BytePatch patch) {
    d.recordPatches.push_back({record, std::move(patch)});
    return d;
}

class DamagedChain : public testing::TestWithParam<ChainCase> {};

TEST_P(DamagedChain, EndsAndGivesWhatItHolds) {
    const ChainCase& c = GetParam();
    DataLayer bbs;
    bbs.WriteAreas({DataLayer::Area("GAMES")});
    testkit::FileListOptions o;
    // GAMES.EDF is left to WriteDescriptionFile below, so the chain under test comes first in it.
    o.writeEdf = false;
    bbs.WriteDirectory("GAMES", {}, o);
    // Many records after the chain, so that a bound by the file's record count is far.
    std::vector<ExtendedDescription> all = {c.chain};
    for (int i = 0; i < 200; ++i) all.push_back(Chain("filler\r", 250));
    std::vector<int32_t> firsts = testkit::WriteDescriptionFile(bbs.Dirs("GAMES.EDF"), all);
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    ASSERT_TRUE(bbs.directory.OpenFileDirectory("GAMES"));
    // The result of WriteDescriptionFile has one first record per description, in the order given,
    // so index 0 is the chain under test and the fillers are not loaded.
    DescriptionText* text = bbs.descriptions.LoadDescription(firsts[0]);
    if (!c.lines) {
        EXPECT_EQ(text, nullptr);
    } else {
        ASSERT_NE(text, nullptr);
        std::vector<std::string> lines;
        for (uint32_t i = 1; i <= text->LineCount(); ++i) lines.push_back(bbs.descriptions.DescriptionLine(*text, i).Str());
        EXPECT_EQ(lines, *c.lines);
    }
    bbs.descriptions.ReleaseDescription(text);
    EXPECT_TRUE(bbs.End().normal);
}

// This fills one record's text exactly, so the return after it falls into the next record.
const std::string k250(250, 'k');

// Byte 1 of a record is the chunk length, the text follows from byte 2, and the link takes bytes
// 252 to 255. A length of 255 must count as 250, or the link's bytes would join the text. In
// LoopsIntoTheMiddle the third record links back to the second, so watching for a return to the
// first record would not end the walk. Each loop must give its lines once. With bytes 1 to 255 all
// high there is no return, hence a description without lines.
INSTANTIATE_TEST_SUITE_P(
    All, DamagedChain,
    testing::Values(
        ChainCase{"NextPastTheEnd", Chain("one\rtwo\r", 4, testkit::ChainEnd::NextPastEnd),
                  std::vector<std::string>{"one", "two"}},
        ChainCase{"NextNegative", Patched(Chain("one\rtwo\r", 4), 1, testkit::PatchI32(252, -5)),
                  std::vector<std::string>{"one", "two"}},
        ChainCase{"ChunkLengthAbove250", Patched(Chain(k250 + "\rnext\r", 250), 0, testkit::PatchByte(1, 255)),
                  std::vector<std::string>{k250, "next"}},
        ChainCase{"ChunkLengthEveryByteHigh",
                  Patched(Chain("x", 1), 0, testkit::PatchRaw(1, std::string(255, '\xFF'))),
                  std::vector<std::string>{}},
        ChainCase{"LoopsToTheFirstRecord", Chain("one\rtwo\rthree\r", 5, testkit::ChainEnd::LoopsToFirst),
                  std::vector<std::string>{"one", "two", "three"}},
        ChainCase{"FirstRecordLinksToItself", Patched(Chain("one\r", 250), 0, testkit::PatchI32(252, 1)),
                  std::vector<std::string>{"one"}},
        ChainCase{"LoopsIntoTheMiddle", Patched(Chain("aaaa\rbbbb\rcccc\r", 5), 2, testkit::PatchI32(252, 2)),
                  std::vector<std::string>{"aaaa", "bbbb", "cccc"}}),
    [](const testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace qbx::test
