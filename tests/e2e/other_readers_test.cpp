// Lists for other readers, through the whole program: every style byte for byte, the
// master list of the sample BBS, new files only, header and footer, and what a failed
// run leaves of them.
#include <ctime>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;
using testkit::DemoFile;

// One fixed date for all entries of Kinds(), so the date column of the DATED list can be written
// out as 07-03-96.
constexpr DosDateTime kJuly3{1996, 7, 3, 14, 5, 36};

class OtherReadersTest : public test::BbsTest {
protected:
    // An entry of every kind the layouts treat apart.
    static testkit::DemoBbsSpec Kinds() {
        // The last entry tests two limits: its name fills the 12-character name column and its
        // size, nine digits, fills the DATED size column. Its description is empty, so the layouts
        // put the first extended line beside the name instead.
        return OneArea("KINDS", {
                                    {"ONE.ZIP", "One line", "", "", {}, true, 1234, kJuly3},
                                    {"TWO.ZIP", "Two lines", "for the sysop", "and the users", {}, true, 5, kJuly3},
                                    {"EXT.ZIP", "With more", "", "", {"First line", "", "Third line"}, true, 10, kJuly3},
                                    {"GONE.ZIP", "Not on disk", "", "", {}, false, 0, kJuly3},
                                    {"BACKUPTOOL.Z", "", "", "", {"Twelve characters, the text on the next line"}, true,
                                     123456789, kJuly3},
                                });
    }
    fs::path Master() const { return dir / "ALL.TXT"; }
    // Looks through the BBS and the test directory because the area lists and the master list are
    // written in different places. A file reached through both would be listed twice, which does
    // not matter to callers that just check for an empty result.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const fs::path& top : {bbs.root, dir.Path()})
            for (const auto& e : fs::recursive_directory_iterator(top))
                if (e.path().filename().string().find(".qbx") != std::string::npos) found.push_back(e.path());
        return found;
    }
};

