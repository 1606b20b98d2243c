// Damaged area lists and indexes, as other programs may leave them: whatever their
// bytes, a load either reads what can be read, refuses the list (the open fails), or
// ends with the read report; nothing reads outside a buffer and nothing hangs. An
// index that does not match its list is rebuilt however new it is, and a tree that
// links outside its list writes no index at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/little_endian.h"
#include "platform/files/posix/posix_file_system.h"
#include "support/data_layer_fixture.h"

namespace qbx::test {
namespace {

using testkit::Bytes;

const std::vector<std::string> kFive = {"ANIME", "BASIC", "CAD", "DEMOS", "EMACS"};
// In a balanced list of the five, record r holds kFive[r - 1] and CAD (record 3) is
// the root, with BASIC and DEMOS below it.
constexpr std::size_t kRecord3 = 140 + 2 * 160;

enum class Outcome { Read, Refused, Reported };

// The record layer's report of a record the list does not hold. A rebuild's "Please
// wait" stands before it on the same line.
constexpr const char* kListReport = "READ Error 100 on file C:\\DATA\\FILEDIR.SL2";

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

struct DamageCase {
    const char* what;
    std::function<void(DataLayer&)> write;
    Outcome outcome;
    // Read: the areas at positions 1 to the count; nullopt where the names are junk.
    std::optional<std::vector<std::string>> names = std::nullopt;
    std::optional<int32_t> count = std::nullopt;  // when the names are not checked
};

std::string CaseName(const testing::TestParamInfo<DamageCase>& i) { return i.param.what; }

void WriteFive(DataLayer& bbs, const testkit::AreaListOptions& list = {},
               testkit::IndexKind index = testkit::IndexKind::Missing) {
    bbs.WriteAreas(DataLayer::Areas(kFive), list, Index(index));
}

testkit::AreaListOptions WithHeader(const testkit::HeaderOverride& header) {
    testkit::AreaListOptions o;
    o.header = header;
    return o;
}

void PatchList(DataLayer& bbs, uint64_t offset, const Bytes& bytes) {
    testkit::PatchFileBytes(bbs.Data("FILEDIR.SL2"), offset, bytes);
}

Bytes I32(int32_t v) {
    Bytes b(4);
    PutI32(b.data(), v);
    return b;
}

std::vector<std::string> Take(std::size_t n) { return {kFive.begin(), kFive.begin() + static_cast<long>(n)}; }

class DamagedAreaList : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedAreaList, ReadsWhatCanBeReadOrRefusesOrReports) {
    const DamageCase& c = GetParam();
    DataLayer bbs;
    c.write(bbs);
    bbs.Start();
    bool loaded = false;
    Ending load = EndingOf([&] { loaded = bbs.areas.LoadAreaList(FileAreas, ""); });
    switch (c.outcome) {
        case Outcome::Refused:
            EXPECT_TRUE(load.normal);
            EXPECT_FALSE(loaded);
            EXPECT_EQ(bbs.areas.FileAreaCount, 0);
            EXPECT_EQ(bbs.areas.FindArea("", FileAreas), nullptr);
            break;
        case Outcome::Reported: {
            EXPECT_EQ(load.code, 2);
            std::vector<std::string> lines = bbs.rig.Lines();
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(EndsWith(lines.back(), kListReport)) << lines.back();
            break;
        }
        case Outcome::Read: {
            ASSERT_TRUE(load.normal);
            ASSERT_TRUE(loaded);
            int32_t count = bbs.areas.FileAreaCount;
            EXPECT_EQ(count, bbs.areas.Count(FileAreas));
            std::vector<std::string> seen;
            for (int32_t p = 1; p <= count; ++p) {
                const AreaRecord* r = bbs.areas.AreaAt(p, FileAreas);
                seen.push_back(r == nullptr ? "(none)" : r->Name().Str());
            }
            if (c.names) {
                EXPECT_EQ(seen, *c.names);
                // Every area read can be found again by its name.
                for (const std::string& n : *c.names) {
                    if (n == "(none)") continue;
                    const AreaRecord* r = bbs.areas.FindArea(n, FileAreas);
                    EXPECT_TRUE(r != nullptr && r->Name() == n) << n;
                }
            }
            if (c.count) {
                EXPECT_EQ(count, *c.count);
            }
            for (const char* n : {"", "A", "zz", "EMACSXYZW"}) bbs.areas.FindArea(n, FileAreas);
            EXPECT_EQ(bbs.areas.AreaAt(count + 1, FileAreas), nullptr);
            break;
        }
    }
    int32_t count = bbs.areas.FileAreaCount;
    Ending end = bbs.End();
    if (c.outcome != Outcome::Reported) {
        EXPECT_TRUE(end.normal);
    }
    if (c.outcome == Outcome::Read) {
        // The index file on disk holds what the run held: the next run, which loads
        // it, sees the same areas.
        DataLayer next;
        for (const char* name : {"FILEDIR.SL2", "FILEDIR.SQX"}) fs::copy(bbs.Data(name), next.Data(name));
        testkit::CopyFileTime(next.Data("FILEDIR.SQX"), next.Data("FILEDIR.SL2"));
        next.Start();
        ASSERT_TRUE(next.areas.LoadAreaList(FileAreas, ""));
        EXPECT_EQ(next.areas.FileAreaCount, count);
        if (c.names) {
            std::vector<std::string> again;
            for (int32_t p = 1; p <= next.areas.FileAreaCount; ++p) {
                const AreaRecord* r = next.areas.AreaAt(p, FileAreas);
                again.push_back(r == nullptr ? "(none)" : r->Name().Str());
            }
            EXPECT_EQ(again, *c.names);
        }
        EXPECT_TRUE(next.End().normal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedAreaList,
    testing::Values(
        DamageCase{"RecordSizeZero", [](DataLayer& b) { WriteFive(b, WithHeader({{}, 0, {}, {}})); }, Outcome::Refused},
        DamageCase{"RecordSizeAboveTheRecord", [](DataLayer& b) { WriteFive(b, WithHeader({{}, 161, {}, {}})); },
                   Outcome::Refused},
        DamageCase{"RecordSizeLargest", [](DataLayer& b) { WriteFive(b, WithHeader({{}, 65535, {}, {}})); },
                   Outcome::Refused},
        DamageCase{"DataStartNegative", [](DataLayer& b) { WriteFive(b, WithHeader({{}, {}, -1000, {}})); },
                   Outcome::Refused},
        DamageCase{"DataStartPastTheEnd", [](DataLayer& b) { WriteFive(b, WithHeader({{}, {}, 1'000'000, {}})); },
                   Outcome::Reported},
        // The records are read 128 bytes early: the links are other bytes.
        DamageCase{"DataStartInsideTheHeader", [](DataLayer& b) { WriteFive(b, WithHeader({{}, {}, 12, {}})); },
                   Outcome::Reported},
        DamageCase{"ShorterThanTheHeader", [](DataLayer& b) { testkit::WriteFileBytes(b.Data("FILEDIR.SL2"), Bytes{10, 0, 160}); },
                   Outcome::Reported},
        DamageCase{"AreaCountCutOff",
                   [](DataLayer& b) {
                       WriteFive(b);
                       testkit::ResizeFile(b.Data("FILEDIR.SL2"), 22);
                   },
                   Outcome::Reported}),
    CaseName);

testkit::AreaListOptions WithCount(int32_t count) {
    testkit::AreaListOptions o;
    o.areaCount = count;
    return o;
}

testkit::AreaListOptions WithStride(uint16_t recordSize) {
    testkit::AreaListOptions o;
    o.recordSize = recordSize;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, DamagedAreaList,
    testing::Values(
        DamageCase{"Cycle",
                   [](DataLayer& b) {
                       testkit::AreaListOptions o;
                       o.shape = testkit::TreeShape::Cycle;
                       WriteFive(b, o);
                   },
                   Outcome::Read, kFive},
        DamageCase{"LeftLinkToItself",
                   [](DataLayer& b) {
                       WriteFive(b);
                       PatchList(b, kRecord3 + 1, I32(3));
                   },
                   Outcome::Read, std::vector<std::string>{"CAD", "DEMOS", "EMACS"}},
        DamageCase{"LinkBackUpTheTree",
                   [](DataLayer& b) {
                       WriteFive(b);
                       PatchList(b, 140 + 3 * 160 + 1, I32(3));  // DEMOS's left leads to the root
                   },
                   Outcome::Read, kFive},
        DamageCase{"CountAboveTheTree", [](DataLayer& b) { WriteFive(b, WithCount(8)); }, Outcome::Read, kFive},
        DamageCase{"CountNegative", [](DataLayer& b) { WriteFive(b, WithCount(-1)); }, Outcome::Read, kFive},
        DamageCase{"CountHighBitsIgnored", [](DataLayer& b) { WriteFive(b, WithCount(0x10003)); }, Outcome::Read,
                   Take(3)},
        DamageCase{"CountZero", [](DataLayer& b) { WriteFive(b, WithCount(0)); }, Outcome::Read,
                   std::vector<std::string>{}},
        DamageCase{"RecordsCutShort", [](DataLayer& b) { WriteFive(b, WithStride(30)); }, Outcome::Read, kFive},
        DamageCase{"RecordsShorterThanTheirLinks", [](DataLayer& b) { WriteFive(b, WithStride(6)); }, Outcome::Read},
        DamageCase{"NameLengthBeyondItsField",
                   [](DataLayer& b) {
                       WriteFive(b);
                       PatchList(b, kRecord3 + 17, {200});
                   },
                   Outcome::Read, std::nullopt, 5}),
    CaseName);

// The index file is current (as new as the list), so it is loaded as it is.
void PatchIndex(DataLayer& bbs, uint64_t offset, const Bytes& bytes) {
    WriteFive(bbs, {}, testkit::IndexKind::Fresh);
    testkit::PatchFileBytes(bbs.Data("FILEDIR.SQX"), offset, bytes);
    testkit::CopyFileTime(bbs.Data("FILEDIR.SL2"), bbs.Data("FILEDIR.SQX"));
}

void ReplaceIndex(DataLayer& bbs, const Bytes& bytes) {
    WriteFive(bbs, {}, testkit::IndexKind::Fresh);
    testkit::WriteFileBytes(bbs.Data("FILEDIR.SQX"), bytes);
    testkit::CopyFileTime(bbs.Data("FILEDIR.SL2"), bbs.Data("FILEDIR.SQX"));
}

Bytes Entry(uint16_t record, const std::string& name) {
    Bytes e(16, 0);
    PutU16(e.data(), record);
    e[2] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), e.begin() + 3);
    return e;
}

Bytes Entries(const std::vector<std::pair<uint16_t, std::string>>& entries) {
    Bytes out;
    for (const auto& [r, n] : entries) {
        Bytes e = Entry(r, n);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

// Indexes that match their list (a whole entry for each area counted, each naming a
// record of the list) are taken as they are, even when their names are junk or out of
// order.
INSTANTIATE_TEST_SUITE_P(
    Indexes, DamagedAreaList,
    testing::Values(
        DamageCase{"NameLengthBeyondItsField", [](DataLayer& b) { PatchIndex(b, 2 * 16 + 2, {255}); }, Outcome::Read,
                   std::nullopt, 5},
        DamageCase{"NotInNameOrder",
                   [](DataLayer& b) {
                       ReplaceIndex(b, Entries({{5, "EMACS"}, {4, "DEMOS"}, {3, "CAD"}, {2, "BASIC"}, {1, "ANIME"}}));
                   },
                   Outcome::Read, std::vector<std::string>{"EMACS", "DEMOS", "CAD", "BASIC", "ANIME"}}),
    CaseName);

// ---------------------------------------------------------------------------------
// An index that does not match its list is rebuilt and written fresh, however new it
// is: every later run would trust it as well.

struct IndexDamage {
    const char* what;
    std::function<void(DataLayer&)> write;  // the five areas, as new as the list
};

void WriteIndexOfKind(DataLayer& bbs, testkit::IndexKind kind) { WriteFive(bbs, {}, kind); }

class MismatchedIndex : public testing::TestWithParam<std::tuple<IndexDamage, int64_t>> {};

TEST_P(MismatchedIndex, IsRebuiltAndWrittenFreshHoweverNewItIs) {
    const auto& [damage, secondsNewer] = GetParam();
    DataLayer bbs;
    damage.write(bbs);
    // The fresh index of these areas, as a rebuild writes it.
    testkit::Bytes fresh = testkit::AreaIndexBytes(DataLayer::Areas(kFive), testkit::TreeLayout(kFive.size()));
    ASSERT_NE(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), fresh);
    testkit::CopyFileTime(bbs.Data("FILEDIR.SL2"), bbs.Data("FILEDIR.SQX"), secondsNewer);
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    bbs.rig.console.FinishMessages();
    EXPECT_EQ(bbs.rig.out.text, "Please wait\n");
    EXPECT_EQ(bbs.areas.FileAreaCount, 5);
    for (int32_t p = 1; p <= 5; ++p)
        EXPECT_EQ(bbs.areas.AreaAt(p, FileAreas)->Name(), kFive[static_cast<std::size_t>(p - 1)]);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")), fresh);
    EXPECT_FALSE(fs::exists(bbs.Data("FILEDIR.SQ$")));
    // The index written is as new as the list and is taken as it is.
    bbs.rig.out.text.clear();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.rig.out.text, "");
    EXPECT_TRUE(bbs.End().normal);
}

INSTANTIATE_TEST_SUITE_P(
    All, MismatchedIndex,
    testing::Combine(
        testing::Values(
            IndexDamage{"FewerEntries", [](DataLayer& b) { WriteIndexOfKind(b, testkit::IndexKind::Stale); }},
            IndexDamage{"MoreEntries", [](DataLayer& b) { WriteIndexOfKind(b, testkit::IndexKind::ExtraEntry); }},
            IndexDamage{"EntryNamingRecord0",
                        [](DataLayer& b) { WriteIndexOfKind(b, testkit::IndexKind::RecordZero); }},
            IndexDamage{"EntryPastTheEnd",
                        [](DataLayer& b) { WriteIndexOfKind(b, testkit::IndexKind::RecordPastTheEnd); }},
            IndexDamage{"EntryFarPastTheEnd", [](DataLayer& b) { PatchIndex(b, 16, {0xFF, 0xFF}); }},
            IndexDamage{"ZeroBytes", [](DataLayer& b) { WriteIndexOfKind(b, testkit::IndexKind::Empty); }},
            IndexDamage{"CutShort", [](DataLayer& b) { WriteIndexOfKind(b, testkit::IndexKind::Truncated); }},
            IndexDamage{"OnlyAPartialEntry", [](DataLayer& b) { ReplaceIndex(b, Bytes(15, 0x41)); }},
            IndexDamage{"EveryByteHigh", [](DataLayer& b) { ReplaceIndex(b, Bytes(16 * 40, 0xFF)); }},
            // 65536 + 5 entries: the low 16 bits of the file's count match the header's.
            IndexDamage{"CountPast16Bits",
                        [](DataLayer& b) {
                            WriteFive(b, {}, testkit::IndexKind::Fresh);
                            Bytes bytes = testkit::ReadFileBytes(b.Data("FILEDIR.SQX"));
                            Bytes more(65536 * 16);
                            for (std::size_t at = 0; at < more.size(); at += 16) PutU16(&more[at], 1);
                            bytes.insert(bytes.end(), more.begin(), more.end());
                            testkit::WriteFileBytes(b.Data("FILEDIR.SQX"), bytes);
                        }}),
        testing::Values(int64_t{0}, int64_t{3600})),
    [](const testing::TestParamInfo<std::tuple<IndexDamage, int64_t>>& i) {
        return std::string(std::get<0>(i.param).what) + (std::get<1>(i.param) == 0 ? "AsNew" : "Newer");
    });

TEST(MismatchedIndex, AnEmptyListTakesAnEmptyIndex) {
    DataLayer bbs;
    bbs.WriteAreas({}, {}, Index(testkit::IndexKind::Fresh));
    ASSERT_EQ(fs::file_size(bbs.Data("FILEDIR.SQX")), 0u);
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.rig.out.text, "");
    EXPECT_EQ(bbs.areas.FileAreaCount, 0);
    EXPECT_TRUE(bbs.End().normal);
}

