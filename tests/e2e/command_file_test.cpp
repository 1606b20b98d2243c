/*
 * Drives the program from the command line to check how QBX.CF, which pairs directories with
 * output files, is written by /CA, read by /D, and written then read by /A. A test plans its areas
 * with TenAreas, often cut to a few, has Make build them on disk, then calls Run and compares exit
 * code, output streams, log and lists. Entry gives the line that a file planned by TenAreas must
 * produce, so the two have to change together. Files stay on disk between the runs of one test, so
 * later steps there depend on earlier ones.
 */
#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

using testkit::DemoFile;

class CommandFileTest : public test::BbsTest {
protected:
    // The entry line of area i's one file.
    static std::string Entry(int i) {
        // For i from 0 to 9 the text takes 41 characters, well inside the buffer. Entry(3) is
        // X3.ZIP padded to 12 columns, a blank, 13 right-aligned in 8 columns, the date and "file
        // 3".
        char line[80];
        std::snprintf(line, sizeof line, "%-12s %8d 02-03-2001 file %d\r\n", ("X" + std::to_string(i) + ".ZIP").c_str(),
                      10 + i, i);
        return line;
    }
    static testkit::DemoBbsSpec TenAreas() {
        testkit::DemoBbsSpec plan;
        for (int i = 0; i < 10; ++i) {
            testkit::DemoArea a;
            a.name = std::string("AREA") + static_cast<char>('A' + i);
            // AREAD alone has no title, which shows that an empty title still takes up its line in
            // QBX.CF.
            a.title = i == 3 ? "" : "Title of " + a.name;
            // Size 10 + i and the date 2001-02-03 are what Entry prints. The flag true puts the
            // file on disk; without it the list would show size 0 and no real date.
            a.files = {{"X" + std::to_string(i) + ".ZIP", "file " + std::to_string(i), "", "", {}, true, 10u + i,
                        {2001, 2, 3, 4, 5, 6}}};
            plan.areas.push_back(a);
        }
        return plan;
    }
    // Standard output begins with these lines in the runs compared here, so expected output is
    // built by adding to them.
    const std::vector<std::string> kStart = {"Finding SearchLight Main Config.", "Initializing File Directory List.",
                                             "Logging Date to Quillbox's log file."};
};

TEST_F(CommandFileTest, GenerateWritesThreeLinesPerAreaInIndexOrder) {
    Make(TenAreas());
    auto r = Run({"/ca"});
    ASSERT_EQ(r.exitCode, 0);
    std::vector<std::string> lines = kStart;
    // The odd capitals in "COMMAND FIlE" are part of the expected output and are matched exactly.
    lines.push_back("Creating COMMAND FIlE, please wait.");
    lines.push_back("Done creating COMMAND FIlE!!");
    EXPECT_EQ(r.OutLines(), lines);
    std::string expect;
    for (int i = 0; i < 10; ++i) {
        std::string name = std::string("AREA") + static_cast<char>('A' + i);
        // The path starts after 16 characters: two blanks, the name in a 12-wide column, two
        // blanks. A five-letter name therefore gets seven blanks of padding.
        expect += "  " + name + "       " + "  C:\\FILES\\" + name + "\\FILES.BBS\r\n";
        // The title line and the blank line that ends the entry. For AREAD both are empty, so its
        // entry is still three lines long.
        expect += (i == 3 ? "" : "Title of " + name) + "\r\n\r\n";
    }
    EXPECT_EQ(ReadText(bbs.home / "QBX.CF"), expect);
}

TEST_F(CommandFileTest, GenerateThenProcessInOneRun) {
    Make(TenAreas());
    auto r = Run({"/A"});
    ASSERT_EQ(r.exitCode, 0);
    for (int i = 0; i < 10; ++i) {
        std::string name = std::string("AREA") + static_cast<char>('A' + i);
        EXPECT_EQ(FilesBbs(name), List(name, Entry(i), 1));
    }
    std::vector<std::string> log = LogMessages();
    // One start entry and ten directories make 11 messages, so index 10 is the last area. A file
    // missing from disk would add a message of its own.
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log[10], "Done Processing Dir : AREAJ");
}