TEST_F(OtherReadersTest, EveryStyleByteForByte) {
    // The indents put continuation lines under the text. PLAIN has a name of 12 and a space, 13.
    // DATED has 12 + 1 + 9 for name and size, then 2 + 8 + 2 for the date and its gaps, 34. BAR
    // puts its bar after 31 spaces.
    const std::string bar(31, ' '), plain(13, ' '), dated(34, ' ');
    // The style names are given in lower, upper and mixed case, so the table also checks that case
    // does not matter. The empty extended line of EXT.ZIP tells the layouts apart: BAR keeps it as
    // a bar with no text, PLAIN and DATED drop it. GONE.ZIP is missing from DATED alone, which is
    // why that case expects a note.
    struct Case {
        const char* style;
        std::string list;
        std::string note;  // on standard error
    } cases[] = {
        {"bar",
         "ONE.ZIP       [0]  One line\r\n"
         "TWO.ZIP       [0]  Two lines\r\n" + bar + "| for the sysop\r\n" + bar + "| and the users\r\n" +
             "EXT.ZIP       [0]  With more\r\n" + bar + "| First line\r\n" + bar + "| \r\n" + bar + "| Third line\r\n" +
             "GONE.ZIP      [0]  Not on disk\r\n"
             "BACKUPTOOL.Z  [0]  Twelve characters, the text on the next line\r\n",
         ""},
        {"PLAIN",
         "ONE.ZIP      One line\r\n"
         "TWO.ZIP      Two lines\r\n" + plain + "for the sysop\r\n" + plain + "and the users\r\n" +
             "EXT.ZIP      With more\r\n" + plain + "First line\r\n" + plain + "Third line\r\n" +
             "GONE.ZIP     Not on disk\r\n"
             "BACKUPTOOL.Z Twelve characters, the text on the next line\r\n",
         ""},
        {"Dated",
         "ONE.ZIP           1234  07-03-96  One line\r\n"
         "TWO.ZIP              5  07-03-96  Two lines\r\n" + dated + "for the sysop\r\n" + dated + "and the users\r\n" +
             "EXT.ZIP             10  07-03-96  With more\r\n" + dated + "First line\r\n" + dated + "Third line\r\n" +
             "BACKUPTOOL.Z 123456789  07-03-96  Twelve characters, the text on the next line\r\n",
         "quillbox: 1 entry whose file is not on disk was left out of the DATED lists\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // A new BBS for each style, removed at the end of the round, so no list from the style
        // before can be taken for this one's.
        Make(Kinds());
        auto r = Run({"/D", std::string("/STYLE=") + c.style});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(FilesBbs("KINDS"), c.list);
        EXPECT_EQ(r.err, c.note);
        fs::remove_all(bbs.root);
    }
    // The classic layout stays as it always was.
    Make(Kinds());
    // The option is also accepted in lower case and with a colon in place of the equals sign.
    auto r = Run({"/D", "/style:classic"});
    EXPECT_EQ(r.exitCode, 0);
    // Just the opening 39 characters and the closing count are compared here. The count of 5
    // includes GONE.ZIP, which this layout keeps.
    EXPECT_EQ(FilesBbs("KINDS").substr(0, 39), "This is a FILES.BBS of the directory KI");
    EXPECT_NE(FilesBbs("KINDS").find("5 files processed.\r\n"), std::string::npos);
}

TEST_F(OtherReadersTest, TheMasterListOfTheSampleBbs) {
    Make(testkit::SampleBbs());
    testkit::WriteFileBytes(dir / "head.txt", "Files of the Sample BBS\r\n\r\n");
    testkit::WriteFileBytes(dir / "foot.txt", "-- the end --\r\n");
    // The classic text column: name 12, space, size 8, space, date 10, space, which makes 33.
    const std::string ind(33, ' ');
    // Without /NEW an area that has no files keeps its heading, so UPLOADS counts among the 3
    // areas. TETRIS.ARJ is not on disk, yet it is listed with size 0 and date 00-00-1980 and
    // counts among the 5 files.
    const std::string expected =
        "Files of the Sample BBS\r\n\r\n"
        "GAMES - Games for DOS\r\n"
        "---------------------\r\n"
        "CHESS.ZIP       48213 03-02-1994 Chess with a strong opponent\r\n" + ind + "Plays at club level.\r\n" +
        "DOOMSHR.ZIP   2394112 12-10-1993 The shareware episode\r\n" + ind +
        "Rip and tear through the first episode.\r\n" + ind + "\r\n" + ind +
        "Runs on any 386 with 4 MB of memory.\r\n" + ind + "-----------------------------------------\r\n" + ind +
        "Upload the registered version and lose your\r\n" + ind +
        "access!\r\n\r\n"
        "TETRIS.ARJ          0 00-00-1980 Falling blocks\r\n"
        "\r\n"
        "UTILS - Utilities and tools\r\n"
        "---------------------------\r\n"
        "LIST77.ZIP      93001 06-30-1995 The file viewer everyone uses\r\n" + ind +
        "Version 7.7, with the text and hex modes,\r\n" + ind + "and a search that ignores case.\r\n" +
        "PKZ204G.EXE    202574 02-01-1993 The archiver\r\n" + ind + "The standard archiver and its extractor.\r\n" +
        ind + "Self-extracting: run it in an empty\r\n" + ind + "directory.\r\n\r\n"
        "\r\n"
        "UPLOADS - New uploads (not yet checked)\r\n"
        "---------------------------------------\r\n"
        "\r\n"
        "5 files in 3 areas\r\n"
        "-- the end --\r\n";
    // The footer is given as --footer= here and as /FOOTER= in the second run; both spellings must
    // give the same list.
    auto r = Run({"/D", "/ALL=" + Master().string(), "/HEADER=" + (dir / "head.txt").string(),
                  "--footer=" + (dir / "foot.txt").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadText(Master()), expected);
    // To standard output: the list alone there, whole; the run's own lines on standard error.
    r = Run({"/D", "/ALL=-", "/HEADER=" + (dir / "head.txt").string(), "/FOOTER=" + (dir / "foot.txt").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, expected);
    // The first and last lines are checked because the run's progress and its summary must both
    // have moved to standard error, leaving the list on standard output whole.
    EXPECT_EQ(r.ErrLines().front(), "Finding SearchLight Main Config.");
    EXPECT_EQ(r.ErrLines().back(), "3 of 3 directories written, 5 files, 1 not on disk.");
    EXPECT_FALSE(fs::exists(bbs.home / "QBXALL.$$$"));
    // The area lists are the same either way.
    EXPECT_NE(FilesBbs("GAMES").find("3 files processed."), std::string::npos);
}

TEST_F(OtherReadersTest, NewFilesOnlyInTheMasterList) {
    std::time_t now = std::time(nullptr) - 24 * 3600;
    std::tm yesterday = *std::localtime(&now);
    DosDateTime y{static_cast<uint16_t>(yesterday.tm_year + 1900), static_cast<uint8_t>(yesterday.tm_mon + 1),
                  static_cast<uint8_t>(yesterday.tm_mday), 12, 0, 0};
    // Same day and month, one year back: far outside the window of either run below.
    DosDateTime lastYear = y;
    --lastYear.year;
    testkit::DemoBbsSpec plan;
    testkit::DemoArea fresh, stale;
    fresh.name = "FRESH";
    fresh.title = "Fresh";
    // GONE.ZIP carries yesterday's date but is not on disk, so the date in the plan alone does not
    // make an entry new.
    fresh.files = {{"NEW.ZIP", "from yesterday", "", "", {}, true, 1, y},
                   {"OLD.ZIP", "from last year", "", "", {}, true, 2, lastYear},
                   {"GONE.ZIP", "not on disk", "", "", {}, false, 0, y}};
    stale.name = "STALE";
    stale.title = "Stale";
    stale.files = {{"OLDER.ZIP", "last year too", "", "", {}, true, 3, lastYear}};
    plan.areas = {fresh, stale};
    plan.writeCommandFile = true;
    Make(plan);
    char date[16];
    std::snprintf(date, sizeof date, "%02u-%02u-%04u", y.month, y.day, y.year);
    auto r = Run({"/D", "/ALL=" + Master().string(), "/NEW=2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only the area that has new files, with only them.
    EXPECT_EQ(ReadText(Master()), "FRESH - Fresh\r\n-------------\r\nNEW.ZIP             1 " + std::string(date) +
                                      " from yesterday\r\n\r\n1 file in 1 area\r\n");
    // The area lists are never filtered.
    EXPECT_NE(FilesBbs("FRESH").find("3 files processed."), std::string::npos);
    // The classic count line has no singular form, unlike the master list's "1 file in 1 area".
    EXPECT_NE(FilesBbs("STALE").find("1 files processed."), std::string::npos);
    // One day: yesterday is no longer new.
    r = Run({"/D", "/ALL=" + Master().string(), "/NEW=1"});
    // Days are counted by the calendar, not as 24 hours: at 10:00 a file from yesterday noon is 22
    // hours old and still left out. A list with nothing in it is written all the same, with its
    // count line.
    EXPECT_EQ(ReadText(Master()), "0 files in 0 areas\r\n");
}

// Three failures on one BBS, from the earliest to the most local: exit code 1 before any list is
// touched, 2 when the run breaks off, 3 when it finishes without an area. The order matters, since
// the data file is first cut short and then removed, and the old area list planted at the start
// must last through all three.
TEST_F(OtherReadersTest, WhatAFailedRunLeavesOfTheLists) {
    Make(Kinds());
    const std::string oldList = "the previous list\r\n", oldMaster = "the previous master list\r\n";
    testkit::WriteFileBytes(bbs.FilesDir("KINDS") / "FILES.BBS", oldList);
    testkit::WriteFileBytes(Master(), oldMaster);
    // A header that cannot be read: nothing is touched.
    auto r = Run({"/D", "/STYLE=DATED", "/ALL=" + Master().string(), "/HEADER=" + (dir / "none.txt").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: the /HEADER file " + (dir / "none.txt").string() +
                                                      " cannot be read: file not found"}));
    // A read error in the walk: the run ends; both previous lists stay.
    testkit::ResizeFile(bbs.dirsDir / "KINDS.SL2", 268 + 256 * 2);
    // The data file now ends at 780 bytes, so reading fails partway through the area. The old
    // lists must still be whole and no .qbx file may remain, so output begun before the error
    // cannot show under the final names.
    r = Run({"/D", "/STYLE=DATED", "/ALL=" + Master().string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(FilesBbs("KINDS"), oldList);
    EXPECT_EQ(ReadText(Master()), oldMaster);
    EXPECT_TRUE(Temporaries().empty());
    // An area that cannot be written: named, and left out of the master list.
    fs::remove(bbs.dirsDir / "KINDS.SL2");
    r = Run({"/D", "/STYLE=BAR", "/ALL=" + Master().string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(FilesBbs("KINDS"), oldList);
    // Here the run goes on to its end, so the previous master list is replaced, by one that counts
    // no areas, while the area's own old list stays.
    EXPECT_EQ(ReadText(Master()), "0 files in 0 areas\r\n");
    EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
}  // namespace qbx
