// A run's outputs never land on its other files: the master list or the run log that
// is another file of the run stops the run as a command line that cannot run, before
// anything is written; a QBX.CF entry whose list is such a file is a problem of the
// run; an area named again with the same output is written once.
#include <algorithm>
#include <functional>

#include "e2e/bbs_fixture.h"
#include "support/tree_snapshot.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

// Runs the program on a sample BBS and checks, down to the exact error text, how it refuses
// outputs that share a file with something else. The constructor builds the tree, so each test
// starts from a new one. One test walks a table of command lines over a single tree and compares
// snapshots taken around each run. The other first makes a good run, keeps its GAMES list as the
// measure, then rewrites QBX.CF with colliding entries and checks what was refused, written and
// kept.
class OutputCollisionsTest : public test::BbsTest {
protected:
    OutputCollisionsTest() {
        testkit::DemoBbsSpec plan = testkit::SampleBbs();
        // A node table that needs no extension and an index that needs a rebuild: a
        // run that wrote anything would change the tree.
        plan.nodesSize = 3 * 128;
        plan.index = testkit::IndexKind::Stale;
        // The areas' tree in name order, as a BBS keeps it: an index built from it is.
        std::sort(plan.areas.begin(), plan.areas.end(),
                  [](const testkit::DemoArea& a, const testkit::DemoArea& b) { return a.name < b.name; });
        Make(plan);
    }
    std::string Home(const std::string& name) const { return (bbs.home / name).string(); }
    std::string Root(const std::string& name) const { return (bbs.root / name).string(); }
    std::string LogPath() const { return (dir / "bin" / "Quillbox.Log").string(); }
};

TEST_F(OutputCollisionsTest, AnOutputThatIsAnotherFileOfTheRunIsACommandLineThatCannotRun) {
    const std::string games = Root("FILES/GAMES/FILES.BBS");
    const std::string own = "; the master list needs a file of its own";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string error;
        bool afterReading;  // known only once CONFIG.SL2 and FILEDIR.SL2 are read
        // Left empty, the case uses the tree as it stands. What a case changes here is not undone,
        // so it carries over to the later ones.
        std::function<void()> prepare = {};
    };
    // A list that QBX.CF names is refused before any BBS file is read, since its path stands in
    // QBX.CF itself; the same list under /A is refused only after reading, when the areas are
    // known. The path in brackets is the file really hit: for link.txt that is GAMES.SL2, the
    // target of the link.
    const Case cases[] = {
        {"the command file", {"/D", "/ALL=QBX.CF"}, {},
         "the master list /ALL=QBX.CF and the command file QBX.CF are one file (" + Home("QBX.CF") + ")" + own, false},
        {"the command file, in other letters", {"/D", "/all=qbx.cf"}, {},
         "the master list /ALL=qbx.cf and the command file QBX.CF are one file (" + Home("QBX.CF") + ")" + own, false},
        {"a list QBX.CF names", {"/D", "/ALL=C:\\FILES\\GAMES\\FILES.BBS"}, {},
         "the master list /ALL=C:\\FILES\\GAMES\\FILES.BBS and the list that QBX.CF line 1 writes for GAMES are "
         "one file (" + games + ")" + own, false},
        {"the run log", {"/D", "/ALL=" + LogPath()}, {},
         "the master list /ALL=" + LogPath() + " and the run log are one file (" + LogPath() + ")" + own, false},
        {"the header", {"/D", "/ALL=" + Root("head.txt"), "/HEADER=" + Root("head.txt")}, {},
         "the master list /ALL=" + Root("head.txt") + " and the /HEADER file " + Root("head.txt") +
             " are one file (" + Root("head.txt") + ")" + own, false,
         [&] { testkit::WriteFileBytes(Root("head.txt"), "Our files\r\n"); }},
        {"the working file", {"/D", "/ALL=TEMPF.$$$"}, {},
         "the master list /ALL=TEMPF.$$$ and the working file TEMPF.$$$ are one file (" + Home("TEMPF.$$$") + ")" + own,
         false},
        {"QBX.CF for the run log", {"/D"}, {{"QUILLBOX_LOG", "QBX.CF"}},
         "the run log QUILLBOX_LOG=QBX.CF and the command file QBX.CF are one file (" + Home("QBX.CF") +
             "); the run log needs a file of its own (QUILLBOX_LOG names it)", false},
        {"a file of the BBS", {"/D", "/ALL=C:\\BBS\\DATA\\FILEDIR.SL2"}, {},
         "the master list /ALL=C:\\BBS\\DATA\\FILEDIR.SL2 and the BBS's list of file areas C:\\BBS\\DATA\\FILEDIR.SL2 "
         "are one file (" + Root("BBS/DATA/FILEDIR.SL2") + ")" + own, true},
        {"a file of the BBS through a link", {"/D", "/ALL=" + Root("link.txt")}, {},
         "the master list /ALL=" + Root("link.txt") + " and the file list of area GAMES, C:\\BBS\\DIRS\\GAMES.SL2 are "
         "one file (" + Root("BBS/DIRS/GAMES.SL2") + ")" + own, true,
         [&] { fs::create_symlink(bbs.dirsDir / "GAMES.SL2", Root("link.txt")); }},
        {"a list /A writes", {"/A", "/ALL=" + games}, {},
         "the master list /ALL=" + games + " and the list of area GAMES, C:\\FILES\\GAMES\\FILES.BBS are one file (" +
             games + ")" + own, true},
        {"a file of the BBS for the run log", {"/CA"}, {{"QUILLBOX_LOG", Root("BBS/DATA/NODES.SL2")}},
         "the run log QUILLBOX_LOG=" + Root("BBS/DATA/NODES.SL2") + " and the BBS's node table C:\\BBS\\DATA\\NODES.SL2 "
         "are one file (" + Root("BBS/DATA/NODES.SL2") + "); the run log needs a file of its own (QUILLBOX_LOG names it)",
         true},
        {"an area /EXCLUDE names that is none", {"/D", "/EXCLUDE=GAMES,GAEMS"}, {},
         "/EXCLUDE names no file area: GAEMS", true},
        {"a QBX.CF that is a file of the BBS", {"/CA"}, {},
         "the command file QBX.CF and the BBS's area index C:\\BBS\\DATA\\FILEDIR.SQX are one file (" +
             Root("BBS/DATA/FILEDIR.SQX") + "); run Quillbox from a directory of its own", true,
         [&] {
             // The old file has to go first, as create_symlink fails on a name that exists. QBX.CF
             // stays a link to the index from here on, so this case must remain the last: the
             // others rely on the ordinary command file.
             fs::remove(bbs.home / "QBX.CF");
             fs::create_symlink(bbs.dataDir / "FILEDIR.SQX", bbs.home / "QBX.CF");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) c.prepare();
        // Taken after prepare, so the files and links a case sets up belong to the starting state
        // and only the run's own changes can show.
        const test::TreeSnapshot before = test::SnapshotTree(dir.Path());
        auto r = Run(c.args, c.env);
        EXPECT_EQ(r.exitCode, 64);
        EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: " + c.error}));
        // Nothing read before the checks that need no BBS file; nothing written at all
        // (the stale index is built, in memory only).
        const std::vector<std::string> start = {"Finding SearchLight Main Config.", "Initializing File Directory List.",
                                                "Please wait"};
        // "Please wait" is expected because the stale index is rebuilt before these refusals.
        EXPECT_EQ(r.OutLines(), c.afterReading ? start : std::vector<std::string>{});
        EXPECT_EQ(test::SnapshotTree(dir.Path()), before);
        // The comparison above would accept a log that was already there before the run; this does
        // not.
        EXPECT_FALSE(fs::exists(LogPath()));
    }
}