TEST_F(CommandFileTest, LineModeSplitsProgressAndFailuresAcrossTheTwoStreams) {
    testkit::DemoBbsSpec plan = TenAreas();
    plan.areas.resize(3);
    Make(plan);
    // Removed only after Make, so the area is still known and /A still gives it an entry; the
    // failure comes when its list is due.
    std::filesystem::remove(bbs.dirsDir / "AREAB.SL2");
    auto r = Run({"/A"});
    EXPECT_EQ(r.exitCode, 3);
    std::string files = bbs.root.string() + "/FILES/";
    // AREAB has no line here. It shows only in the total, 2 of 3, while its cause goes to standard
    // error.
    EXPECT_EQ(r.OutLines(), test::Join(kStart, {"Creating COMMAND FIlE, please wait.", "Done creating COMMAND FIlE!!",
                                                "AREAA: 1 file written to " + files + "AREAA/FILES.BBS",
                                                "AREAC: 1 file written to " + files + "AREAC/FILES.BBS",
                                                "2 of 3 directories written, 2 files."}));
    // The problem names the DOS path first and the host path it was mapped to in brackets, and the
    // closing line points to the log.
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{
                                "quillbox: AREAB not written: C:\\BBS\\DIRS\\AREAB.SL2 (" +
                                    (bbs.dirsDir / "AREAB.SL2").string() + "): file not found",
                                "quillbox: 1 of 3 directories not written; see " +
                                    (dir / "bin" / "Quillbox.Log").string()}));
}

