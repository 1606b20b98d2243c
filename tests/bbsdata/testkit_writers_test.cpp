// The kit's writers put every field at the offset its format fixes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/dos_time.h"
#include "platform/runtime/little_endian.h"
#include "records/record_file.h"
#include "testkit/area_list_writer.h"
#include "testkit/command_file_writer.h"
#include "testkit/config_writer.h"
#include "testkit/demo_bbs.h"
#include "testkit/description_encoder.h"
#include "testkit/description_file_writer.h"
#include "testkit/file_bytes.h"
#include "testkit/file_list_writer.h"
#include "testkit/temp_dir.h"

namespace qbx::testkit {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Such a field is one length byte followed by room for maxChars characters, so it takes maxChars +
// 1 bytes. The offset is that of the length byte, and the buffer must reach past the whole field.
std::string Text(const Bytes& b, std::size_t offset, std::size_t maxChars) {
    return CountedString::FromField(&b[offset], maxChars).Str();
}

// Each test gets its own fixture and so its own directory, which lets the tests use the same file
// names without seeing each other's files.
class Writers : public testing::Test {
protected:
    TempDir dir;
};

TEST_F(Writers, ConfigHoldsItsFieldsAndPatternElsewhere) {
    ConfigSpec plan;
    plan.nodeNumber = 3;
    // A negative count shows that the field is stored and read back as a signed 16-bit value.
    plan.nodeCount = -2;
    plan.version = 201;
    plan.dataDir = "C:\\BBS\\DATA\\";
    plan.chatDir = "D:\\CHAT\\";
    plan.waitMethod = 2;
    plan.messageOrderFile = "MSG.ORD";
    plan.fileOrderFile = "FILE.ORD";
    WriteConfig(dir / "CONFIG.SL2", plan);
    Bytes b = ReadFileBytes(dir / "CONFIG.SL2");
    // The size is asserted, not just expected, because the reads below index as far as byte 5921
    // without a check of their own.
    ASSERT_EQ(b.size(), 6858u);
    EXPECT_EQ(GetI16(&b[57]), 3);
    EXPECT_EQ(GetI16(&b[59]), -2);
    EXPECT_EQ(GetI16(&b[61]), 201);
    EXPECT_EQ(Text(b, 155, 45), plan.dataDir);
    EXPECT_EQ(Text(b, 201, 85), plan.chatDir);
    EXPECT_EQ(b[816], 2);
    EXPECT_EQ(Text(b, 5800, 57), plan.messageOrderFile);
    EXPECT_EQ(Text(b, 5861, 60), plan.fileOrderFile);

    struct Span {
        std::size_t from, to;
    };
    // The ranges are half open and include the length byte of a text: 45 characters of dataDir
    // from 155 end before 201. The three 16-bit numbers together fill 57 to 62.
    const Span fields[] = {{57, 63}, {155, 201}, {201, 287}, {816, 817}, {5800, 5858}, {5861, 5922}};
    for (std::size_t i = 0; i < b.size(); ++i) {
        bool inField = false;
        for (const Span& f : fields) inField |= i >= f.from && i < f.to;
        if (inField) continue;
        // Filler is never zero, so code that reads a wrong offset gets a visibly wrong value
        // instead of a zero that could pass for an unset field.
        ASSERT_NE(b[i], 0) << i;
        ASSERT_EQ(b[i], PatternByte(i)) << i;
    }
    MainConfig parsed;
    // The bytes on disk go through the program's own accessors, which ties the offsets above to
    // what the program reads. The config built in memory must then equal the written one byte for
    // byte.
    std::copy(b.begin(), b.end(), parsed.Bytes.begin());
    EXPECT_EQ(parsed.DataDir(), plan.dataDir);
    EXPECT_EQ(parsed.ChatDir(), plan.chatDir);
    EXPECT_EQ(MakeMainConfig(plan).Bytes, parsed.Bytes);
}

TEST_F(Writers, ConfigAndNodeSizes) {
    // One byte short, one byte long and empty, against the full 6858. The same file is written
    // each time, so the last pass also needs the old content to be cut off.
    for (std::size_t size : {6857u, 6859u, 0u}) {
        ConfigSpec plan;
        plan.fileSize = size;
        WriteConfig(dir / "CONFIG.SL2", plan);
        EXPECT_EQ(fs::file_size(dir / "CONFIG.SL2"), size);
    }
    WriteNodes(dir / "NODES.SL2", 300);
    Bytes n = ReadFileBytes(dir / "NODES.SL2");
    ASSERT_EQ(n.size(), 300u);
    for (std::size_t i = 0; i < n.size(); ++i) ASSERT_NE(n[i], 0);
    ConfigSpec tooLong;
    // The field holds 45 characters, so 46 must be refused; a silent cut would leave a test
    // running with another path than it asked for.
    tooLong.dataDir = std::string(46, 'x');
    EXPECT_THROW(WriteConfig(dir / "C.SL2", tooLong), std::invalid_argument);
}

TEST_F(Writers, RecordHeaderAndItsOverrides) {
    Bytes h = RecordHeaderBytes(160, 140);
    EXPECT_EQ(GetU16(&h[0]), 10);
    EXPECT_EQ(GetU16(&h[2]), 160);
    EXPECT_EQ(GetI32(&h[4]), 140);
    EXPECT_EQ(GetI32(&h[8]), 0);
    RecordFileHeader read = RecordFileHeader::Decode(h.data());
    EXPECT_EQ(read.HeaderTag, 10);
    EXPECT_EQ(read.RecordSize, 160);
    EXPECT_EQ(read.DataStart, 140);
    // Each override replaces one header field in order. The 0 for the record size must count as a
    // given value and not as a field left alone, or a header with record size zero could not be
    // made.
    h = RecordHeaderBytes(160, 140, {7, 0, -5, 9});
    EXPECT_EQ(GetU16(&h[0]), 7);
    EXPECT_EQ(GetU16(&h[2]), 0);
    EXPECT_EQ(GetI32(&h[4]), -5);
    EXPECT_EQ(GetI32(&h[8]), 9);
}

// The list is deliberately in reverse of the index order, so an index written in list order fails.
// GAM is a prefix of games in another case, one flags value uses all 32 bits, and the high-byte
// name is split in two literals because C would otherwise be read as part of the hex escape.
std::vector<AreaSpec> SomeAreas() {
    return {
        {"_LAST", "C:\\D1\\", "Underscore sorts after letters", "C:\\F1\\", 1, 0x01020304, {}},
        {"games", "C:\\D2\\", "Small letters", "C:\\F2\\", 2, 0xFFFFFFFF, {}},
        {"GAM", "C:\\D3\\", "", "C:\\F3\\", 3, 0, {}},
        {"\x82" "CRAN", "C:\\D4\\", "High byte first", "C:\\F4\\", 4, 5, {}},
    };
}

TEST_F(Writers, AreaListLayout) {
    std::vector<AreaSpec> areas = SomeAreas();
    // Patches are offsets within the one record. They go over the finished record, which is why
    // the loop expects filler at byte 0 in the other three.
    areas[1].patches = {PatchByte(0, 0x00), PatchI32(9, -1)};
    TreeLayout layout = WriteAreaList(dir / "FILEDIR.SL2", areas);
    Bytes b = ReadFileBytes(dir / "FILEDIR.SL2");
    ASSERT_EQ(b.size(), 140u + 4 * 160);
    EXPECT_EQ(GetU16(&b[0]), 10);
    EXPECT_EQ(GetU16(&b[2]), 160);
    EXPECT_EQ(GetI32(&b[4]), 140);
    EXPECT_EQ(GetI32(&b[12]), layout.Root());
    EXPECT_EQ(GetI32(&b[20]), 4);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const uint8_t* r = &b[140 + static_cast<std::size_t>(layout.RecordOf(i) - 1) * 160];
        Bytes rec(r, r + 160);
        EXPECT_EQ(GetI32(&rec[1]), layout.LinksOf(i).left);
        EXPECT_EQ(GetI32(&rec[5]), layout.LinksOf(i).right);
        EXPECT_EQ(Text(rec, 17, 8), areas[i].name);
        EXPECT_EQ(Text(rec, 26, 40), areas[i].dataPath);
        EXPECT_EQ(Text(rec, 67, 40), areas[i].title);
        EXPECT_EQ(rec[108], areas[i].attribute);
        EXPECT_EQ(GetU32(&rec[110]), areas[i].flags);
        EXPECT_EQ(Text(rec, 114, 45), areas[i].filesPath);
        // Byte 109 lies between the attribute and the flags. Filler there, counted from the start
        // of the record, shows that neither neighbour spills over.
        EXPECT_EQ(rec[109], PatternByte(109));
        if (i == 1) {
            EXPECT_EQ(rec[0], 0);
            EXPECT_EQ(GetI32(&rec[9]), -1);
        } else {
            EXPECT_EQ(rec[0], PatternByte(0));
        }
    }

