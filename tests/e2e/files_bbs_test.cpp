/*
 * Checks the content of the lists written by /D, byte for byte: columns, dates, wrapped
 * descriptions, and what happens with odd names or missing files. A test describes one or more
 * areas, Make builds them, Run starts the program, and the resulting FILES.BBS is compared with
 * hand-written entries that List wraps in the surrounding text with the file count. The last test
 * sends the list to a full device instead and looks only at exit code and messages.
 */
#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

using testkit::DemoFile;

class FilesBbsTest : public test::BbsTest {};

// Printed as 07-03-1996 in the lists; the time of day does not appear there.
const DosDateTime kJuly3 = {1996, 7, 3, 12, 0, 0};

TEST_F(FilesBbsTest, EntriesAreWrittenByteForByte) {
    // The two long lines share 19 characters with LONG.ZIP's description and differ from each
    // other in the 20th, Q against T. This pins down how many characters are compared.
    std::string longLine = "0123456789012345678Q and then the text goes on past width";
    std::string sameTwentieth = "0123456789012345678T and here it goes on past the width.";
    // In order: name, description, two further lines, extended text, whether the file is on disk,
    // its size and its date.
    Make(OneArea("TEST", {
        {"README", "  Read me first  ", "", "", {}, true, 1234, kJuly3},
        {"NEWGAME.ZIP", "NEWGAME.ZIP", "NEWGAME.ZIP The best game", "", {}, true, 5, kJuly3},
        {"ACME.ZIP", "new game", "A new game by ACME", "", {}, true, 6, kJuly3},
        {"SAME.ZIP", "Same text", "Same text", "Line two is never written", {}, true, 7, kJuly3},
        {"TABS.ZIP", "Tab\there", "Col1\tCol2", "", {}, true, 8, kJuly3},
        {"LONG.ZIP", "0123456789012345678T", longLine, sameTwentieth, {}, true, 9, kJuly3},
        {"BACKUPTOOL.Z", "Twelve characters", "", "", {}, true, 123456789, {1999, 12, 31, 23, 59, 58}},
        {"TETRIS.ARJ", "Falling blocks", "", "", {}, false, 0, kJuly3},
        {"EXTEND.ZIP", "With more", "ignored", "ignored too", {"First line", "0", "Third\tline"}, true, 10,
         kJuly3},
    }));
    auto r = Run({"/D"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Where a line contains the description, as many characters as the description has are cut
    // from the line's start. For ACME.ZIP, "new game" is 8 long and "A new game by ACME" loses "A
    // new ga", leaving "me by ACME"; for SAME.ZIP nothing is left, so no line is written. A
    // nine-digit size overflows its 8 columns and moves the date one to the right. Extended text
    // replaces the two further lines, skips the line "0" and ends with a blank line.
    std::string entries =
        "README           1234 07-03-1996 Read me first\r\n"
        "NEWGAME.ZIP         5 07-03-1996 NEWGAME.ZIP\r\n" +
        test::kIndent + " The best game\r\n" +
        "ACME.ZIP            6 07-03-1996 new game\r\n" + test::kIndent + "me by ACME\r\n" +
        "SAME.ZIP            7 07-03-1996 Same text\r\n" +
        "TABS.ZIP            8 07-03-1996 Tab\there\r\n" + test::kIndent + "Col1 Col2\r\n" +
        "LONG.ZIP            9 07-03-1996 0123456789012345678T\r\n" +
        // The first line is wrapped: its head differs from the description in the 20th
        // character, so both parts are written. The second line's head matches there.
        test::kIndent + "0123456789012345678Q and then the text goes on past\r\n" + test::kIndent + "width\r\n" + test::kIndent + "width.\r\n" +
        "BACKUPTOOL.Z 123456789 12-31-1999 Twelve characters\r\n" +
        "TETRIS.ARJ          0 00-00-1980 Falling blocks\r\n" +
        "EXTEND.ZIP         10 07-03-1996 With more\r\n" + test::kIndent + "First line\r\n" + test::kIndent +
        "Third line\r\n\r\n";
    EXPECT_EQ(FilesBbs("TEST"), test::BbsTest::List("TEST", entries, 9));
    // TETRIS.ARJ is the one file not on disk. It is still listed, with size 0 and date 00-00-1980,
    // and still counted among the 9.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), "Done Processing Dir : TEST",
                                                       "TEST: 1 file not on disk"}));
}