// ---------------------------------------------------------------------------------
// A tree that links outside its list: the record layer's read report, exit code 2,
// and the index file as it was (or still missing), so the next run rebuilds again.

struct LinkDamage {
    const char* what;
    std::function<void(DataLayer&)> damage;  // over the five areas' list
};

class LinkOutsideTheList : public testing::TestWithParam<std::tuple<LinkDamage, testkit::IndexKind>> {};

TEST_P(LinkOutsideTheList, GivesTheReadReportAndWritesNoIndex) {
    const auto& [link, index] = GetParam();
    DataLayer bbs;
    WriteFive(bbs, {}, index);
    link.damage(bbs);
    // The index as it would be met: older than the list when stale, else as new.
    fs::path sqx = bbs.Data("FILEDIR.SQX");
    bool present = fs::exists(sqx);
    if (present) testkit::CopyFileTime(bbs.Data("FILEDIR.SL2"), sqx, index == testkit::IndexKind::Stale ? -3600 : 0);
    Bytes before = present ? testkit::ReadFileBytes(sqx) : Bytes{};
    uint32_t beforeTime = present ? testkit::FileDosTime(sqx) : 0;
    bbs.Start();
    Ending load = EndingOf([&] { bbs.areas.LoadAreaList(FileAreas, ""); });
    EXPECT_FALSE(load.normal);
    EXPECT_EQ(load.code, 2);
    EXPECT_EQ(load.runtimeError, 0);
    bbs.End();
    std::vector<std::string> lines = bbs.rig.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return EndsWith(l, kListReport); }))
        << bbs.rig.out.text;
    EXPECT_EQ(bbs.records.LastIOError, 100);
    EXPECT_EQ(fs::exists(sqx), present);
    if (present) {
        EXPECT_EQ(testkit::ReadFileBytes(sqx), before);
        EXPECT_EQ(testkit::FileDosTime(sqx), beforeTime);  // not made to look current either
    }
    EXPECT_FALSE(fs::exists(bbs.Data("FILEDIR.SQ$")));
}