    // The layout and what the header says are set apart: records really are 150 bytes from offset
    // 200, giving 800 bytes in all, while the header claims size 0. Root 99 lies past the four
    // records, and the area count does not fit in 16 bits, where it would read as 2.
    AreaListOptions damaged;
    damaged.recordSize = 150;
    damaged.dataStart = 200;
    damaged.header.recordSize = 0;
    damaged.root = 99;
    damaged.areaCount = 0x10002;
    WriteAreaList(dir / "BAD.SL2", areas, damaged);
    b = ReadFileBytes(dir / "BAD.SL2");
    EXPECT_EQ(b.size(), 200u + 4 * 150);
    EXPECT_EQ(GetU16(&b[2]), 0);
    EXPECT_EQ(GetI32(&b[4]), 200);
    EXPECT_EQ(GetI32(&b[12]), 99);
    EXPECT_EQ(GetI32(&b[20]), 0x10002);
}

TEST_F(Writers, IndexEntriesInCompareTextOrder) {
    std::vector<AreaSpec> areas = SomeAreas();
    AreaListOptions scattered;
    // With scattered records the record number in an index entry cannot be mistaken for the area's
    // position in the list.
    scattered.scatter = true;
    TreeLayout layout = WriteAreaList(dir / "FILEDIR.SL2", areas, scattered);
    WriteAreaIndex(dir / "FILEDIR.SQX", dir / "FILEDIR.SL2", areas, layout);
    Bytes x = ReadFileBytes(dir / "FILEDIR.SQX");
    ASSERT_EQ(x.size(), 4u * 16);
    // High bytes sort first, then GAM before GAMES (games), then "_" after the letters.
    const std::size_t expected[] = {3, 2, 1, 0};
    // An entry is 16 bytes: the record number at 0, the counted name from 2 to 10, the attribute
    // at 11 and the flags from 12. The first entry must therefore describe areas[3].
    for (std::size_t p = 0; p < 4; ++p) {
        const AreaSpec& a = areas[expected[p]];
        EXPECT_EQ(GetU16(&x[p * 16]), layout.RecordOf(expected[p]));
        EXPECT_EQ(Text(x, p * 16 + 2, 8), a.name);
        EXPECT_EQ(x[p * 16 + 11], a.attribute);
        EXPECT_EQ(GetU32(&x[p * 16 + 12]), a.flags);
    }
    EXPECT_EQ(FileDosTime(dir / "FILEDIR.SQX"), FileDosTime(dir / "FILEDIR.SL2"));
}

