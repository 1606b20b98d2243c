// A large generated area written by /D gives the same FILES.BBS, byte for byte, as the
// program wrote before its walk, lookups and output were made fast: the checksums
// below were recorded by that build. The tree's shape, the block store's medium and
// the case of the names on disk change how the list is produced, never what it says.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "support/run_program.h"
#include "testkit/temp_dir.h"
#include "testkit/workload.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

struct LargeCase {
    const char* name;
    testkit::TreeShape shape;
    const char* emsPages;     // QUILLBOX_EMS_PAGES, or nullptr for the default
    bool lowerCaseOnDisk;     // the files on disk renamed to lower case
    bool lowerCaseOldList;    // a files.bbs of another case is there before the run
    uint64_t checksum;
};

constexpr std::size_t kEntries = 20'000;
// The FNV-1a checksum of the list; the in-order sequence is the same for both shapes.
constexpr uint64_t kRecorded = 0xC50B938EDBF02B40ull;

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class LargeListTest : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeListTest, WritesTheListTheUnoptimisedBuildWrote) {
    const LargeCase& c = GetParam();
    testkit::TempDir dir;
    testkit::WorkloadSpec plan;
    plan.entries = kEntries;
    plan.shape = c.shape;
    testkit::DemoBbs bbs = testkit::WriteWorkload(dir / "c", plan);
    const std::string area = bbs.commandEntries.front().areaName;
    const fs::path files = bbs.FilesDir(area);
    if (c.lowerCaseOnDisk) {
        for (const auto& e : fs::directory_iterator(files)) {
            std::string lower = e.path().filename().string();
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            fs::rename(e.path(), files / lower);
        }
    }
    if (c.lowerCaseOldList) testkit::WriteFileBytes(files / "files.bbs", std::string_view("an old list\r\n"));

    std::string program = test::InstallProgram(dir.Mkdir("bin"));
    std::map<std::string, std::string> env = {{bbs.driveVariable, bbs.root.string()}};
    if (c.emsPages != nullptr) env["QUILLBOX_EMS_PAGES"] = c.emsPages;
    if (const char* tz = std::getenv("TZ")) env["TZ"] = tz;
    test::RunResult r = test::RunProgram(program, {"/D"}, bbs.home.string(), env);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const fs::path list = files / (c.lowerCaseOldList ? "files.bbs" : "FILES.BBS");
    ASSERT_TRUE(fs::exists(list));
    EXPECT_FALSE(c.lowerCaseOldList && fs::exists(files / "FILES.BBS")) << "the list of another case is reused";
    EXPECT_FALSE(fs::exists(bbs.home / "TEMPF.$$$"));
    EXPECT_EQ(testkit::FileChecksum(list), c.checksum) << std::hex << testkit::FileChecksum(list);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeListTest,
    ::testing::Values(
        LargeCase{"Balanced", testkit::TreeShape::Balanced, nullptr, false, false, kRecorded},
        LargeCase{"LeftChain", testkit::TreeShape::LeftChain, nullptr, false, false, kRecorded},
        LargeCase{"TempFileBlockStore", testkit::TreeShape::Balanced, "0", false, false, kRecorded},
        LargeCase{"LowerCaseNamesOnDisk", testkit::TreeShape::Balanced, nullptr, true, false, kRecorded},
        LargeCase{"ListOfAnotherCaseReused", testkit::TreeShape::LeftChain, "0", false, true, kRecorded}),
    [](const ::testing::TestParamInfo<LargeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qbx