INSTANTIATE_TEST_SUITE_P(
    All, LinkOutsideTheList,
    testing::Combine(
        testing::Values(LinkDamage{"RootPastTheEnd", [](DataLayer& b) { PatchList(b, 12, I32(6)); }},
                        LinkDamage{"RootNegative", [](DataLayer& b) { PatchList(b, 12, I32(-3)); }},
                        LinkDamage{"RightLinkPastTheEnd",
                                   [](DataLayer& b) { PatchList(b, kRecord3 + 5, I32(testkit::FarPastEnd)); }},
                        LinkDamage{"RightLinkLargest",
                                   [](DataLayer& b) { PatchList(b, kRecord3 + 5, I32(INT32_MAX)); }},
                        LinkDamage{"LeftLinkNegative", [](DataLayer& b) { PatchList(b, kRecord3 + 1, I32(-2)); }},
                        LinkDamage{"LeftLinkSmallest",
                                   [](DataLayer& b) { PatchList(b, kRecord3 + 1, I32(INT32_MIN)); }},
                        // EMACS, the root's right child, is cut: DEMOS below it is never reached.
                        LinkDamage{"LastRecordCutShort",
                                   [](DataLayer& b) {
                                       testkit::ResizeFile(b.Data("FILEDIR.SL2"), 140 + 5 * 160 - 1);
                                   }}),
        testing::Values(testkit::IndexKind::Missing, testkit::IndexKind::Stale, testkit::IndexKind::RecordZero)),
    [](const testing::TestParamInfo<std::tuple<LinkDamage, testkit::IndexKind>>& i) {
        testkit::IndexKind k = std::get<1>(i.param);
        const char* index = k == testkit::IndexKind::Missing ? "NoIndex"
                            : k == testkit::IndexKind::Stale ? "StaleIndex"
                                                             : "DamagedIndex";
        return std::string(std::get<0>(i.param).what) + index;
    });