TEST_F(Writers, IndexKindsAndTimeStamps) {
    std::vector<AreaSpec> areas = SomeAreas();
    fs::path list = dir / "FILEDIR.SL2", index = dir / "FILEDIR.SQX";
    TreeLayout layout = WriteAreaList(list, areas);
    // A packed DOS time has the date in its high half and the time in its low half, so comparing
    // two of them as numbers tells which file is older.
    auto listTime = [&] { return static_cast<int32_t>(FileDosTime(list)); };
    auto indexTime = [&] { return static_cast<int32_t>(FileDosTime(index)); };

    // A stale index lacks the last area of the list as given, not the last in sorted order. Here
    // that is the high-byte name, which would have been the first entry.
    WriteAreaIndex(index, list, areas, layout, {IndexKind::Stale, {}});
    Bytes x = ReadFileBytes(index);
    ASSERT_EQ(x.size(), 3u * 16);
    for (std::size_t p = 0; p < 3; ++p) EXPECT_NE(Text(x, p * 16 + 2, 8), areas.back().name);
    EXPECT_LT(indexTime(), listTime());

    // Nine bytes are cut from 64, which leaves 55 and so a broken last entry. The time still
    // equals the list's, so only the size gives the damage away.
    WriteAreaIndex(index, list, areas, layout, {IndexKind::Truncated, {}});
    EXPECT_EQ(fs::file_size(index), 4u * 16 - 9);
    EXPECT_EQ(indexTime(), listTime());

    // Every shift leaves all four entries whole and changes only the time. Even -1 must show as
    // older, although packed DOS times move in steps of two seconds.
    for (int64_t shift : {-1, -2, 2, 3600}) {
        WriteAreaIndex(index, list, areas, layout, {IndexKind::Fresh, shift});
        EXPECT_EQ(fs::file_size(index), 4u * 16);
        if (shift < 0)
            EXPECT_LT(indexTime(), listTime()) << shift;
        else
            EXPECT_GT(indexTime(), listTime()) << shift;
    }

    // The index of the last pass is still there, so this kind has to remove a file and not merely
    // skip writing one.
    WriteAreaIndex(index, list, areas, layout, {IndexKind::Missing, {}});
    EXPECT_FALSE(fs::exists(index));
    // Without areas there is no entry to cut short, yet the file must still end inside one: 16 - 9
    // leaves 7 bytes.
    WriteAreaIndex(index, list, {}, TreeLayout(0), {IndexKind::Truncated, {}});
    EXPECT_EQ(fs::file_size(index), 7u);
}

