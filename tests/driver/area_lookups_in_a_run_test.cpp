// How a run finds the areas QBX.CF names: by their names in an index of any order (the
// sample BBS's tree is not in name order, so an index rebuilt from it is not either),
// and in the area list as it is when the entry comes, which is read again only when
// FILEDIR.SL2 has changed — once per run while the BBS leaves it alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    testkit::Bytes b = testkit::ReadFileBytes(p);
    return std::string(b.begin(), b.end());
}

TEST(AreaLookupsInARun, EveryAreaOfAnIndexRebuiltInTreeOrderIsFound) {
    ProgramOnBbs clean(testkit::SampleBbs());
    ASSERT_EQ(clean.Run("/D"), 0) << clean.err.text;
    ProgramOnBbs run(testkit::SampleBbs());
    fs::remove(run.bbs.dataDir / "FILEDIR.SQX");
    EXPECT_EQ(run.Run("/D"), 0) << run.err.text;
    EXPECT_EQ(run.err.text, "");
    for (const char* area : {"GAMES", "UTILS", "UPLOADS"}) {
        SCOPED_TRACE(area);
        ASSERT_TRUE(fs::exists(run.bbs.FilesDir(area) / "FILES.BBS"));
        EXPECT_EQ(Read(run.bbs.FilesDir(area) / "FILES.BBS"), Read(clean.bbs.FilesDir(area) / "FILES.BBS"));
    }
    // The index written is the tree's order, UPLOADS after UTILS.
    testkit::Bytes index = testkit::ReadFileBytes(run.bbs.dataDir / "FILEDIR.SQX");
    ASSERT_EQ(index.size(), 3u * 16);
    EXPECT_EQ(CountedString::FromField(&index[1 * 16 + 2], 8), "UTILS");
    EXPECT_EQ(CountedString::FromField(&index[2 * 16 + 2], 8), "UPLOADS");
}

TEST(AreaLookupsInARun, TheAreaListIsReadOnceWhileItStaysAsItWas) {
    ProgramOnBbs run(testkit::SampleBbs());
    int opens = 0;
    run.sys.Fail(Sys::Open, EIO, 1, 1, [&](int, const char* path) {
        if (std::string(path).find("FILEDIR.S") != std::string::npos) ++opens;
        return false;
    });
    ASSERT_EQ(run.Run("/D"), 0) << run.err.text;
    // The start-up's load (FILEDIR.SL2 and its index) and the run's: three entries, no
    // more loads.
    EXPECT_LE(opens, 4);
}

TEST(AreaLookupsInARun, AnAreaAddedDuringTheRunIsFoundByTheEntryAfter) {
    // The BBS as a node leaves it meanwhile: one area more.
    testkit::DemoBbsSpec later = testkit::SampleBbs();
    testkit::DemoArea late;
    late.name = "LATE";
    late.title = "Added during the run";
    late.files = {{"NEWS.TXT", "Added late", "", "", {}, true, 42, {2024, 5, 1, 10, 0, 0}}};
    later.areas.push_back(late);
    testkit::TempDir other;
    const testkit::DemoBbs grown = testkit::WriteDemoBbs(other.Path(), later);

    ProgramOnBbs run(testkit::SampleBbs());
    // LATE's own files are there already; only FILEDIR.SL2 does not name it yet.
    for (const char* ext : {".SL2", ".EDF"})
        fs::copy_file(grown.dirsDir / (std::string("LATE") + ext), run.bbs.dirsDir / (std::string("LATE") + ext));
    fs::create_directories(run.bbs.FilesDir("LATE"));
    fs::copy_file(grown.FilesDir("LATE") / "NEWS.TXT", run.bbs.FilesDir("LATE") / "NEWS.TXT");
    testkit::WriteCommandFile(run.bbs.home / "QBX.CF",
                              {grown.commandEntries[0], grown.commandEntries[1], grown.commandEntries[3]});
    bool grew = false;
    // While UTILS, the second entry, is written, the node adds the area.
    run.sys.Fail(Sys::Open, EIO, 1, 1, [&](int, const char* path) {
        if (!grew && std::string(path).find("UTILS.SL2") != std::string::npos) {
            grew = true;
            for (const char* name : {"FILEDIR.SL2", "FILEDIR.SQX"})
                fs::copy_file(grown.dataDir / name, run.bbs.dataDir / name, fs::copy_options::overwrite_existing);
        }
        return false;
    });
    EXPECT_EQ(run.Run("/D"), 0) << run.err.text;
    ASSERT_TRUE(grew);
    ASSERT_TRUE(fs::exists(run.bbs.FilesDir("LATE") / "FILES.BBS")) << run.err.text;
    EXPECT_NE(Read(run.bbs.FilesDir("LATE") / "FILES.BBS").find("NEWS.TXT"), std::string::npos);
}

}  // namespace
}  // namespace qbx::test
