// Many runs at once on one BBS, all writing the same lists (QBX.CF, every area's
// FILES.BBS, one master list), the BBS files they make (an index, a .EDF) and their
// working files: every run ends with code 0, every list is whole, nothing is left.
#include "e2e/bbs_fixture.h"
#include "support/background_program.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;
using testkit::DemoFile;

// Starts several copies of the program on one shared tree and compares the lists they leave with
// those of a single run on a separate tree made from the same plan. The rounds follow one another
// on that shared tree, each starting from what the last one left, and the whole sequence is
// repeated on a new tree for a larger number of runs. Results are gathered only after every run of
// a round has ended.
class RunsAtOnceTest : public test::BbsTest {
protected:
    static testkit::DemoBbsSpec Plan() {
        testkit::DemoBbsSpec plan;
        plan.config.nodeCount = 4;
        // Four nodes need 4 * 128 = 512 bytes, so the runs find a table that has to be extended.
        plan.nodesSize = 200;
        plan.index = testkit::IndexKind::Stale;
        for (int a = 0; a < 4; ++a) {
            testkit::DemoArea area;
            area.name = "AREA" + std::to_string(a);
            area.title = "Area number " + std::to_string(a);
            area.generatedCount = a == 0 ? 3000 : 20;
            area.generate = [](std::size_t i) {
                char name[16];
                // The letter, seven digits and .ZIP make 12 characters, which fit the buffer with
                // the closing null.
                std::snprintf(name, sizeof name, "R%07zu.ZIP", i);
                DemoFile f{name, "entry " + std::to_string(i), "", "", {}, i % 2 == 0, i, {1995, 5, 5, 5, 5, 6}};
                // Entry 10 is on disk and has extended text; entry 5 has the text but no file.
                if (i % 5 == 0) f.extended = {"Extended text of entry " + std::to_string(i)};
                return f;
            };
            plan.areas.push_back(area);
        }
        return plan;
    }
    // A BBS as a run finds it the first time: no lists yet, a stale index, a short node
    // table and an area without its .EDF.
    testkit::DemoBbs Fresh(const fs::path& root) {
        testkit::DemoBbs b = testkit::WriteDemoBbs(root, Plan());
        fs::remove(b.dirsDir / "AREA2.EDF");
        return b;
    }
    static std::map<std::string, std::string> Lists(const testkit::DemoBbs& b) {
        std::map<std::string, std::string> out;
        // A missing list gets a value of its own, so it shows up as a difference from the expected
        // map.
        auto text = [](const fs::path& p) { return fs::exists(p) ? ReadText(p) : std::string("(none)"); };
        for (int a = 0; a < 4; ++a) {
            std::string name = "AREA" + std::to_string(a);
            out[name] = text(b.FilesDir(name) / "FILES.BBS");
        }
        out["QBX.CF"] = text(b.home / "QBX.CF");
        out["master list"] = text(b.root / "ALL.TXT");
        return out;
    }
    static std::vector<std::string> Temporaries(const testkit::DemoBbs& b) {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(b.root)) {
            std::string n = e.path().filename().string();
            // Searching backwards from position 0 matches only at the start of the name.
            if (n.find(".qbx") != std::string::npos || n.rfind("TEMPF", 0) == 0 || n.back() == '$')
                found.push_back(e.path().string());
        }
        return found;
    }
};

TEST_F(RunsAtOnceTest, EveryRunCompletesAndEveryListIsWhole) {
    const std::vector<std::string> args = {"/A", "/ALL=C:\\ALL.TXT"};
    testkit::DemoBbs reference = Fresh(dir / "reference");
    auto alone = test::RunProgram(program, args, reference.home.string(), {{reference.driveVariable, reference.root.string()}});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const std::map<std::string, std::string> expected = Lists(reference);
    // Checks the measure itself: a cut or missing AREA0 list here would make every later
    // comparison worthless.
    ASSERT_NE(expected.at("AREA0").find("3000 files processed."), std::string::npos);

    // Order matters: the second round needs the finished lists of the first, and the third spoils
    // them so that each has to be written anew.
    struct Round {
        const char* what;
        std::function<void(const testkit::DemoBbs&)> before;
    } rounds[] = {
        {"a first run: every list, the index and a .EDF made at once", {}},
        {"nothing changed: every list left as it is", {}},
        {"every list replaced",
         [](const testkit::DemoBbs& b) {
             for (int a = 0; a < 4; ++a)
                 testkit::WriteFileBytes(b.FilesDir("AREA" + std::to_string(a)) / "FILES.BBS", "old\r\n");
             testkit::WriteFileBytes(b.root / "ALL.TXT", "old\r\n");
         }},
    };
    for (int runs : {4, 16}) {
        Make(Plan());
        // Must match what Fresh removes, as the expected lists come from a tree without this file.
        fs::remove(bbs.dirsDir / "AREA2.EDF");
        for (const Round& round : rounds) {
            SCOPED_TRACE(std::to_string(runs) + " runs, " + round.what);
            if (round.before) round.before(bbs);
            std::vector<std::unique_ptr<test::BackgroundProgram>> started;
            for (int i = 0; i < runs; ++i) {
                fs::path out = dir / "out" / std::to_string(i);
                fs::create_directories(out);
                std::map<std::string, std::string> env{{bbs.driveVariable, bbs.root.string()}};
                // Every other run keeps its working data in TEMPF.$$$ (or the next free name).
                if (i % 2 == 1) env["QUILLBOX_EMS_PAGES"] = "0";
                // All runs of a round are started before the first wait; waiting inside this loop
                // would make them run one by one.
                started.push_back(
                    std::make_unique<test::BackgroundProgram>(program, args, bbs.home.string(), env, out.string()));
            }
            for (int i = 0; i < runs; ++i) {
                EXPECT_EQ(started[i]->Wait(), 0) << "run " << i << ": "
                                                 << ReadText(dir / "out" / std::to_string(i) / "stderr.txt");
                EXPECT_EQ(ReadText(dir / "out" / std::to_string(i) / "stderr.txt"), "") << "run " << i;
            }
            EXPECT_EQ(Lists(bbs), expected);
            EXPECT_EQ(Temporaries(bbs), std::vector<std::string>{});
        }
        // Clears the place for the next Make, so that 16 runs also begin without lists.
        fs::remove_all(bbs.root);
    }
}

}  // namespace
}  // namespace qbx