TEST_F(Writers, DamagedAndOutdatedIndexesDifferFromAFreshOneWhereTheySay) {
    std::vector<AreaSpec> areas = SomeAreas();
    fs::path list = dir / "FILEDIR.SL2", index = dir / "FILEDIR.SQX";
    TreeLayout layout = WriteAreaList(list, areas);
    const Bytes fresh = AreaIndexBytes(areas, layout);
    const std::size_t last = fresh.size() - 16;
    // Each case states its damage as a change to a fresh index. Comparing whole files then also
    // proves that nothing else differs.
    struct Case {
        IndexKind kind;
        std::function<void(Bytes&)> damage;  // applied to the fresh bytes
        bool older;
    } cases[] = {
        {IndexKind::Outdated,
         [](Bytes& b) {
             // Inverting the attribute at byte 11 makes each entry disagree with the list while
             // its name and record number stay right.
             for (std::size_t at = 0; at < b.size(); at += 16) b[at + 11] = static_cast<uint8_t>(~b[at + 11]);
         },
         true},
        {IndexKind::ExtraEntry,
         [&](Bytes& b) { b.insert(b.end(), fresh.begin() + static_cast<long>(last), fresh.end()); }, false},
        {IndexKind::RecordZero, [](Bytes& b) { PutU16(&b[0], 0); }, false},
        {IndexKind::RecordPastTheEnd, [&](Bytes& b) { PutU16(&b[last], static_cast<uint16_t>(areas.size() + 1)); },
         false},
        {IndexKind::Empty, [](Bytes& b) { b.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        WriteAreaIndex(index, list, areas, layout, {c.kind, {}});
        Bytes expected = fresh;
        c.damage(expected);
        EXPECT_EQ(ReadFileBytes(index), expected);
        // Only the outdated index is older than its list. The others carry the same time, so a
        // reader that goes by age alone would accept them.
        if (c.older)
            EXPECT_LT(static_cast<int32_t>(FileDosTime(index)), static_cast<int32_t>(FileDosTime(list)));
        else
            EXPECT_EQ(FileDosTime(index), FileDosTime(list));
    }
    // There is no entry whose record number could be set to zero, so the writer must refuse
    // instead of leaving an undamaged file.
    EXPECT_THROW(WriteAreaIndex(index, list, {}, TreeLayout(0), {IndexKind::RecordZero, {}}), std::invalid_argument);
}

TEST_F(Writers, FileListLayout) {
    // The second file fills its fields to the last character: 12, 40, 60 and 60. The third gives
    // its description record number outright and has the length byte of its name patched, so its
    // name is not compared below.
    std::vector<FileSpec> files(3);
    files[0] = {"A.ZIP", "One-line", "Line one", "Line two", {}, {}, {}};
    files[1] = {"LONGNAME.TXT", std::string(40, 'd'), std::string(60, '1'), std::string(60, '2'), {}, {}, {}};
    files[1].extended.lines = {"first line", "second"};
    files[2] = {"C.ARJ", "", "", "", {}, -7, {PatchByte(17, 200)}};
    FileListOptions options;
    options.header = {0x21, 0xA0B0C0D0, "C:\\FILES\\GAMES\\", {}, {}};
    TreeLayout layout = WriteFileList(dir / "GAMES.SL2", files, options);

    Bytes b = ReadFileBytes(dir / "GAMES.SL2");
    // The header ends with the path field: 97 plus one length byte plus 170 characters gives 268,
    // where the first record begins.
    ASSERT_EQ(b.size(), 268u + 3 * 256);
    EXPECT_EQ(GetU16(&b[0]), 10);
    EXPECT_EQ(GetU16(&b[2]), 256);
    EXPECT_EQ(GetI32(&b[4]), 268);
    EXPECT_EQ(GetI32(&b[12]), layout.Root());
    EXPECT_EQ(b[24], 0x21);
    EXPECT_EQ(GetU32(&b[25]), 0xA0B0C0D0);
    EXPECT_EQ(Text(b, 97, 170), "C:\\FILES\\GAMES\\");
    EXPECT_EQ(b[16], PatternByte(16));

    for (std::size_t i = 0; i < files.size(); ++i) {
        const uint8_t* p = &b[268 + static_cast<std::size_t>(layout.RecordOf(i) - 1) * 256];
        Bytes e(p, p + 256);
        EXPECT_EQ(GetI32(&e[1]), layout.LinksOf(i).left);
        EXPECT_EQ(GetI32(&e[5]), layout.LinksOf(i).right);
        if (i != 2) {
            EXPECT_EQ(Text(e, 17, 12), files[i].name);
        }
        EXPECT_EQ(Text(e, 30, 40), files[i].description);
        EXPECT_EQ(Text(e, 71, 60), files[i].line1);
        EXPECT_EQ(Text(e, 132, 60), files[i].line2);
        // Byte 193 is the first after the second line's field, 132 + 1 + 60, and byte 219 the
        // first after the description number. Filler in both shows that the full-length texts and
        // the number stay within bounds.
        EXPECT_EQ(e[193], PatternByte(193));
        EXPECT_EQ(e[219], PatternByte(219));
        // Zero means no extended description. The second file owns the only one, so it gets record
        // 1, and an explicit number such as -7 is stored as given although no such record exists.
        if (i == 0) {
            EXPECT_EQ(GetI32(&e[215]), 0);
        } else if (i == 1) {
            EXPECT_EQ(GetI32(&e[215]), 1);
        } else {
            EXPECT_EQ(GetI32(&e[215]), -7);
            EXPECT_EQ(e[17], 200);
        }
    }

    // The same call has written the description file next to the list. Its header differs from the
    // list's in that the bytes after the first 12 are zeros, not filler.
    Bytes d = ReadFileBytes(dir / "GAMES.EDF");
    ASSERT_EQ(d.size(), 140u + 256);
    EXPECT_EQ(GetU16(&d[2]), 256);
    EXPECT_EQ(GetI32(&d[4]), 140);
    for (std::size_t i = 12; i < 140; ++i) ASSERT_EQ(d[i], 0);
    // Each line is encoded on its own and closed with a carriage return. Within a record the
    // length is at byte 1, the text from byte 2 and the next record number at 252, where 0 ends
    // the chain.
    std::string stored = EncodeDescriptionLine("first line") + "\r" + EncodeDescriptionLine("second") + "\r";
    EXPECT_EQ(d[141], stored.size());
    EXPECT_EQ(std::string(d.begin() + 142, d.begin() + 142 + static_cast<std::ptrdiff_t>(stored.size())), stored);
    EXPECT_EQ(GetI32(&d[140 + 252]), 0);
}

TEST_F(Writers, FileListStrideAndNoDescriptionFile) {
    FileListOptions options;
    // The real data start of 300 and the 12 claimed in the header disagree on purpose, while the
    // record size of 200 is both used and reported. The file is 300 + 400 bytes long.
    options.recordSize = 200;
    options.dataStart = 300;
    options.recordHeader.dataStart = 12;
    options.writeEdf = false;
    std::vector<FileSpec> files(2);
    WriteFileList(dir / "X.SL2", files, options);
    Bytes b = ReadFileBytes(dir / "X.SL2");
    EXPECT_EQ(b.size(), 300u + 2 * 200);
    EXPECT_EQ(GetU16(&b[2]), 200);
    EXPECT_EQ(GetI32(&b[4]), 12);
    EXPECT_FALSE(fs::exists(dir / "X.EDF"));
    // With the description file switched off this text has nowhere to go, so the call must fail
    // and not drop it.
    files[0].extended.lines = {"x"};
    EXPECT_THROW(WriteFileList(dir / "X.SL2", files, options), std::invalid_argument);
}

// The chain's records and their damage, record by record.
TEST_F(Writers, DescriptionChains) {
    ExtendedDescription plain;
    // Stored text is taken as it stands, without encoding. Its 14 characters in chunks of 5 make
    // three records of 5, 5 and 4, and the chunk borders fall without regard to the line ends.
    plain.storedText = std::string(7, 'a') + "\r" + "bbbbb\r";
    plain.chunkSize = 5;
    ExtendedDescription loop = plain;
    loop.end = ChainEnd::LoopsToFirst;
    ExtendedDescription past;
    past.lines = {"x"};
    past.end = ChainEnd::NextPastEnd;
    ExtendedDescription open;
    open.lines = {"one", "two"};
    open.finalReturn = false;
    ExtendedDescription longChunk;
    longChunk.storedText = "abc\r";
    // The patch addresses the first record of this chain, not of the file. It claims 255
    // characters where only 4 were written and where a record has room for 250.
    longChunk.recordPatches = {{0, PatchByte(1, 255)}};
    ExtendedDescription none;
    ExtendedDescription emptyText;
    emptyText.storedText = "";

    std::vector<int32_t> first =
        WriteDescriptionFile(dir / "D.EDF", {plain, loop, past, open, longChunk, none, emptyText});
    // One first record number comes back per description, in order. The two chains of three take 1
    // to 3 and 4 to 6; the sixth description has no text and gets 0, using up no record, so the
    // last one gets 10.
    EXPECT_EQ(first, (std::vector<int32_t>{1, 4, 7, 8, 9, 0, 10}));
    Bytes d = ReadFileBytes(dir / "D.EDF");
    ASSERT_EQ(d.size(), 140u + 10 * 256);
    auto rec = [&](int32_t r) { return &d[140 + static_cast<std::size_t>(r - 1) * 256]; };
    // The length byte is trusted here, so this must not be used on record 9: 255 characters from
    // byte 2 would run on into the next record. Its text is compared by a fixed length of 4.
    auto chunk = [&](int32_t r) { return std::string(reinterpret_cast<const char*>(rec(r) + 2), rec(r)[1]); };
    auto next = [&](int32_t r) { return GetI32(rec(r) + 252); };

    EXPECT_EQ(chunk(1), "aaaaa");
    EXPECT_EQ(chunk(2), "aa\rbb");
    EXPECT_EQ(chunk(3), "bbb\r");
    EXPECT_EQ(next(1), 2);
    EXPECT_EQ(next(2), 3);
    EXPECT_EQ(next(3), 0);
    // The loop returns to the first record of its own chain, 4, and not to record 1 of the file.
    EXPECT_EQ(next(6), 4);
    EXPECT_EQ(next(7), FarPastEnd);
    EXPECT_EQ(chunk(8), "one\rtwo");
    EXPECT_EQ(rec(9)[1], 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec(9) + 2), 4), "abc\r");
    EXPECT_EQ(rec(10)[1], 0);
    EXPECT_EQ(next(10), 0);

    ExtendedDescription bad;
    bad.lines = {"a"};
    // The text area runs from byte 2 up to the link at 252, which is 250 bytes, so a chunk of 251
    // would overwrite the link.
    bad.chunkSize = 251;
    EXPECT_THROW(WriteDescriptionFile(dir / "E.EDF", {bad}), std::invalid_argument);
}

