#include "driver/progress_screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/runtime/environment.h"
#include "platform/files/posix/fault_syscalls.h"
#include "platform/files/output_stream.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/runtime/time_source.h"

namespace qbx {
namespace {

// The progress lines over their mode's pop-up, on its blue background.
struct ProgressRig {
    ProgressRig() {
        video.Clear(0x1F);
        console.SetTextAttr(0x1F);
    }

    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    FakeDosSystem dos;
    DirectVideo direct{video, console, dos};
    FakeTimeSource time{0, 0};
    DosClock clock{time};
    ProgressScreens screens{console, direct, clock};
};

struct ProgressScreensTest : ::testing::Test, ProgressRig {
    void At(int hour, int minute) { time.Set(FakeTimeSource::At(2024, 5, 6, hour, minute, 30)); }

    // Text of row y from column x, n cells.
    std::string Text(int x, int y, int n) const {
        return video.RowText(y).substr(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(n));
    }
    // The attribute of every cell from x to x + n - 1 on row y, or -1 when they differ.
    int AttrOf(int x, int y, int n) const {
        int a = video.Attr(x, y);
        for (int i = 1; i < n; ++i)
            if (video.Attr(x + i, y) != a) return -1;
        return a;
    }
};

TEST_F(ProgressScreensTest, ClockShowsTwelveHourTimeAndElapsedMinutes) {
    struct Case {
        int hour, minute, startHour, startMinute;
        std::string clock, elapsed;
    } cases[] = {
        {14, 5, 14, 0, " 2 : 5 p.m.", " 0: 5"},
        {9, 30, 8, 0, " 9 :30 a.m.", " 1:30"},
        {12, 15, 12, 15, "12 :15 p.m.", " 0: 0"},
        {0, 7, 0, 0, " 0 : 7 a.m.", " 0: 7"},
        {23, 59, 10, 0, "11 :59 p.m.", "13:59"},
        {11, 3, 10, 58, "11 : 3 a.m.", " 0: 5"},
        // Past midnight: a day is added.
        {0, 10, 23, 50, " 0 :10 a.m.", " 0:20"},
        {1, 0, 22, 15, " 1 : 0 a.m.", " 2:45"},
    };
    for (const Case& c : cases) {
        screens.Area().startTime = {static_cast<uint16_t>(c.startHour), static_cast<uint16_t>(c.startMinute), 0, 0};
        At(c.hour, c.minute);
        screens.ShowClock();
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(Text(3, 5, 9), "Time :   ");
        EXPECT_EQ(AttrOf(3, 5, 9), 0x17);
        EXPECT_EQ(Text(12, 5, 11), c.clock);
        EXPECT_EQ(AttrOf(12, 5, 11), 0x1F);
        EXPECT_EQ(Text(23, 5, 18), "      Elapsed :   ");
        EXPECT_EQ(AttrOf(23, 5, 18), 0x17);
        EXPECT_EQ(Text(41, 5, 5), c.elapsed);
        EXPECT_EQ(AttrOf(41, 5, 5), 0x1F);
        EXPECT_EQ(console.WhereY(), 6) << "ends with a line end";
    }
}

TEST_F(ProgressScreensTest, BarRoundsHalfToEven) {
    struct Case {
        int32_t total, n, k;
    } cases[] = {
        {200, 3, 1},    {200, 5, 1},    {200, 1, 0},      {100, 1, 0},        {100, 3, 2},
        {100, 5, 2},    {100, 7, 4},    {200, 200, 50},   {200, 240, 60},     {0, 5, 0},
        {0, 0, 0},      {3, 1, 17},     {70000, 35000, 25}, {1'000'000, 999'999, 50}, {2'000'000'000, 1'000'000'000, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressScreens::BarLength(c.n, c.total), c.k) << c.n << " of " << c.total;
}

TEST_F(ProgressScreensTest, ProgressLine) {
    struct Case {
        int32_t total, n;
        int blocks, shades;
        std::string percent;
    } cases[] = {
        {200, 3, 1, 49, "  2%  "},    {200, 1, 0, 50, "  0%  "},   {100, 3, 2, 48, "  4%  "},
        {200, 200, 50, 0, "  100%  "}, {0, 7, 0, 50, "  0%  "},     {0, 0, 0, 50, "  0%  "},
        // More done than the total: a longer bar and no shade.
        {200, 240, 60, 0, "  120%  "},
    };
    for (const Case& c : cases) {
        video.Clear(0x1F);
        screens.Area().totalRecords = c.total;
        screens.ShowProgress(c.n);
        SCOPED_TRACE(testing::Message() << c.n << " of " << c.total);
        EXPECT_EQ(Text(3, 9, 7), "Done : ");
        EXPECT_EQ(AttrOf(3, 9, 7), 0x15);
        EXPECT_EQ(Text(10, 9, c.blocks), std::string(static_cast<std::size_t>(c.blocks), '\xDB'));
        if (c.blocks > 0) {
            EXPECT_EQ(AttrOf(10, 9, c.blocks), 0x7F);
        }
        const int shadeAt = 10 + c.blocks;
        EXPECT_EQ(Text(shadeAt, 9, c.shades), std::string(static_cast<std::size_t>(c.shades), '\xB1'));
        if (c.shades > 0) {
            EXPECT_EQ(AttrOf(shadeAt, 9, c.shades), 0x1F);
        }
        const int percentAt = shadeAt + c.shades;
        EXPECT_EQ(Text(percentAt, 9, static_cast<int>(c.percent.size())), c.percent);
        EXPECT_EQ(AttrOf(percentAt, 9, static_cast<int>(c.percent.size())), 0x1F);
        EXPECT_EQ(console.TextAttr() & 0x70, 0x10) << "the background is left blue";
        EXPECT_EQ(console.WhereY(), 9) << "no line end";
    }
}

TEST_F(ProgressScreensTest, RunawayCountKeepsTheBarInsideThePopUp) {
    video.Put(80, 9, 0xBA, 0x1F);
    screens.Area().totalRecords = 1;
    screens.ShowProgress(1'000'000);
    EXPECT_EQ(video.Char(80, 9), 0xBA) << "the right frame is kept";
    EXPECT_EQ(video.RowText(10), std::string(80, ' ')) << "nothing wraps to the next row";
    const std::string row = video.RowText(9);
    const std::size_t at = row.find("\xDB  100000000%  ");
    ASSERT_NE(at, std::string::npos) << "the bar, then the whole percentage";
    EXPECT_EQ(row.find_first_not_of('\xDB', 9), at + 1);
    EXPECT_LE(at + 1 + 14, 79u);
}

TEST_F(ProgressScreensTest, DirectoryCount) {
    screens.Area().name = "UPLOADS";
    screens.ShowDirectoryCount(3, -1);
    EXPECT_EQ(Text(3, 7, 19), "Directories done : ");
    EXPECT_EQ(AttrOf(3, 7, 19), 0x1B);
    EXPECT_EQ(Text(22, 7, 12), "3 of UNKNOWN");
    EXPECT_EQ(AttrOf(22, 7, 12), 0x1F);
    EXPECT_EQ(Text(34, 7, 16), "  Present Dir : ");
    EXPECT_EQ(AttrOf(34, 7, 16), 0x1B);
    EXPECT_EQ(Text(50, 7, 7), "UPLOADS");
    EXPECT_EQ(AttrOf(50, 7, 7), 0x1F);

    // Blue background set from any previous colours; the rest of the row up to the
    // frame is blanked, so no tail of a longer earlier name stays.
    console.SetTextAttr(0x47);
    video.Put(80, 7, 0xBA, 0x1F);
    screens.Area().name = "NEW";
    screens.ShowDirectoryCount(12, 345);
    EXPECT_EQ(video.RowText(7).substr(2, 77), "Directories done : 12 of 345  Present Dir : NEW" + std::string(30, ' '));
    EXPECT_EQ(AttrOf(47, 7, 33), 0x1F);
    EXPECT_EQ(video.Char(80, 7), 0xBA);
    EXPECT_EQ(video.Attr(3, 7), 0x1B);
    EXPECT_EQ(console.WhereY(), 7) << "no line end";

    // A long name stops short of the pop-up's right frame.
    video.Put(80, 7, 0xBA, 0x1F);
    screens.Area().name = CountedString(std::string(60, 'N'));
    screens.ShowDirectoryCount(1, 1);
    EXPECT_EQ(video.Char(79, 7), 'N');
    EXPECT_EQ(video.Char(80, 7), 0xBA);
    EXPECT_EQ(video.RowText(8), std::string(80, ' '));
}

TEST_F(ProgressScreensTest, StatusBlanksWhatALongerMessageLeft) {
    screens.ShowStatus(CountedString("Processing file description"));
    EXPECT_EQ(Text(3, 11, 9), "Status : ");
    EXPECT_EQ(AttrOf(3, 11, 9), 0x14);
    EXPECT_EQ(Text(12, 11, 27), "Processing file description");
    EXPECT_EQ(AttrOf(12, 11, 27 + 29), 0x1F);
    EXPECT_EQ(console.WhereX(), 1);
    EXPECT_EQ(console.WhereY(), 12);

    // Garbage beyond the 29 blanks stays: the old message was 30 characters longer.
    video.Put(12 + 3 + 29, 11, '#', 0x4E);
    screens.ShowStatus(CountedString("Abc"));
    EXPECT_EQ(Text(12, 11, 3 + 29), "Abc" + std::string(29, ' '));
    EXPECT_EQ(video.Char(44, 11), '#');

    // A message too long for the line is cut short of the right frame.
    video.Put(80, 11, 0xBA, 0x1F);
    const std::string saving = "Flushing buffers and saving C:\\SEARCHLT\\FILES\\UPLOADS\\FILES.BBS";
    screens.ShowStatus(CountedString(saving));
    EXPECT_EQ(Text(12, 11, 68), saving + std::string(68 - saving.size(), ' '));
    EXPECT_EQ(video.Char(80, 11), 0xBA);
    EXPECT_EQ(video.RowText(12), std::string(80, ' '));
}

TEST(ProgressScreensMessageTest, AProblemStaysUntilTheNextStatusWhichTakesTheRowUpToTheFrame) {
    ProgressRig rig;
    // A console that draws, as on a terminal.
    Console shown(rig.video, rig.out, rig.out, false);
    ProgressScreens screens(shown, rig.direct, rig.clock);
    shown.ClrScr();
    shown.SetMessageRow(MessageRow{.row = 11, .first = 3, .last = 79, .attr = 0x1F, .keepErrors = true});
    shown.SetTextAttr(0x1F);
    rig.video.Put(1, 11, 0xBA, 0x1F);
    rig.video.Put(80, 11, 0xBA, 0x1F);
    const std::string problem = "GAMES not written: C:\\BBS\\DIRS\\GAMES.SL2 (/srv/bbs/DIRS/GAMES.SL2): file not found";
    auto row = [&] { return rig.video.RowText(11).substr(2, 77); };
    auto pad = [](std::string s) {
        s.resize(77, ' ');
        return s;
    };
    for (int entry = 0; entry < 3; ++entry) {
        screens.ShowStatus("Seeking head of file list");
        screens.ShowStatus("Processing file description");
        EXPECT_EQ(row(), pad("Status : Processing file description")) << entry;
        shown.ErrorMessage(problem);
        EXPECT_EQ(row(), problem.substr(0, 77)) << "it stays until the next status; " << entry;
        screens.ShowStatus("Seeking head of file list");
        // None of the problem's tail is left.
        EXPECT_EQ(row(), pad("Status : Seeking head of file list")) << entry;
        EXPECT_EQ(rig.video.Char(1, 11), 0xBA);
        EXPECT_EQ(rig.video.Char(80, 11), 0xBA);
        EXPECT_EQ(rig.video.RowText(12), std::string(80, ' ')) << "nothing wrapped or scrolled";
    }
}

TEST_F(ProgressScreensTest, TitleScreen) {
    console.SetTextAttr(0x1E);
    screens.ShowTitleScreen();
    const std::string notice = "For the latest version of this program, freq QUILLBOX from 1:234/567";
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            uint8_t ch = ' ', attr = 0x7E;  // cleared on light grey, the foreground kept
            if (y >= 2 && y <= 24) ch = 0xB0, attr = 0x71;
            if (y == 1 && x >= 22 && x <= 32) ch = static_cast<uint8_t>("SearchLight"[x - 22]), attr = 0x74;
            if (y == 1 && x >= 33 && x <= 59)
                ch = static_cast<uint8_t>(" File Description Extractor"[x - 33]), attr = 0x71;
            if (y == 17 && x >= 27 && x <= 36) ch = static_cast<uint8_t>("By Orvanex"[x - 27]), attr = 0x74;
            if (y == 25 && x >= 7 && x < 7 + static_cast<int>(notice.size()))
                ch = static_cast<uint8_t>(notice[static_cast<std::size_t>(x - 7)]), attr = 0x70;
            ASSERT_EQ(video.Char(x, y), ch) << "(" << x << ", " << y << ")";
            ASSERT_EQ(video.Attr(x, y), attr) << "(" << x << ", " << y << ")";
        }
    EXPECT_LT(6 + static_cast<int>(notice.size()), 80) << "the notice ends before the last column";
    EXPECT_EQ(console.TextAttr(), 0x0F);
    EXPECT_TRUE(out.text.empty()) << "a drawn screen is not written in line mode";
}

}  // namespace
}  // namespace qbx

namespace qbx {
namespace {

// The progress lines with a list under way, all drawn at once.
struct ScreenRig : ProgressRig {
    ScreenRig() {
        screens.Area().totalRecords = 200;
        time.Set(FakeTimeSource::At(2024, 5, 6, 10, 20, 30));
    }
    void DrawAll() {
        screens.ShowProgress(37);
        screens.ShowClock();
        screens.ShowStatus("Processing file description");
    }
};

// A line drawn again with the same values is skipped, so it must still come out as a
// drawing would: redrawn where something else overwrote the row or the colours in
// force changed, and with the cursor and colours the drawing would have left. The
// reference draws on a fresh screen each time, so it never skips.
TEST(ProgressScreensRedrawTest, ALineDrawnAgainLooksAsIfDrawnAfterAnythingElseChanged) {
    struct Step {
        const char* what;
        std::function<void(ScreenRig&)> between;
    };
    const Step steps[] = {
        {"nothing", [](ScreenRig&) {}},
        {"rows overwritten",
         [](ScreenRig& t) {
             t.video.Put(10, 9, 'x', 0x07);
             t.video.Put(12, 11, 'x', 0x07);
             t.video.Put(5, 5, 'x', 0x07);
         }},
        {"background changed", [](ScreenRig& t) { t.console.TextBackground(4); }},
        {"cursor and colours moved",
         [](ScreenRig& t) {
             t.console.GotoXY(40, 20);
             t.console.SetTextAttr(0x4E);
         }},
    };
    for (const Step& s : steps) {
        ScreenRig twice, once;
        twice.DrawAll();
        once.DrawAll();
        s.between(twice);
        s.between(once);
        twice.DrawAll();
        // The reference forgets what it drew: a fresh rig with the same screen.
        ScreenRig reference;
        reference.video.Cells() = once.video.Cells();
        reference.console.GotoXY(once.console.WhereX(), once.console.WhereY());
        reference.console.SetTextAttr(once.console.TextAttr());
        reference.DrawAll();
        EXPECT_EQ(twice.video.Cells(), reference.video.Cells()) << s.what;
        EXPECT_EQ(twice.console.WhereX(), reference.console.WhereX()) << s.what;
        EXPECT_EQ(twice.console.WhereY(), reference.console.WhereY()) << s.what;
        EXPECT_EQ(twice.console.TextAttr(), reference.console.TextAttr()) << s.what;
    }
}

// The walk shows two messages in turn, and a message drawn before over the row as it
// stands is put back rather than drawn: each showing must come out as a drawing on a
// screen that never saw the status line would.
TEST(ProgressScreensRedrawTest, MessagesShownInTurnLookAsIfEachWereDrawn) {
    const char* seeking = "Seeking head of file list";
    const char* processing = "Processing file description";
    struct Step {
        const char* message;
        std::function<void(ScreenRig&)> before;  // done to the screen first
    };
    auto none = [](ScreenRig&) {};
    const Step steps[] = {
        {processing, none},
        {seeking, none},
        {processing, none},
        {seeking, none},
        {processing, none},
        {seeking, [](ScreenRig& t) { t.video.Put(70, 11, 'x', 0x07); }},  // past both messages
        {processing, none},
        {seeking, none},
        {processing, [](ScreenRig& t) { t.console.TextBackground(4); }},
        {seeking, none},
        {processing, none},
        {"Abc", none},
        {seeking, none},
        {processing, none},
    };
    ScreenRig shown;
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        s.before(shown);
        ScreenRig reference;
        reference.video.Cells() = shown.video.Cells();
        reference.console.GotoXY(shown.console.WhereX(), shown.console.WhereY());
        reference.console.SetTextAttr(shown.console.TextAttr());
        shown.screens.ShowStatus(s.message);
        reference.screens.ShowStatus(s.message);
        EXPECT_EQ(shown.video.Cells(), reference.video.Cells()) << "step " << n;
        EXPECT_EQ(shown.console.WhereX(), reference.console.WhereX()) << "step " << n;
        EXPECT_EQ(shown.console.WhereY(), reference.console.WhereY()) << "step " << n;
        EXPECT_EQ(shown.console.TextAttr(), reference.console.TextAttr()) << "step " << n;
    }
}

}  // namespace
}  // namespace qbx
