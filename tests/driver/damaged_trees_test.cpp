// The two walks of a tree, over the same damaged trees: the index rebuild of the area
// list (FILEDIR.SL2 into FILEDIR.SQX) and the extraction's walk of a file list
// (GAMES.SL2 into its FILES.BBS). Each runs in a whole program (/D, in-process) and
// both must end alike: the same records in the same order, or the read report of
// their list and exit code 2.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/program.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime/little_endian.h"
#include "support/descriptor_path.h"
#include "support/program_on_bbs.h"
#include "support/rig.h"
#include "testkit/testkit.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::TreeShape;

// A link of one record, by record number: offset 1 is its left link, 5 its right.
struct Link {
    int32_t record;
    int offset;
    int32_t to;
};
constexpr int kLeft = 1, kRight = 5;

struct TreeDamage {
    explicit TreeDamage(const char* name) : what(name) {}
    TreeDamage& Shaped(TreeShape s, std::size_t records = 5) {
        shape = s;
        count = records;
        return *this;
    }
    TreeDamage& Linked(int32_t record, int offset, int32_t to) {
        links.push_back({record, offset, to});
        return *this;
    }
    TreeDamage& Rooted(int32_t record) {
        root = record;
        return *this;
    }
    TreeDamage& LastRecordCutShort() {
        cutShort = true;
        return *this;
    }
    TreeDamage& AppendedDuringTheWalk() {
        appended = true;
        return *this;
    }
    // The entries walked, in order: from `first` to before `end` by their index.
    TreeDamage& Walks(std::size_t first, std::size_t end) {
        walked.emplace();
        for (std::size_t i = first; i < end; ++i) walked->push_back(i);
        return *this;
    }

    const char* what;
    std::size_t count = 5;  // the tree's records, record r holding entry r - 1 unless shaped otherwise
    TreeShape shape = TreeShape::Balanced;
    std::vector<Link> links;
    std::optional<int32_t> root;  // written instead of the tree's root
    bool cutShort = false;        // the last record one byte short
    // Another node appends the record after the last once the walk has read the root.
    bool appended = false;
    // The entries walked by their index; nullopt: the read report.
    std::optional<std::vector<std::size_t>> walked;
};

void PrintTo(const TreeDamage& d, std::ostream* os) { *os << d.what; }

std::string NameOf(std::size_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%04zu", i);
    return name;
}

Bytes I32(int32_t v) {
    Bytes b(4);
    PutI32(b.data(), v);
    return b;
}

// How a walk ended: the program's exit code, whether its list got the read report, and
// the names it walked.
struct Walked {
    int exitCode = -1;
    bool readReport = false;
    std::vector<std::string> names;
    bool operator==(const Walked&) const = default;
};

void PrintTo(const Walked& w, std::ostream* os) {
    *os << "exit " << w.exitCode << (w.readReport ? ", read report" : "") << ", " << w.names.size() << " walked";
    for (std::size_t i = 0; i < w.names.size() && i < 8; ++i) *os << (i == 0 ? ": " : " ") << w.names[i];
}

Walked Expected(const TreeDamage& d) {
    if (!d.walked) return {2, true, {}};
    Walked w;
    w.exitCode = 0;
    for (std::size_t i : *d.walked) w.names.push_back(NameOf(i));
    return w;
}

testkit::DemoBbsSpec OneArea() {
    testkit::DemoBbsSpec plan;
    testkit::DemoArea games;
    games.name = "GAMES";
    plan.areas = {games};
    plan.writeCommandFile = true;
    return plan;
}

// A BBS with the program beside it, run in-process with /D on the real file calls
// behind a fault injector.
class TreeRun : public ProgramOnBbs {
public:
    TreeRun() : ProgramOnBbs(OneArea()) {}

    // Lays the damaged tree into `list` (records of `size` bytes from `dataStart`) and
    // runs the program; `appended` gives the bytes of the record another node appends.
    int Run(const fs::path& list, int64_t dataStart, int64_t size, const TreeDamage& d,
            const std::function<Bytes(std::size_t)>& appended) {
        auto at = [&](int32_t record) { return static_cast<uint64_t>(dataStart + (record - 1) * size); };
        for (const Link& l : d.links) testkit::PatchFileBytes(list, at(l.record) + static_cast<uint64_t>(l.offset), I32(l.to));
        if (d.root) testkit::PatchFileBytes(list, 12, I32(*d.root));
        if (d.cutShort) testkit::ResizeFile(list, at(static_cast<int32_t>(d.count)) + static_cast<uint64_t>(size) - 1);
        if (d.appended) {
            // The list's header, its application header (or the area count) and its
            // root, then the root record: the walk has counted the records by then.
            sys.Fail(Sys::Pread, EIO, 1, 1, [this, list, bytes = appended(d.count)](int fd, const char*) {
                if (DescriptorOn(fd, list.filename().c_str()) && ++reads == 4) testkit::AppendFileBytes(list, bytes);
                return false;
            });
        }
        int code = ProgramOnBbs::Run("/D");
        if (d.appended) {
            EXPECT_GE(reads, 4) << "nothing was appended";
        }
        return code;
    }
    bool ReadReport(const std::string& dosList) const {
        return err.text.find("READ Error 100 on file " + dosList + "\n") != std::string::npos;
    }

