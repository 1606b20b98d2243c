// No BBS file is damaged: every file under the BBS home is the same after a run, but
// for the changes the program is allowed to make, each in its allowed form.
#include <map>

#include "bbsconfig/string_helpers.h"
#include "e2e/bbs_fixture.h"
#include "platform/runtime/little_endian.h"

namespace qbx {
namespace {

using testkit::Bytes;
using testkit::DemoFile;

class IntegrityTest : public test::BbsTest {
protected:
    using Snapshot = std::map<std::string, Bytes>;

    // The demo BBS, with a node table too short for its two nodes, an index older than
    // its list, one area without its NAME.EDF and one whose directory header carries
    // other attributes than its area record.
    void MakeBbs() {
        testkit::DemoBbsSpec plan;
        plan.config.nodeCount = 2;
        plan.nodesSize = 128;
        plan.index = testkit::IndexKind::Stale;
        for (const char* name : {"DOCS", "GAMES", "UTILS"}) {
            testkit::DemoArea a;
            a.name = name;
            a.title = std::string("Title of ") + name;
            a.attribute = 3;
            a.files = {{"ONE.ZIP", "one", "", "", {"Extended", "text"}, true, 11, {2000, 1, 2, 3, 4, 6}},
                       {"TWO.ZIP", "two", "line", "", {}, true, 22, {2000, 1, 2, 3, 4, 6}}};
            plan.areas.push_back(a);
        }
        Make(plan);
        std::filesystem::remove(bbs.dirsDir / "GAMES.EDF");
        testkit::PatchFileBytes(bbs.dirsDir / "UTILS.SL2", 12 + 12, {9});       // header attribute
        testkit::PatchFileBytes(bbs.dirsDir / "UTILS.SL2", 12 + 13, {1, 2, 3, 4});  // header flags
    }
    Snapshot Take() const {
        Snapshot s;
        for (auto& e : std::filesystem::recursive_directory_iterator(bbs.home)) {
            if (!e.is_regular_file() || e.path().filename() == "QBX.CF") continue;
            s[std::filesystem::relative(e.path(), bbs.home).string()] = testkit::ReadFileBytes(e.path());
        }
        return s;
    }
    // The index must name every area once, in CompareText order, each entry pointing
    // at its own record, with the attributes of its directory header where the
    // directory was opened and of its area record otherwise.
    void ExpectGoodIndex(const Bytes& sqx, bool directoriesOpened) {
        Bytes list = testkit::ReadFileBytes(bbs.dataDir / "FILEDIR.SL2");
        uint16_t recordSize = GetU16(&list[2]);
        int32_t dataStart = GetI32(&list[4]);
        ASSERT_EQ(sqx.size(), 3u * 16);
        CountedString previous;
        for (std::size_t p = 0; p < 3; ++p) {
            const uint8_t* e = &sqx[p * 16];
            CountedString name = CountedString::FromField(e + 2, 8);
            if (p > 0) {
                EXPECT_EQ(CompareText(previous, name), SortsBefore);
            }
            previous = name;
            const uint8_t* rec = &list[static_cast<std::size_t>(dataStart + (GetU16(e) - 1) * recordSize)];
            EXPECT_EQ(CountedString::FromField(rec + 17, 8), name);
            bool utils = name == "UTILS";
            uint8_t attribute = directoriesOpened && utils ? 9 : rec[108];
            uint32_t flags = directoriesOpened && utils ? 0x04030201 : GetU32(rec + 110);
            EXPECT_EQ(e[11], attribute) << name.Str();
            EXPECT_EQ(GetU32(e + 12), flags) << name.Str();
        }
    }
    // Compares after with before: the allowed changes in their allowed form, nothing else.
    void ExpectOnlyAllowedChanges(const Snapshot& before, const Snapshot& after, bool directoriesOpened) {
        for (auto& [name, bytes] : after) {
            auto old = before.find(name);
            if (name == "DATA/NODES.SL2") {
                ASSERT_EQ(bytes.size(), 3u * 128);  // records 0 to NodeCount
                EXPECT_TRUE(std::equal(old->second.begin(), old->second.end(), bytes.begin()));
                EXPECT_TRUE(std::all_of(bytes.begin() + 128, bytes.end(), [](uint8_t b) { return b == 0; }));
            } else if (name == "DATA/FILEDIR.SQX") {
                ExpectGoodIndex(bytes, directoriesOpened);
            } else if (old == before.end()) {
                ASSERT_EQ(name, "DIRS/GAMES.EDF") << "a file the run may not create";
                Bytes expect(140, 0);
                PutU16(&expect[0], 10);
                PutU16(&expect[2], 256);
                PutI32(&expect[4], 140);
                EXPECT_EQ(bytes, expect);
            } else {
                EXPECT_EQ(bytes, old->second) << name << " changed";
            }
        }
        for (auto& [name, bytes] : before) EXPECT_TRUE(after.count(name)) << name << " is gone";
    }
};

TEST_F(IntegrityTest, EachModeChangesOnlyWhatItMay) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        bool directoriesOpened;
    } cases[] = {
        {{"/CA"}, "", false},
        {{"/A"}, "", true},
        {{"/D"}, "", true},
        // Manual mode without a terminal: pick DOCS, keep the name; the walk's key checks
        // (two for each of its two entries) take a key each; then quit at the pick.
        {{}, "\r\rxxxx\x1b", false},
    };
    for (const Case& c : cases) {
        MakeBbs();
        if (c.args == std::vector<std::string>{"/D"}) testkit::WriteCommandFile(bbs.home / "QBX.CF", bbs.commandEntries);
        Snapshot before = Take();
        auto r = Run(c.args, {}, c.input);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        ExpectOnlyAllowedChanges(before, Take(), c.directoriesOpened);
        if (c.args.empty()) {
            EXPECT_NE(FilesBbs("DOCS").find("2 files processed."), std::string::npos);
        }
        std::filesystem::remove_all(bbs.root);
    }
}

// A tree that links past the end of FILEDIR.SL2 ends every mode with the read report
// and exit code 2, before any list is written, and leaves every BBS file as it was: no
// shortened index takes the stale one's place.
TEST_F(IntegrityTest, ATreeLinkingPastTheListEndsWithTheReadReportAndChangesNothing) {
    for (const char* mode : {"/CA", "/A"}) {
        SCOPED_TRACE(mode);
        MakeBbs();
        testkit::Bytes list = testkit::ReadFileBytes(bbs.dataDir / "FILEDIR.SL2");
        int32_t root = GetI32(&list[12]);
        uint16_t recordSize = GetU16(&list[2]);
        int32_t dataStart = GetI32(&list[4]);
        testkit::Bytes far(4);
        PutI32(far.data(), 1'000'000);
        // The root's right link.
        testkit::PatchFileBytes(bbs.dataDir / "FILEDIR.SL2",
                                static_cast<uint64_t>(dataStart + (root - 1) * recordSize + 5), far);
        Snapshot before = Take();
        auto r = Run({mode});
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("READ Error 100 on file C:\\BBS\\DATA\\FILEDIR.SL2"), std::string::npos)
            << r.out << r.err;
        // The start-up, before the list is read, may complete the short node table.
        Snapshot after = Take();
        before.erase("DATA/NODES.SL2");
        after.erase("DATA/NODES.SL2");
        EXPECT_EQ(after, before);
        EXPECT_FALSE(std::filesystem::exists(bbs.dataDir / "FILEDIR.SQ$"));
        EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("DOCS") / "FILES.BBS"));
        std::filesystem::remove_all(bbs.root);
    }
}

}  // namespace
}  // namespace qbx