TEST_F(CommandFileTest, ExcludedAreasAreLeftOutOfTheCommandFileAndOfTheRun) {
    testkit::DemoBbsSpec plan = TenAreas();
    plan.areas.resize(4);
    Make(plan);
    // A name that is no area is most likely mistyped: the run stops before it writes
    // anything, since the area meant would be written.
    auto r = Run({"/CA", "/EXCLUDE=areab,NOSUCH", "--exclude=AreaD"});
    EXPECT_EQ(r.exitCode, 64);
    // Only NOSUCH is reported: areab matches AREAB despite its case, and AreaD is accepted from
    // the second option.
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: /EXCLUDE names no file area: NOSUCH"}));
    EXPECT_FALSE(std::filesystem::exists(bbs.home / "QBX.CF"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bin" / "Quillbox.Log"));
    // /CA: two areas left out, in any case and spelling.
    r = Run({"/CA", "/EXCLUDE=areab", "--exclude=AreaD"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    std::string cf = ReadText(bbs.home / "QBX.CF");
    // The blanks around the name tie the match to the name column, since in the path the name
    // stands between backslashes.
    EXPECT_NE(cf.find("  AREAA "), std::string::npos);
    EXPECT_NE(cf.find("  AREAC "), std::string::npos);
    // Searched without blanks, so a mention in the path would be caught as well.
    EXPECT_EQ(cf.find("AREAB"), std::string::npos);
    EXPECT_EQ(cf.find("AREAD"), std::string::npos);
    // /A: the same; /D over a command file that names them: they are left out too.
    r = Run({"/A", "/EXCLUDE:AREAC"});
    EXPECT_EQ(r.exitCode, 0);
    // The /CA runs before this wrote no lists, so a missing file means that this run left AREAC
    // out.
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("AREAC") / "FILES.BBS"));
    // AREAD was excluded from the previous run but is written now: an exclusion holds for one run,
    // and /A makes QBX.CF afresh.
    EXPECT_EQ(FilesBbs("AREAD"), List("AREAD", Entry(3), 1));
    // The /A run wrote this list. It has to go first, or its presence after /D would prove
    // nothing.
    std::filesystem::remove(bbs.FilesDir("AREAA") / "FILES.BBS");
    r = Run({"/D", "/EXCLUDE=AREAA"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("AREAA") / "FILES.BBS"));
    // QBX.CF holds AREAA, AREAB and AREAD after the /A run. With AREAA excluded the total drops to
    // 2, so excluded areas are not counted as failures.
    EXPECT_EQ(r.OutLines().back(), "2 of 2 directories written, 2 files.");  // AREAB and AREAD
}

TEST_F(CommandFileTest, ProcessingFollowsTheFileEntryByEntry) {
    testkit::DemoBbsSpec plan = TenAreas();
    plan.areas.resize(3);
    Make(plan);
    std::string f = bbs.root.string() + "/FILES/";
    // Lower-case names are upper-cased; an output that cannot be created is named and
    // skipped, and the run ends with code 3; one directory to two outputs is written
    // to both; the last entry lacks its two trailing lines.
    testkit::WriteFileBytes(bbs.home / "QBX.CF",
                            "  areaa         " + f + "one.bbs\r\nA\r\n\r\n"
                            "  AREAB         " + f + "nodir/x.bbs\r\nB\r\n\r\n"
                            "  AREAC         " + f + "same.bbs\r\nC\r\n\r\n"
                            "  AREAC         " + f + "other.bbs");
    auto r = Run({"/D"});
    ASSERT_EQ(r.exitCode, 3) << r.out;
    EXPECT_EQ(ReadText(f + "one.bbs"), List("AREAA", Entry(0), 1));
    EXPECT_EQ(ReadText(f + "same.bbs"), List("AREAC", Entry(2), 1));
    EXPECT_EQ(ReadText(f + "other.bbs"), List("AREAC", Entry(2), 1));
    // No host path follows in brackets here, because the entry itself already gives one.
    std::string problem = "AREAB not written: " + f + "nodir/x.bbs: path not found";
    // The total counts entries, not areas: AREAC appears twice, which makes four.
    std::string summary = "1 of 4 directories not written; see " + (dir / "bin" / "Quillbox.Log").string();
    // Log messages follow the order of the entries, with the failure of AREAB in its place between
    // its neighbours.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), "Done Processing Dir : AREAA", problem,
                                                       "Done Processing Dir : AREAC", "Done Processing Dir : AREAC",
                                                       summary}));
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: " + problem, "quillbox: " + summary}));
}

TEST_F(CommandFileTest, FailuresToOpenOrCreateTheCommandFile) {
    Make(TenAreas());
    const std::string cf = (bbs.home / "QBX.CF").string();
    // Where it looked, and what makes one.
    auto r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"Couldn't open Quillbox Command File : QBX.CF ",
                                                      "quillbox: there is no QBX.CF in the current directory, " +
                                                          bbs.home.string() +
                                                          "; quillbox /CA writes one with an entry for every "
                                                          "file area"}));

    // What is not a regular file is refused at once, never waited on.
    ASSERT_EQ(mkfifo(cf.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears. None does here, so a
    // program that simply opened it would hang the test.
    r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"Couldn't open Quillbox Command File : QBX.CF ",
                                                      "quillbox: " + cf + ": it is a FIFO, not a regular file"}));
    // The name must be free again before a directory can be created under it.
    std::filesystem::remove(cf);

    std::filesystem::create_directory(cf);  // a directory cannot be created as a file
    r = Run({"/D"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"Couldn't open Quillbox Command File : QBX.CF ",
                                                      "quillbox: " + cf + ": it is a directory, not a file"}));
    // The same obstacle met when writing: one line with cause and advice, without the "Couldn't
    // open" line that /D prints first.
    r = Run({"/CA"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: couldn't create QBX.CF: it is a directory, not a "
                                                      "file; run quillbox from a directory it may write to"}));
}

}  // namespace
}  // namespace qbx