    int reads = 0;  // of the list, while a record is to be appended
};

testkit::AreaSpec AreaAt(std::size_t i) {
    testkit::AreaSpec a;
    a.name = NameOf(i);
    a.dataPath = testkit::DemoDirsPath;
    a.filesPath = testkit::DemoBbs::FilesPath(a.name);
    return a;
}

testkit::FileSpec FileAt(std::size_t i) {
    testkit::FileSpec f;
    f.name = NameOf(i) + ".ZIP";
    f.description = "entry";
    return f;
}

// The area tree as the area list, walked by the index rebuild at the start of /D (the
// command file names no area).
Walked ThroughTheIndexRebuild(const TreeDamage& d) {
    TreeRun run;
    const fs::path list = run.bbs.dataDir / "FILEDIR.SL2";
    std::vector<testkit::AreaSpec> areas;
    for (std::size_t i = 0; i < d.count; ++i) areas.push_back(AreaAt(i));
    testkit::AreaListOptions options;
    options.shape = d.shape;
    // The header counts the area to come.
    if (d.appended) options.areaCount = static_cast<int32_t>(d.count + 1);
    testkit::WriteAreaList(list, areas, options);
    fs::remove(run.bbs.dataDir / "FILEDIR.SQX");
    testkit::WriteFileBytes(run.bbs.home / "QBX.CF", Bytes{});
    Walked w;
    w.exitCode = run.Run(list, 140, 160, d, [](std::size_t i) { return testkit::AreaRecordBytes(AreaAt(i), {}); });
    w.readReport = run.ReadReport("C:\\BBS\\DATA\\FILEDIR.SL2");
    if (w.exitCode == 0) {
        Bytes index = testkit::ReadFileBytes(run.bbs.dataDir / "FILEDIR.SQX");
        for (std::size_t at = 0; at + 16 <= index.size(); at += 16)
            w.names.push_back(CountedString::FromField(&index[at + 2], 8).Str());
    }
    return w;
}

// The same tree as the file list of GAMES, walked into its FILES.BBS.
Walked ThroughTheExtraction(const TreeDamage& d) {
    TreeRun run;
    const fs::path list = run.bbs.dirsDir / "GAMES.SL2";
    testkit::FileListOptions options;
    options.shape = d.shape;
    testkit::WriteFileList(list, d.count, FileAt, options);
    Walked w;
    w.exitCode = run.Run(list, testkit::FileListDataStart, 256, d,
                         [](std::size_t i) { return testkit::FileEntryBytes(FileAt(i), {}, 0); });
    w.readReport = run.ReadReport("C:\\BBS\\DIRS\\GAMES.SL2");
    if (w.exitCode == 0) {
        Bytes b = testkit::ReadFileBytes(run.bbs.FilesDir("GAMES") / "FILES.BBS");
        std::vector<std::string> lines = SplitLines(std::string(b.begin(), b.end()));
        // The header's two lines, then an entry a line, then the trailer.
        for (std::size_t i = 2; i + 1 < lines.size(); ++i) w.names.push_back(lines[i].substr(0, lines[i].find('.')));
    }
    return w;
}

class DamagedTree : public testing::TestWithParam<TreeDamage> {};

TEST_P(DamagedTree, BothWalksEndAlike) {
    const TreeDamage& d = GetParam();
    Walked areas = ThroughTheIndexRebuild(d);
    Walked files = ThroughTheExtraction(d);
    EXPECT_EQ(areas, Expected(d));
    EXPECT_EQ(files, Expected(d));
    EXPECT_EQ(areas, files);
}

// In the balanced tree of five, record 3 is the root with record 2 (and record 1 to
// its left) on its left and record 5 (and record 4 to its left) on its right.
INSTANTIATE_TEST_SUITE_P(
    All, DamagedTree,
    testing::Values(TreeDamage("Cycle").Shaped(TreeShape::Cycle).Walks(0, 5),
                    TreeDamage("LeftLinkToItself").Linked(3, kLeft, 3).Walks(2, 5),
                    TreeDamage("LinkBackUpTheTree").Linked(4, kLeft, 3).Walks(0, 5),
                    TreeDamage("RightLinkFarPastTheEnd").Linked(3, kRight, testkit::FarPastEnd),
                    TreeDamage("LinkToTheRecordAfterTheLast").Linked(5, kRight, 6),
                    TreeDamage("RightLinkLargest").Linked(3, kRight, INT32_MAX),
                    TreeDamage("LeftLinkNegative").Linked(3, kLeft, -2),
                    TreeDamage("RootNegative").Rooted(-3),
                    TreeDamage("LastRecordCutShort").LastRecordCutShort(),
                    // Deeper than the extraction keeps records of its path: read again, in blocks.
                    TreeDamage("DegenerateLeftChain").Shaped(TreeShape::LeftChain, 3000).Walks(0, 3000),
                    TreeDamage("RecordAppendedDuringTheWalk").Linked(5, kRight, 6).AppendedDuringTheWalk().Walks(0, 6)),
    [](const testing::TestParamInfo<TreeDamage>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace qbx::test