TEST_F(Writers, CommandFileLines) {
    // A name is padded to 14 columns, so GAMES gets nine spaces. The 13-character name would be
    // left with one, but at least two are kept before the path. Each area takes three lines, the
    // last of them blank.
    WriteCommandFile(dir / "QBX.CF", {{"GAMES", "C:\\FILES\\GAMES\\FILES.BBS", "Games for DOS"},
                                      {"ABCDEFGHIJKLM", "X", ""}});
    Bytes b = ReadFileBytes(dir / "QBX.CF");
    EXPECT_EQ(std::string(b.begin(), b.end()),
              "  GAMES         C:\\FILES\\GAMES\\FILES.BBS\r\nGames for DOS\r\n\r\n"
              "  ABCDEFGHIJKLM  X\r\n\r\n\r\n");
}

TEST_F(Writers, FileSourceIsAskedOncePerEntry) {
    // A source may build its entries on demand or keep count, so a second call for the same index,
    // for instance one for the list and one for the descriptions, would be an error.
    std::vector<int> asked(20000, 0);
    FileListOptions options;
    options.scatter = true;
    TreeLayout layout = WriteFileList(
        dir / "BIG.SL2", asked.size(),
        [&](std::size_t i) {
            ++asked[i];
            FileSpec f;
            f.name = "F" + std::to_string(i);
            // One entry in a thousand has a description, 20 in all, and each is short enough for a
            // single record. Entry 5000, read back below, is one of them.
            if (i % 1000 == 0) f.extended.lines = {"entry " + std::to_string(i)};
            return f;
        },
        options);
    for (int n : asked) ASSERT_EQ(n, 1);
    EXPECT_EQ(fs::file_size(dir / "BIG.SL2"), 268u + 20000u * 256);
    EXPECT_EQ(fs::file_size(dir / "BIG.EDF"), 140u + 20u * 256);
    Bytes b = ReadFileBytes(dir / "BIG.SL2");
    const uint8_t* e = &b[268 + static_cast<std::size_t>(layout.RecordOf(5000) - 1) * 256];
    EXPECT_EQ(CountedString::FromField(e + 17, 12), "F5000");
    EXPECT_NE(GetI32(e + 215), 0);
}