// Another node appends an area while the tree is walked: the link to it, past the
// records counted when the walk began, is read like any other.
TEST(LinkOutsideTheList, ARecordAppendedDuringTheWalkIsRead) {
    DataLayer bbs;
    std::vector<std::string> six = kFive;
    six.push_back("FORTH");
    testkit::AreaListOptions list;
    list.areaCount = 6;
    WriteFive(bbs, list);
    PatchList(bbs, 140 + 4 * 160 + 5, I32(6));  // EMACS's right link leads to the record to come
    Bytes forth = testkit::AreaRecordBytes(DataLayer::Area("FORTH"), {});
    bbs.Start();
    int listReads = 0;
    bbs.rig.sys.Fail(Sys::Pread, EIO, 1, 1, [&](int fd, const char*) {
        // The list's header, its root and count, then the root record: the walk is on.
        if (fd >= 0 && fd == PosixFileSystem::Descriptor(bbs.areas.List(FileAreas).List.File.Handle) && ++listReads == 4)
            testkit::AppendFileBytes(bbs.Data("FILEDIR.SL2"), forth);
        return false;
    });
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_GE(listReads, 4);
    EXPECT_EQ(bbs.areas.FileAreaCount, 6);
    std::vector<std::string> names;
    for (int32_t p = 1; p <= 6; ++p) names.push_back(bbs.areas.AreaAt(p, FileAreas)->Name().Str());
    EXPECT_EQ(names, (std::vector<std::string>{"ANIME", "BASIC", "CAD", "DEMOS", "EMACS", "FORTH"}));
    EXPECT_EQ(IndexNames(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"))), names);
    EXPECT_TRUE(bbs.End().normal);
}

// The block of a new index may take the space an old one had (in TEMPF.$$$, whose
// pages are kept): a tree that holds fewer areas than its header counts must not
// leave the old entries showing.
TEST(DamagedAreaList, AreasTakenOutOfTheTreeDoNotComeBackFromAnEarlierIndex) {
    DataLayer bbs("0");
    WriteFive(bbs, {}, testkit::IndexKind::Fresh);
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    ASSERT_EQ(bbs.areas.FileAreaCount, 5);
    // DEMOS and EMACS are unlinked from the tree; the count still says five.
    PatchList(bbs, kRecord3 + 5, I32(0));
    testkit::ShiftFileTime(bbs.Data("FILEDIR.SQX"), -3600);
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.areas.FileAreaCount, 3);
    EXPECT_EQ(bbs.areas.Count(FileAreas), 3);
    EXPECT_EQ(bbs.areas.AreaAt(4, FileAreas), nullptr);
    EXPECT_EQ(bbs.areas.FindArea("EMACS", FileAreas), nullptr);
    EXPECT_EQ(IndexNames(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX"))), Take(3));
    EXPECT_TRUE(bbs.End().normal);
}

// A list of 70000 areas in one left chain: walked without a deep stack, and the
// header's count (its low 16 bits: 4464) keeps the first areas of the walk.
TEST(DamagedAreaList, ALongLeftChainIsWalkedAndTheCountCutsIt) {
    DataLayer bbs;
    std::vector<testkit::AreaSpec> areas;
    char name[16];
    for (int i = 0; i < 70000; ++i) {
        std::snprintf(name, sizeof name, "A%06d", i);
        areas.push_back(DataLayer::Area(name));
    }
    testkit::AreaListOptions o;
    o.shape = testkit::TreeShape::LeftChain;
    bbs.WriteAreas(areas, o, Index(testkit::IndexKind::Missing));
    bbs.Start();
    ASSERT_TRUE(bbs.areas.LoadAreaList(FileAreas, ""));
    EXPECT_EQ(bbs.areas.FileAreaCount, 70000 - 65536);
    EXPECT_EQ(bbs.areas.AreaAt(1, FileAreas)->Name(), "A000000");
    EXPECT_EQ(bbs.areas.AreaAt(4464, FileAreas)->Name(), "A004463");
    EXPECT_EQ(bbs.areas.FindArea("a004000", FileAreas)->Name(), "A004000");
    EXPECT_EQ(bbs.areas.FindArea("A069999", FileAreas), nullptr);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.Data("FILEDIR.SQX")).size(), 4464u * 16);
    EXPECT_TRUE(bbs.End().normal);
}

}  // namespace
}  // namespace qbx::test
