// kill -9 at random moments of /A: every BBS file stays whole and readable, and the
// next run writes the same lists as a run that was never disturbed.
#include <random>

#include "e2e/bbs_fixture.h"
#include "support/background_program.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::DemoFile;

class KillTest : public test::BbsTest {
protected:
    static DemoFile Numbered(std::size_t i) {
        char name[16];
        std::snprintf(name, sizeof name, "K%07zu.ZIP", i);
        DemoFile f{name, "entry " + std::to_string(i), "", "", {}, i % 3 == 0, i % 1000, {1995, 5, 5, 5, 5, 6}};
        if (i % 4 == 0) f.extended = {"Extended text of entry " + std::to_string(i), "on two lines"};
        return f;
    }
    // Every kind of write the program makes to a BBS: a stale index rebuilt, a missing
    // .EDF created, header attributes written back into the index, a short node table.
    void WritePristine() {
        testkit::DemoBbsSpec plan;
        plan.config.nodeCount = 4;
        plan.nodesSize = 200;
        plan.index = testkit::IndexKind::Stale;
        for (int a = 0; a < 6; ++a) {
            testkit::DemoArea area;
            area.name = "AREA" + std::to_string(a);
            area.title = "Area number " + std::to_string(a);
            area.generatedCount = a < 2 ? 5000 : 40;
            area.generate = Numbered;
            if (a == 3) area.generate = [](std::size_t i) {
                DemoFile f = Numbered(i);
                f.extended.clear();
                return f;
            };
            plan.areas.push_back(area);
        }
        pristine = testkit::WriteDemoBbs(dir / "pristine", plan);
        fs::remove(pristine.dirsDir / "AREA3.EDF");
        testkit::PatchFileBytes(pristine.dirsDir / "AREA4.SL2", 12 + 12, {7});
    }
    testkit::DemoBbs CopyOf(const std::string& name) {
        fs::path to = dir / name;
        std::string command = "cp -a '" + pristine.root.string() + "' '" + to.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        testkit::DemoBbs copy = pristine;
        copy.root = to;
        copy.home = to / "BBS";
        copy.dataDir = copy.home / "DATA";
        copy.dirsDir = copy.home / "DIRS";
        return copy;
    }
    std::map<std::string, std::string> Lists(const testkit::DemoBbs& b) const {
        std::map<std::string, std::string> out;
        for (int a = 0; a < 6; ++a) {
            std::string name = "AREA" + std::to_string(a);
            fs::path list = b.FilesDir(name) / "FILES.BBS";
            out[name] = fs::exists(list) ? ReadText(list) : "";
        }
        return out;
    }
    std::map<std::string, std::string> Env(const testkit::DemoBbs& b) const {
        return {{b.driveVariable, b.root.string()}};
    }
    // What a killed run may have left of each BBS file.
    void ExpectWhole(const testkit::DemoBbs& b) {
        for (const char* same : {"CONFIG.SL2", "DATA/FILEDIR.SL2"})
            EXPECT_EQ(testkit::ReadFileBytes(b.home / same), testkit::ReadFileBytes(pristine.home / same)) << same;
        for (int a = 0; a < 6; ++a) {
            std::string n = "AREA" + std::to_string(a);
            EXPECT_EQ(testkit::ReadFileBytes(b.dirsDir / (n + ".SL2")),
                      testkit::ReadFileBytes(pristine.dirsDir / (n + ".SL2")));
            if (a == 3) continue;
            EXPECT_EQ(testkit::ReadFileBytes(b.dirsDir / (n + ".EDF")),
                      testkit::ReadFileBytes(pristine.dirsDir / (n + ".EDF")));
        }
        // The created .EDF is there whole or not at all.
        if (fs::exists(b.dirsDir / "AREA3.EDF")) {
            EXPECT_EQ(fs::file_size(b.dirsDir / "AREA3.EDF"), 140u);
        }
        // The node table is as it was, or its whole records are kept and what follows
        // them (the partial record included) is empty records.
        Bytes before = testkit::ReadFileBytes(pristine.dataDir / "NODES.SL2");
        Bytes nodes = testkit::ReadFileBytes(b.dataDir / "NODES.SL2");
        if (nodes != before) {
            ASSERT_GE(nodes.size(), before.size());
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + 128, nodes.begin()));
            EXPECT_TRUE(std::all_of(nodes.begin() + 128, nodes.end(), [](uint8_t x) { return x == 0; }));
        }
        // The index is the old one or a whole new one: 16 bytes an area.
        std::uintmax_t index = fs::file_size(b.dataDir / "FILEDIR.SQX");
        EXPECT_TRUE(index == fs::file_size(pristine.dataDir / "FILEDIR.SQX") || index == 6u * 16) << index;
    }

    testkit::DemoBbs pristine;
};

TEST_F(KillTest, AKilledRunLeavesEveryBbsFileWholeAndTheNextRunWritesTheSameLists) {
    WritePristine();
    testkit::DemoBbs reference = CopyOf("reference");
    auto started = std::chrono::steady_clock::now();
    auto r = test::RunProgram(program, {"/A"}, reference.home.string(), Env(reference));
    auto duration = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::string> expected = Lists(reference);
    ASSERT_NE(expected["AREA0"].find("5000 files processed."), std::string::npos);

    std::mt19937 random(2026);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testkit::DemoBbs work = CopyOf("work" + std::to_string(round));
        // Half the kills fall in the first fifth of the run, where the BBS files are written.
        auto span = round % 2 == 0 ? micros / 5 : micros;
        std::uniform_int_distribution<long> at(0, std::max<long>(span, 1));
        fs::create_directories(dir / "out");
        {
            test::BackgroundProgram run(program, {"/A"}, work.home.string(), Env(work), (dir / "out").string());
            std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
            run.Signal(SIGKILL);
            run.Wait();
        }
        ExpectWhole(work);
        // A list is there whole or not at all.
        for (const auto& [name, list] : Lists(work)) EXPECT_TRUE(list.empty() || list == expected[name]) << name;
        auto again = test::RunProgram(program, {"/A"}, work.home.string(), Env(work));
        ASSERT_EQ(again.exitCode, 0) << again.out;
        EXPECT_TRUE(Lists(work) == expected);
        // What the killed run left under names of its own, the next run removed.
        for (const auto& e : fs::recursive_directory_iterator(work.root)) {
            std::string n = e.path().filename().string();
            EXPECT_EQ(n.find(".qbx"), std::string::npos) << e.path();
        }
        fs::remove_all(work.root);
    }
}

}  // namespace
}  // namespace qbx