TEST_F(Writers, DemoBbsIsComplete) {
    DemoBbsSpec plan = SampleBbs();
    plan.areas[2].generatedCount = 5;
    plan.areas[2].generate = [](std::size_t i) {
        DemoFile f;
        f.name = "NEW" + std::to_string(i) + ".TXT";
        // The size equals the index, so the generated files can be told apart on disk: NEW4.TXT
        // must be 4 bytes long.
        f.size = i;
        return f;
    };
    DemoBbs bbs = WriteDemoBbs(dir.Path(), plan);
    EXPECT_EQ(fs::file_size(bbs.home / "CONFIG.SL2"), 6858u);
    Bytes config = ReadFileBytes(bbs.home / "CONFIG.SL2");
    EXPECT_EQ(Text(config, 155, 45), "C:\\BBS\\DATA\\");
    EXPECT_EQ(fs::file_size(bbs.dataDir / "NODES.SL2"), 256u);
    EXPECT_EQ(fs::file_size(bbs.dataDir / "FILEDIR.SQX"), 3u * 16);
    EXPECT_EQ(FileDosTime(bbs.dataDir / "FILEDIR.SQX"), FileDosTime(bbs.dataDir / "FILEDIR.SL2"));
    EXPECT_EQ(bbs.driveVariable, "QUILLBOX_DRIVE_C");

    Bytes list = ReadFileBytes(bbs.dataDir / "FILEDIR.SL2");
    EXPECT_EQ(GetI32(&list[20]), 3);
    for (const char* area : {"GAMES", "UTILS", "UPLOADS"}) {
        EXPECT_TRUE(fs::exists(bbs.dirsDir / (std::string(area) + ".SL2"))) << area;
        EXPECT_TRUE(fs::exists(bbs.dirsDir / (std::string(area) + ".EDF"))) << area;
        EXPECT_TRUE(fs::is_directory(bbs.FilesDir(area))) << area;
    }
    EXPECT_EQ(fs::file_size(bbs.FilesDir("GAMES") / "CHESS.ZIP"), 48213u);
    // The seconds are even, so the two-second steps of a DOS time lose nothing and the times can
    // be compared exactly.
    EXPECT_EQ(FileDosTime(bbs.FilesDir("GAMES") / "CHESS.ZIP"), PackDosDateTime({1994, 3, 2, 21, 14, 6}));
    EXPECT_FALSE(fs::exists(bbs.FilesDir("GAMES") / "TETRIS.ARJ"));
    Bytes games = ReadFileBytes(bbs.dirsDir / "GAMES.SL2");
    EXPECT_EQ(Text(games, 97, 170), "C:\\FILES\\GAMES\\");
    EXPECT_EQ(games[24], 0x01);
    EXPECT_EQ(fs::file_size(bbs.dirsDir / "UPLOADS.SL2"), 268u + 5 * 256);
    EXPECT_EQ(fs::file_size(bbs.FilesDir("UPLOADS") / "NEW4.TXT"), 4u);

    Bytes cf = ReadFileBytes(bbs.home / "QBX.CF");
    std::string text(cf.begin(), cf.end());
    EXPECT_EQ(text.substr(0, 42), "  GAMES         C:\\FILES\\GAMES\\FILES.BBS\r\n");
    // Three areas at three lines each make nine line ends.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

}  // namespace
}  // namespace qbx::testkit
