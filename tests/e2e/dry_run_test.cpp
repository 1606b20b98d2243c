// A dry run (-n, --dry-run, /N) reads and formats everything as a run would, and
// writes nothing: every list, QBX.CF, the master list, the log and every file of the
// BBS keep their bytes, inodes and time stamps, even where a run would rebuild the
// index, make a description file or extend the node table. Each directory's line says
// whether its list would change, and the exit code is the one the run then has.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <functional>

#include "e2e/bbs_fixture.h"
#include "support/tree_snapshot.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class DryRunTest : public test::BbsTest {
protected:
    // Every file of the test: the BBS's tree, the master list beside it, and the
    // program's directory with the log.
    test::TreeSnapshot Everything() const { return test::SnapshotTree(dir.Path()); }
    // Standard output without the start lines.
    static std::vector<std::string> Told(const test::RunResult& r) {
        std::vector<std::string> lines = r.OutLines();
        std::erase_if(lines, [](const std::string& l) {
            return l == "Finding SearchLight Main Config." || l == "Initializing File Directory List." ||
                   l == "Please wait" || l == "Logging Date to Quillbox's log file.";
        });
        return lines;
    }
    std::string ListOf(const std::string& area) const { return (bbs.FilesDir(area) / "FILES.BBS").string(); }
};

