// The master list alone (/ONLY) and in a layout of its own (/ALLSTYLE): a run for a
// week's new-files list leaves every area list, QBX.CF and file of the BBS as it was,
// even where a run that writes would change them.
#include <ctime>

#include "e2e/bbs_fixture.h"
#include "support/tree_snapshot.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class MasterListOnlyTest : public test::BbsTest {
protected:
    static DosDateTime DaysAgo(int days) {
        std::time_t t = std::time(nullptr) - days * 24 * 3600;
        std::tm d = *std::localtime(&t);
        return {static_cast<uint16_t>(d.tm_year + 1900), static_cast<uint8_t>(d.tm_mon + 1),
                static_cast<uint8_t>(d.tm_mday), 12, 0, 0};
    }
    static std::string Dated(const DosDateTime& d) {
        char s[16];
        std::snprintf(s, sizeof s, "%02u-%02u-%02u", d.month, d.day, d.year % 100);
        return s;
    }
    // FRESH has files of this week, STALE none; NEWS has no description file.
    static testkit::DemoBbsSpec Plan() {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea fresh, stale, news;
        fresh.name = "FRESH";
        fresh.title = "Fresh";
        fresh.files = {{"NEW.ZIP", "from yesterday", "", "", {"More about it"}, true, 1234, DaysAgo(1)},
                       {"OLD.ZIP", "from last year", "", "", {}, true, 2, DaysAgo(400)}};
        stale.name = "STALE";
        stale.title = "Stale";
        stale.files = {{"OLDER.ZIP", "older still", "", "", {}, true, 3, DaysAgo(800)}};
        news.name = "NEWS";
        news.title = "News";
        news.files = {{"TODAY.TXT", "the news", "", "", {}, true, 40, DaysAgo(0)}};
        plan.areas = {fresh, news, stale};
        plan.writeCommandFile = true;
        return plan;
    }
    fs::path Master() const { return dir / "new.txt"; }
};

TEST_F(MasterListOnlyTest, WritesTheMasterListAndLeavesEveryOtherFileAsItWas) {
    const DosDateTime yesterday = DaysAgo(1), today = DaysAgo(0);
    const std::string fresh = "FRESH - Fresh\r\n-------------\r\nNEW.ZIP           1234  " + Dated(yesterday) +
                              "  from yesterday\r\n" + std::string(34, ' ') + "More about it\r\n\r\n";
    const std::string news = "NEWS - News\r\n-----------\r\nTODAY.TXT           40  " + Dated(today) + "  the news\r\n\r\n";
    struct Case {
        const char* mode;
        std::string master;
        std::vector<std::string> lines;  // on standard output after the start
    } cases[] = {
        // QBX.CF, edited by hand, names STALE and NEWS only.
        {"/D", news + "1 file in 1 area\r\n",
         {"NEWS: 1 file for the master list", "STALE: 0 files for the master list",
          "2 of 2 directories read, 1 file for the master list."}},
        // /A makes its QBX.CF of every area, in memory: the one on disk stays.
        {"/A", fresh + news + "2 files in 2 areas\r\n",
         {"Creating COMMAND FIlE, please wait.", "Done creating COMMAND FIlE!!", "FRESH: 1 file for the master list",
          "NEWS: 1 file for the master list", "STALE: 0 files for the master list",
          "3 of 3 directories read, 2 files for the master list."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        testkit::DemoBbsSpec plan = Plan();
        // What a run that writes would change: an index older than the list, a node
        // table too short for the nodes, a missing description file, the area lists.
        plan.index = testkit::IndexKind::Stale;
        plan.config.nodeCount = 3;
        plan.nodesSize = 128;
        Make(plan);
        fs::remove(bbs.dirsDir / "NEWS.EDF");
        for (const char* area : {"FRESH", "NEWS", "STALE"})
            testkit::WriteFileBytes(bbs.FilesDir(area) / "FILES.BBS", std::string("the old list of ") + area + "\r\n");
        testkit::WriteCommandFile(bbs.home / "QBX.CF", {bbs.commandEntries[1], bbs.commandEntries[2]});
        const test::TreeSnapshot before = test::SnapshotTree(bbs.root);

        auto r = Run({c.mode, "/ALL=" + Master().string(), "/ONLY", "/NEW=7", "/ALLSTYLE=DATED"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadText(Master()), c.master);
        std::vector<std::string> out = r.OutLines();
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(out.begin() + 4, out.end()), c.lines);
        EXPECT_EQ(test::SnapshotTree(bbs.root), before);
        fs::remove_all(bbs.root);
    }
}

TEST_F(MasterListOnlyTest, TheMasterListHasALayoutOfItsOwn) {
    Make(Plan());
    auto r = Run({"/D", "/STYLE=BAR", "/ALL=" + Master().string(), "/ALLSTYLE=plain"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesBbs("STALE"), "OLDER.ZIP     [0]  older still\r\n");
    EXPECT_EQ(ReadText(Master()), "FRESH - Fresh\r\n-------------\r\n"
                                  "NEW.ZIP      from yesterday\r\n" + std::string(13, ' ') + "More about it\r\n"
                                  "OLD.ZIP      from last year\r\n\r\n"
                                  "NEWS - News\r\n-----------\r\nTODAY.TXT    the news\r\n\r\n"
                                  "STALE - Stale\r\n-------------\r\nOLDER.ZIP    older still\r\n\r\n"
                                  "4 files in 3 areas\r\n");
    // Without /ALLSTYLE the master list takes the run's layout.
    r = Run({"/D", "/STYLE=PLAIN", "/ALL=" + Master().string()});
    EXPECT_NE(ReadText(Master()).find("OLDER.ZIP    older still\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qbx
