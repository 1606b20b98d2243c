// Damaged area lists and indexes, as other programs may leave them: whatever their
// bytes, a load either reads what can be read, refuses the list (the open fails), or
// ends with the read report; nothing reads outside a buffer and nothing hangs.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bbsdata/data_layer.h"
#include "platform/little_endian.h"

namespace qbx::test {
namespace {

using testkit::Bytes;

const std::vector<std::string> kFive = {"ANIME", "BASIC", "CAD", "DEMOS", "EMACS"};
// In a balanced list of the five, record r holds kFive[r - 1] and CAD (record 3) is
// the root, with BASIC and DEMOS below it.
constexpr std::size_t kRecord3 = 140 + 2 * 160;

enum class Outcome { Read, Refused, Reported };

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
            EXPECT_EQ(lines.back().rfind("READ Error ", 0), 0u) << lines.back();
            EXPECT_NE(lines.back().find("FILEDIR.SL2"), std::string::npos) << lines.back();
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
                   Outcome::Read, std::vector<std::string>{}},
        DamageCase{"DataStartInsideTheHeader", [](DataLayer& b) { WriteFive(b, WithHeader({{}, {}, 12, {}})); },
                   Outcome::Read},
        DamageCase{"ShorterThanTheHeader", [](DataLayer& b) { testkit::WriteFileBytes(b.Data("FILEDIR.SL2"), Bytes{10, 0, 160}); },
                   Outcome::Reported},
        DamageCase{"AreaCountCutOff",
                   [](DataLayer& b) {
                       WriteFive(b);
                       testkit::ResizeFile(b.Data("FILEDIR.SL2"), 22);
                   },
                   Outcome::Reported}),
    CaseName);

testkit::AreaListOptions WithRoot(int32_t root) {
    testkit::AreaListOptions o;
    o.root = root;
    return o;
}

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
        DamageCase{"RootPastTheEnd", [](DataLayer& b) { WriteFive(b, WithRoot(6)); }, Outcome::Read,
                   std::vector<std::string>{}},
        DamageCase{"RootNegative", [](DataLayer& b) { WriteFive(b, WithRoot(-3)); }, Outcome::Read,
                   std::vector<std::string>{}},
        DamageCase{"RightLinkPastTheEnd",
                   [](DataLayer& b) {
                       WriteFive(b);
                       PatchList(b, kRecord3 + 5, I32(testkit::FarPastEnd));
                   },
                   Outcome::Read, Take(3)},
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
        DamageCase{"NegativeLink",
                   [](DataLayer& b) {
                       WriteFive(b);
                       PatchList(b, kRecord3 + 1, I32(-2));
                   },
                   Outcome::Read, std::vector<std::string>{"CAD", "DEMOS", "EMACS"}},
        DamageCase{"LastRecordCutShort",
                   [](DataLayer& b) {
                       WriteFive(b);
                       testkit::ResizeFile(b.Data("FILEDIR.SL2"), 140 + 5 * 160 - 1);
                   },
                   Outcome::Read, Take(3)},  // EMACS holds DEMOS below it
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

INSTANTIATE_TEST_SUITE_P(
    Indexes, DamagedAreaList,
    testing::Values(
        DamageCase{"RecordNumberPastTheEnd", [](DataLayer& b) { PatchIndex(b, 16, {0xE7, 0x03}); }, Outcome::Read,
                   std::vector<std::string>{"ANIME", "(none)", "CAD", "DEMOS", "EMACS"}},
        DamageCase{"EntryTakenOut", [](DataLayer& b) { PatchIndex(b, 0, {0, 0}); }, Outcome::Read,
                   std::vector<std::string>{"(none)", "BASIC", "CAD", "DEMOS", "EMACS"}},
        DamageCase{"NameLengthBeyondItsField", [](DataLayer& b) { PatchIndex(b, 2 * 16 + 2, {255}); }, Outcome::Read,
                   std::nullopt, 5},
        DamageCase{"OnlyAPartialEntry", [](DataLayer& b) { ReplaceIndex(b, Bytes(15, 0x41)); }, Outcome::Read,
                   std::vector<std::string>{}},
        DamageCase{"Empty", [](DataLayer& b) { ReplaceIndex(b, {}); }, Outcome::Read, std::vector<std::string>{}},
        DamageCase{"NotInNameOrder",
                   [](DataLayer& b) {
                       ReplaceIndex(b, Entries({{5, "EMACS"}, {4, "DEMOS"}, {3, "CAD"}, {2, "BASIC"}, {1, "ANIME"}}));
                   },
                   Outcome::Read, std::vector<std::string>{"EMACS", "DEMOS", "CAD", "BASIC", "ANIME"}},
        DamageCase{"MoreEntriesThanRecords",
                   [](DataLayer& b) {
                       ReplaceIndex(b, Entries({{1, "ANIME"}, {2, "BASIC"}, {3, "CAD"}, {4, "DEMOS"}, {5, "EMACS"},
                                                {6, "FORTH"}, {60000, "GO"}}));
                   },
                   Outcome::Read,
                   std::vector<std::string>{"ANIME", "BASIC", "CAD", "DEMOS", "EMACS", "(none)", "(none)"}},
        DamageCase{"EveryByteHigh", [](DataLayer& b) { ReplaceIndex(b, Bytes(16 * 40, 0xFF)); }, Outcome::Read,
                   std::vector<std::string>(40, "(none)")}),
    CaseName);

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