TEST_F(DryRunTest, WritesNothingAndSaysWhatTheRunThenDoes) {
    testkit::DemoBbsSpec plan = testkit::SampleBbs();
    // The areas' tree in name order, as a BBS keeps it: an index rebuilt from it is.
    std::sort(plan.areas.begin(), plan.areas.end(),
              [](const testkit::DemoArea& a, const testkit::DemoArea& b) { return a.name < b.name; });
    Make(plan);
    const std::string all = (bbs.root / "ALL.TXT").string();
    ASSERT_EQ(Run({"/A", "/ALL=C:\\ALL.TXT"}).exitCode, 0);
    // Since then: a file of GAMES has grown, UTILS's description file is gone, the
    // index is older than the list, the node table holds one node of three, and QBX.CF
    // was edited down to GAMES and UTILS.
    testkit::WriteFileBytes(bbs.FilesDir("GAMES") / "CHESS.ZIP", std::string(50000, 'c'));
    fs::remove(bbs.dirsDir / "UTILS.EDF");
    struct utimbuf past = {1000000000, 1000000000};
    ASSERT_EQ(utime((bbs.dataDir / "FILEDIR.SQX").c_str(), &past), 0);
    fs::resize_file(bbs.dataDir / "NODES.SL2", 128);
    testkit::WriteCommandFile(bbs.home / "QBX.CF", {bbs.commandEntries[0], bbs.commandEntries[2]});
    const test::TreeSnapshot before = Everything();

    const std::string games = "GAMES: 3 files, would change, " + ListOf("GAMES") + ", 1 not on disk";
    const std::string utils = "UTILS: 2 files, would change, " + ListOf("UTILS");
    const std::string master = "master list: 5 files, would change, " + all;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> told;
    } cases[] = {
        {{"/D", "-n", "/ALL=C:\\ALL.TXT"},
         {games, utils, master, "2 of 2 directories would be written (2 would change), 5 files, 1 not on disk."}},
        // /A makes its QBX.CF, of every area, in memory.
        {{"/A", "--dry-run", "/ALL=C:\\ALL.TXT"},
         {"Creating COMMAND FIlE, please wait.", "Done creating COMMAND FIlE!!",
          "QBX.CF: would change, " + (bbs.home / "QBX.CF").string(), games,
          "UPLOADS: 0 files, unchanged, " + ListOf("UPLOADS"), utils, master,
          "3 of 3 directories would be written (2 would change), 5 files, 1 not on disk."}},
        {{"/D", "/N", "/ALL=C:\\ALL.TXT", "/ONLY"},
         {"GAMES: 3 files for the master list, 1 not on disk", "UTILS: 2 files for the master list", master,
          "2 of 2 directories read, 5 files for the master list, 1 not on disk."}},
        {{"/A", "-n", "-q", "/ALL=C:\\ALL.TXT"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Told(r), c.told);
        EXPECT_EQ(Everything(), before);
    }

    // The run itself changes what the dry run said would change, and nothing else of
    // the lists.
    auto r = Run({"/A", "/ALL=C:\\ALL.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Told(r), (std::vector<std::string>{
                           "Creating COMMAND FIlE, please wait.", "Done creating COMMAND FIlE!!",
                           "GAMES: 3 files written to " + ListOf("GAMES") + ", 1 not on disk",
                           "UPLOADS: 0 files, unchanged, " + ListOf("UPLOADS"),
                           "UTILS: 2 files written to " + ListOf("UTILS"),
                           "3 of 3 directories written, 5 files, 1 not on disk."}));
    const test::TreeSnapshot after = Everything();
    std::vector<std::string> changed;
    for (const auto& [path, facts] : after)
        if (auto was = before.find(path); was == before.end() || was->second != facts) changed.push_back(path);
    for (const char* written : {"c/BBS/QBX.CF", "c/FILES/GAMES/FILES.BBS", "c/FILES/UTILS/FILES.BBS", "c/ALL.TXT",
                                // and what the dry run left alone
                                "c/BBS/DIRS/UTILS.EDF", "c/BBS/DATA/FILEDIR.SQX", "c/BBS/DATA/NODES.SL2",
                                "bin/Quillbox.Log"})
        EXPECT_NE(std::find(changed.begin(), changed.end(), written), changed.end()) << written;
    EXPECT_EQ(std::find(changed.begin(), changed.end(), "c/FILES/UPLOADS/FILES.BBS"), changed.end());

    // Now every list is as a run would write it.
    r = Run({"/A", "-n", "/ALL=C:\\ALL.TXT"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> told = Told(r);
    EXPECT_EQ(told.back(), "3 of 3 directories would be written (0 would change), 5 files, 1 not on disk.");
    EXPECT_NE(std::find(told.begin(), told.end(), "master list: 5 files, unchanged, " + all), told.end());
    EXPECT_EQ(Everything(), after);
}

TEST_F(DryRunTest, EndsWithTheCodeOfTheRunAndTellsWhatWouldNotBeWritten) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(const testkit::DemoBbs&)> setUp;
        int code;
        std::string problem;    // a line of the dry run's standard error begins so
        std::string lastError;  // its last line
    } cases[] = {
        {"a list whose directory is not there", {"/D"},
         [](const testkit::DemoBbs& b) {
             std::vector<testkit::CommandEntry> entries = b.commandEntries;
             entries[0].outputFile = "C:\\NOWHERE\\FILES.BBS";
             testkit::WriteCommandFile(b.home / "QBX.CF", entries);
         },
         3, "quillbox: GAMES would not be written: C:\\NOWHERE\\FILES.BBS",
         "quillbox: 1 of 3 directories would not be written"},
        {"a directory where a list would go", {"/D"},
         [](const testkit::DemoBbs& b) { fs::create_directory(b.FilesDir("UTILS") / "FILES.BBS"); }, 3,
         "quillbox: UTILS would not be written: ", "quillbox: 1 of 3 directories would not be written"},
        {"the master list over QBX.CF", {"/D", "/ALL=QBX.CF"}, {}, 64,
         "quillbox: the master list /ALL=QBX.CF and the command file QBX.CF are one file", ""},
        {"a header that is not there", {"/D", "/ALL=C:\\ALL.TXT", "/HEADER=C:\\NONE.TXT"}, {}, 1,
         "quillbox: the /HEADER file C:\\NONE.TXT", ""},
        // Standard output is no file: the master list goes there as the run sends it.
        {"the master list on standard output", {"/D", "/ALL=-"}, {}, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(testkit::SampleBbs());
        if (c.setUp) c.setUp(bbs);
        const test::TreeSnapshot before = Everything();
        std::vector<std::string> dryArgs = c.args;
        dryArgs.push_back("-n");
        auto dry = Run(dryArgs);
        EXPECT_EQ(dry.exitCode, c.code) << dry.err;
        EXPECT_EQ(Everything(), before);
        const std::vector<std::string> errors = dry.ErrLines();
        if (!c.problem.empty()) {
            EXPECT_NE(std::find_if(errors.begin(), errors.end(),
                                   [&](const std::string& l) { return l.rfind(c.problem, 0) == 0; }),
                      errors.end())
                << dry.err;
        }
        if (!c.lastError.empty()) {
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back(), c.lastError);
        }
        auto real = Run(c.args);
        EXPECT_EQ(real.exitCode, c.code) << real.err;
        if (c.args.back() == "/ALL=-") {
            EXPECT_NE(dry.out, "");
            EXPECT_EQ(dry.out, real.out);
        }
        fs::remove_all(bbs.root);
    }
}

}  // namespace
}  // namespace qbx
