// The master list's frame and its new files, through the built program: the /HEADER
// and /FOOTER files copied as lines whatever their line ends, one that cannot be read
// named as itself, and /NEW keeping the last days up to the end of today, never a
// file dated in the future.
#include <ctime>

#include "e2e/bbs_fixture.h"

namespace qbx {
namespace {

namespace fs = std::filesystem;

// Both paths lie in the test's own directory. The tests pass them to the program as full paths and
// read the result back from the same place.
class MasterListFrameTest : public test::BbsTest {
protected:
    fs::path Master() const { return dir / "ALL.TXT"; }
    fs::path Frame() const { return dir / "frame.txt"; }
};

// The header and footer options name the same file, so a single run checks the copy both above and
// below the list. The BBS is built once because nothing in it depends on the case; the frame file
// and the master list are written anew each time round.
TEST_F(MasterListFrameTest, HeaderAndFooterAreCopiedAsLines) {
    struct Case {
        const char* what;
        std::string bytes;
        // CR LF, a lone LF and a lone CR each end one line, and a last line without an end gets
        // one. The mixed case reads as a, empty, b, empty, c: five lines, all ending in CR LF.
        std::string lines;  // as the list has them
    } cases[] = {
        {"CR LF", "Welcome\r\nto the BBS\r\n", "Welcome\r\nto the BBS\r\n"},
        {"no line end at the end", "Welcome", "Welcome\r\n"},
        {"LF", "Line 1\nLine 2\n", "Line 1\r\nLine 2\r\n"},
        {"CR", "Line 1\rLine 2", "Line 1\r\nLine 2\r\n"},
        {"mixed, and empty lines", "a\r\n\nb\n\r\nc", "a\r\n\r\nb\r\n\r\nc\r\n"},
        {"a line end alone", "\n", "\r\n"},
        {"empty", "", ""},
        {"Ctrl-Z ends the text", "The end\r\n\x1A\x1A garbage", "The end\r\n"},
    };
    Make(OneArea("DOCS", {{"READ.ME", "Read me", "", "", {}, true, 12, {1996, 7, 3, 14, 5, 36}}}));
    // The rule is as long as the title above it, 16 characters here. The size ends in column 21: a
    // name field of 12, a space and a size field of 8.
    const std::string body = "DOCS - Area DOCS\r\n----------------\r\nREAD.ME            12 07-03-1996 Read me\r\n\r\n"
                             "1 file in 1 area\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::WriteFileBytes(Frame(), c.bytes);
        auto r = Run({"/D", "/ALL=" + Master().string(), "/HEADER=" + Frame().string(), "/FOOTER=" + Frame().string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The match is exact, so the program may put no blank line of its own between frame and
        // list. With an empty frame file the result is the body alone.
        EXPECT_EQ(ReadText(Master()), c.lines + body + c.lines);
    }
}

TEST_F(MasterListFrameTest, AHeaderOrFooterThatCannotBeReadIsNamedAndNothingIsWritten) {
    Make(OneArea("DOCS", {{"READ.ME", "Read me", "", "", {}, true, 12, {1996, 7, 3, 14, 5, 36}}}));
    testkit::WriteFileBytes(Frame(), "fine\r\n");
    fs::create_directory(dir / "adir");
    struct Case {
        const char* option;
        std::string path;
        std::string cause;
    } cases[] = {
        {"/HEADER", (dir / "none.txt").string(), "file not found"},
        {"/FOOTER", (dir / "none.txt").string(), "file not found"},
        {"/HEADER", (dir / "adir").string(), "it is a directory, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        testkit::WriteFileBytes(Master(), "the previous master list\r\n");
        // The option not under test gets the readable file, so the single error line expected
        // below can come from the bad path alone.
        const std::string other = std::string(c.option) == "/HEADER" ? "/FOOTER=" : "/HEADER=";
        auto r = Run({"/D", "/ALL=" + Master().string(), std::string(c.option) + "=" + c.path, other + Frame().string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: the " + std::string(c.option) + " file " + c.path +
                                                          " cannot be read: " + c.cause}));
        EXPECT_EQ(ReadText(Master()), "the previous master list\r\n");
        // The BBS is shared by the three cases, so an area list written in one would still be
        // there in the next. Its absence shows that the frame files are checked before the area
        // lists are written.
        EXPECT_FALSE(fs::exists(bbs.FilesDir("DOCS") / "FILES.BBS"));
    }
}

// Takes the calendar day from the local clock and the time of day from the arguments, so a test
// can place a file at the very edge of a day. The tm is copied because localtime returns a buffer
// it may use again.
DosDateTime DaysFromNow(int days, int hour, int minute) {
    std::time_t t = std::time(nullptr) + days * 24 * 3600;
    std::tm d = *std::localtime(&t);
    return {d.tm_year + 1900, d.tm_mon + 1, d.tm_mday, hour, minute, 0};
}

// With /NEW=2 the window is yesterday and today as whole days. Yesterday at 00:00 is the first
// minute inside and today at 23:59 the last, even when the run is earlier in the day. Noon two
// days ago is too old, and tomorrow at 00:00 is already the future.
TEST_F(MasterListFrameTest, NewFilesEndWithTodayAndFilesDatedLaterAreCounted) {
    const DosDateTime today = DaysFromNow(0, 23, 59), yesterday = DaysFromNow(-1, 0, 0),
                      tomorrow = DaysFromNow(1, 0, 0), lastDay = DaysFromNow(-2, 12, 0);
    Make(OneArea("NEWS", {
                             {"LATE.ZIP", "later today", "", "", {}, true, 1, today},
                             {"EARLY.ZIP", "yesterday", "", "", {}, true, 2, yesterday},
                             {"OLD.ZIP", "three days ago", "", "", {}, true, 3, lastDay},
                             {"SOON.ZIP", "tomorrow", "", "", {}, true, 4, tomorrow},
                             // A file dated 2200 has the last date DOS can hold.
                             {"FAR.ZIP", "far ahead", "", "", {}, true, 5, {2107, 12, 31, 23, 59, 58}},
                         }));
    auto r = Run({"/D", "/ALL=" + Master().string(), "/NEW=2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto date = [](const DosDateTime& d) {
        char text[40];
        std::snprintf(text, sizeof text, "%02d-%02d-%04d", d.month, d.day, d.year);
        return std::string(text);
    };
    EXPECT_EQ(ReadText(Master()), "NEWS - Area NEWS\r\n----------------\r\n"
                                  "LATE.ZIP            1 " + date(today) + " later today\r\n"
                                  "EARLY.ZIP           2 " + date(yesterday) + " yesterday\r\n"
                                  "\r\n2 files in 1 area\r\n");
    // SOON.ZIP and FAR.ZIP make the 2. OLD.ZIP is merely too old and goes unmentioned, and the
    // notice leaves the exit code at 0.
    EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"quillbox: 2 files are dated in the future (after today, " +
                                                      date(today) + ") and not counted as new"}));
    // The summary stays the run's last line.
    EXPECT_EQ(r.OutLines().back(), "1 of 1 directory written, 5 files.");
    // The area's own list is never filtered.
    EXPECT_NE(FilesBbs("NEWS").find("5 files processed.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qbx
