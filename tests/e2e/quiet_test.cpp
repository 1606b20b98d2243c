// -q, --quiet, /Q: a run from cron says nothing when all went well; warnings, the
// problems and what was not written still go to standard error, and the exit code is
// the run's.
#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

class QuietTest : public test::BbsTest {
protected:
    static testkit::DemoBbsSpec TwoAreas() {
        testkit::DemoBbsSpec plan;
        for (const char* name : {"DOCS", "GAMES"}) {
            testkit::DemoArea a;
            a.name = name;
            a.title = std::string("All about ") + name;
            a.files = {{"ONE.ZIP", "on disk", "", "", {}, true, 10, {2001, 2, 3, 4, 5, 6}},
                       {"GONE.ZIP", "not on disk", "", "", {}, false, 0, {2001, 2, 3, 4, 5, 6}}};
            plan.areas.push_back(a);
        }
        plan.writeCommandFile = true;
        return plan;
    }
};

TEST_F(QuietTest, OnlyWarningsProblemsAndWhatWasNotWritten) {
    Make(TwoAreas());  // each case has one of its own, at the same place
    const std::string log = (dir / "bin" / "Quillbox.Log").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(const testkit::DemoBbs&)> spoil;
        int exitCode;
        std::string out, err;  // exactly
    } cases[] = {
        {"/D", {"/D", "-q"}, {}, 0, "", ""},
        {"/A", {"--quiet", "/A"}, {}, 0, "", ""},
        {"/CA", {"/ca", "/q"}, {}, 0, "", ""},
        // Files left out of DATED lists are told only without -q.
        {"/D in DATED", {"/D", "/Q", "/STYLE=DATED"}, {}, 0, "", ""},
        // No "Please wait" while the index is rebuilt; the warning about it stays.
        {"an index that is not a file",
         {"/D", "-q"},
         [](const testkit::DemoBbs& b) {
             fs::remove(b.dataDir / "FILEDIR.SQX");
             fs::create_directory(b.dataDir / "FILEDIR.SQX");
         },
         0, "",
         "quillbox: " + (bbs.dataDir / "FILEDIR.SQX").string() +
             " is not a regular file: the area index is kept in memory only, not written\n"},
        {"a problem",
         {"-q", "/D"},
         [](const testkit::DemoBbs& b) {
             testkit::WriteCommandFile(b.home / "QBX.CF", {b.commandEntries[0],
                                                           {"GAMES", (b.root / "GONE" / "FILES.BBS").string(), "t"}});
         },
         3, "",
         "quillbox: GAMES not written: " + (bbs.root / "GONE" / "FILES.BBS").string() + ": path not found\n"
             "quillbox: 1 of 2 directories not written; see " + log + "\n"},
        {"no command file",
         {"/D", "-q"},
         [](const testkit::DemoBbs& b) { fs::remove(b.home / "QBX.CF"); },
         1, "",
         "Couldn't open Quillbox Command File : QBX.CF \n"
         "quillbox: there is no QBX.CF in the current directory, " + bbs.home.string() +
             "; quillbox /CA writes one with an entry for every file area\n"},
        {"/MSD", {"/MSD", "-q"}, {}, 0, "", "Could not open CONFIG File!\n"},
        // The master list on standard output is what the run is for.
        {"/ALL=-", {"/D", "-q", "/ALL=-", "/STYLE=PLAIN"}, {}, 0,
         "DOCS - All about DOCS\r\n---------------------\r\nONE.ZIP      on disk\r\nGONE.ZIP     not on disk\r\n\r\n"
         "GAMES - All about GAMES\r\n-----------------------\r\nONE.ZIP      on disk\r\nGONE.ZIP     not on disk\r\n"
         "\r\n4 files in 2 areas\r\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(bbs.root);
        Make(TwoAreas());
        if (c.spoil) c.spoil(bbs);
        auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
}  // namespace qbx