TEST_F(OutputCollisionsTest, AnEntryWhoseListIsAnotherFileOfTheRunIsAProblemOfTheRun) {
    // Nothing after this makes sense if it fails, since its GAMES list is what the later outputs
    // are compared with.
    ASSERT_EQ(Run({"/D"}).exitCode, 0);
    const std::string gamesList = FilesBbs("GAMES");
    const testkit::Bytes areaList = testkit::ReadFileBytes(bbs.dataDir / "FILEDIR.SL2");
    const std::string one = Root("one.txt"), two = Root("two.txt");
    const std::string commands = "  GAMES         QBX.CF\r\n1\r\n\r\n"
                                 "  GAMES         C:\\BBS\\DATA\\filedir.sl2\r\n2\r\n\r\n"
                                 "  GAMES         " + LogPath() + "\r\n3\r\n\r\n"
                                 "  GAMES         " + one + "\r\n4\r\n\r\n"
                                 "  UTILS         " + one + "\r\n5\r\n\r\n"
                                 "  games         " + one + "\r\n6\r\n\r\n"
                                 "  GAMES         " + two + "\r\n7\r\n\r\n";
    testkit::WriteFileBytes(bbs.home / "QBX.CF", commands);
    // With the old log gone, the first entry checked at the end can only come from the second run.
    fs::remove(LogPath());
    auto r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 3);
    const std::string is = " names as its output ";
    EXPECT_EQ(r.ErrLines(),
              (std::vector<std::string>{
                  "quillbox: GAMES not written: QBX.CF line 1" + is + "the command file QBX.CF (" + Home("QBX.CF") + ")",
                  "quillbox: GAMES not written: QBX.CF line 4" + is +
                      "the BBS's list of file areas C:\\BBS\\DATA\\FILEDIR.SL2 (" + Root("BBS/DATA/FILEDIR.SL2") + ")",
                  "quillbox: GAMES not written: QBX.CF line 7" + is + "the run log (" + LogPath() + ")",
                  "quillbox: UTILS not written: QBX.CF line 13" + is +
                      "the list of area GAMES that QBX.CF line 10 wrote (" + one + "); that list stays",
                  "quillbox: QBX.CF line 16 names GAMES and its output " + one + " again; the list is written once",
                  "quillbox: 4 of 6 directories not written; see " + LogPath()}));
    // The first writer's list stays; one area to two lists is written to both.
    EXPECT_EQ(ReadText(one), gamesList);
    EXPECT_EQ(ReadText(two), gamesList);
    // Entry 1 aimed at this file and entry 2 at FILEDIR.SL2, so both must hold what they held
    // before.
    EXPECT_EQ(ReadText(bbs.home / "QBX.CF"), commands);
    EXPECT_EQ(testkit::ReadFileBytes(bbs.dataDir / "FILEDIR.SL2"), areaList);
    // Entry 3 aimed at the log; a list written over it would have replaced this entry.
    EXPECT_EQ(LogMessages().front(), test::StartEntry());
    // GAMES goes to two lists and its files count for each: twice 3 files with 1 not on disk gives
    // 6 and 2.
    EXPECT_EQ(r.OutLines().back(), "2 of 6 directories written, 6 files, 2 not on disk.");
}

}  // namespace
}  // namespace qbx