TEST_F(FilesBbsTest, EmptyDuplicateAndMissingDirectories) {
    testkit::DemoBbsSpec plan;
    testkit::DemoArea empty, dups, nolist;
    empty.name = "EMPTY";
    dups.name = "DUPS";
    dups.files = {{"SAME.ZIP", "first", "", "", {}, true, 1, kJuly3}, {"SAME.ZIP", "second", "", "", {}, true, 1, kJuly3}};
    nolist.name = "NOLIST";
    // The area is configured and has its entry in QBX.CF, but its .SL2 file does not exist.
    nolist.writeFileList = false;
    plan.areas = {dups, empty, nolist};
    plan.writeCommandFile = true;
    Make(plan);
    auto r = Run({"/D"});
    ASSERT_EQ(r.exitCode, 3);
    // An empty directory is no failure: it gets a list with a count of 0.
    EXPECT_EQ(FilesBbs("EMPTY"), List("EMPTY", "", 0));
    // Entries with equal names are not merged. Both are written and counted, and both take their
    // size and date from the one file on disk.
    EXPECT_EQ(FilesBbs("DUPS"), List("DUPS",
                                     "SAME.ZIP            1 07-03-1996 first\r\n"
                                     "SAME.ZIP            1 07-03-1996 second\r\n",
                                     2));
    // A directory that cannot be opened gets no list, and is named.
    EXPECT_FALSE(std::filesystem::exists(bbs.FilesDir("NOLIST") / "FILES.BBS"));
    std::string problem = "NOLIST not written: C:\\BBS\\DIRS\\NOLIST.SL2 (" +
                          (bbs.home / "DIRS" / "NOLIST.SL2").string() + "): file not found";
    EXPECT_EQ(r.ErrLines().front(), "quillbox: " + problem);
    // The failure does not undo the two directories before it, and the log keeps the order of the
    // entries.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{test::StartEntry(), "Done Processing Dir : DUPS",
                                                       "Done Processing Dir : EMPTY", problem,
                                                       "1 of 3 directories not written; see " +
                                                           (dir / "bin" / "Quillbox.Log").string()}));
}

TEST_F(FilesBbsTest, AStoredNameIsOnlyEverOnePathComponent) {
    Make(OneArea("TEST", {
        {"..\\SECRET", "outside", "", "", {}, false, 0, kJuly3},
        {"../SECRET", "outside", "", "", {}, false, 0, kJuly3},
        {"..", "the parent", "", "", {}, false, 0, kJuly3},
        {std::string("A\0B", 3), "NUL", "", "", {}, false, 0, kJuly3},
    }));
    // Lies beside the area's own directory, where ..\SECRET would lead. Had the stored name been
    // followed as a path, the entry would show 777 instead of 0.
    testkit::WriteFileBytes(bbs.root / "FILES" / "SECRET", testkit::Bytes(777, 'x'));
    testkit::WriteFileBytes(bbs.root / "FILES" / "A", testkit::Bytes(55, 'x'));
    auto r = Run({"/D"});
    ASSERT_EQ(r.exitCode, 0);
    // Names are printed as stored, except that the NUL becomes a blank. The explicit length 3
    // above is needed to get that NUL into the string at all.
    EXPECT_EQ(FilesBbs("TEST"), List("TEST",
                                     "..\\SECRET           0 00-00-1980 outside\r\n"
                                     "../SECRET           0 00-00-1980 outside\r\n"
                                     "..                  0 00-00-1980 the parent\r\n"
                                     "A B                 0 00-00-1980 NUL\r\n",
                                     4));
}

TEST_F(FilesBbsTest, AListOnAFullDiskIsThatAreasProblem) {
    // A list larger than the output buffer fails at an entry, one that fits the buffer
    // when it is written out at the end: either way the area is named, and the run
    // ends with code 3.
    std::vector<DemoFile> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({"F" + std::to_string(i) + ".ZIP", "a file with a long enough line", "", "", {}, false, 0, kJuly3});
    // 2000 entries outgrow the buffer and fail during the walk, while a single one fails only at
    // the final flush.
    for (std::size_t files : {2000, 1}) {
        Make(OneArea("TEST", std::vector<DemoFile>(many.begin(), many.begin() + static_cast<long>(files))));
        // On Linux, writes to /dev/full fail as if no space were left, so no real disk has to be
        // filled.
        testkit::WriteCommandFile(bbs.home / "QBX.CF", {{"TEST", "/dev/full", "t"}});
        auto r = Run({"/D"});
        EXPECT_EQ(r.exitCode, 3) << files;
        // The noun follows the total: "1 of 1 directory" here, "1 of 3 directories" elsewhere.
        EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: TEST not written: /dev/full: disk full",
                                                          "quillbox: 1 of 1 directory not written; see " +
                                                              (dir / "bin" / "Quillbox.Log").string()}))
            << files;
    }
}

}  // namespace
}  // namespace qbx
