/*
 * Checks the bytes a TerminalPresenter writes when the video memory changes, partly as exact
 * sequences and partly by feeding them to a VtScreen and comparing its cells with the video
 * memory. The fixture joins video memory, a string as output, a fake clock and recorded screen
 * modes; tests change cells, call Changed or Flush, and take the new output with Fresh. Nothing is
 * drawn until MarkDrawing or a drawing call. After that Changed draws at most every 40 ms, Flush
 * draws at once, and Finish ends all output. As the clock moves only when a test sets it, a change
 * right after a drawing is held back.
 */
#include "platform/terminal/terminal_presenter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/terminal/console.h"
#include "platform/runtime/cp437.h"
#include "platform/files/output_stream.h"
#include "driver/program_end.h"
#include "platform/terminal/terminal_ends.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/video_memory.h"
#include "vt_screen.h"

namespace qbx::test {
namespace {

// DOS colours as the terminal must show them.
constexpr int kFg[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
// Indexed by bits 4 to 6 of the attribute, the foreground table by bits 0 to 3; bit 7 is blinking.
// Attribute 1Fh therefore has to show as 97 on 44.
constexpr int kBg[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// Takes the place of the terminal's modes. It notes how often they were entered and left and how
// long the output was at that moment, so a test can check the order of mode changes and drawing.
class RecordingModes final : public ScreenModes {
public:
    explicit RecordingModes(const StringOutput& out) : out_(out) {}
    void EnterScreen() override {
        ++enters;
        enteredAt = out_.text.size();
    }
    void LeaveScreen() override {
        ++leaves;
        leftAt = out_.text.size();
    }
    // Reports a continued program once: asking clears the flag, so one event leads to one redraw.
    // TakeResized works the same way.
    bool TakeResumed() override {
        bool r = resumed;
        resumed = false;
        return r;
    }
    bool TakeResized() override {
        bool r = resized;
        resized = false;
        return r;
    }
    TerminalSize Size() const override { return size; }
    // The window changes its size, as SIGWINCH tells.
    void Resize(int cols, int rows) {
        // Size and flag are set together, since the flag is what tells the presenter to ask for
        // the size again.
        size = {cols, rows};
        resized = true;
    }
    TerminalSize size;
    bool resized = false;
    void CheckInterrupt() override {
        ++checks;
        // Lets a test play a noted signal: with the switch on, the next check throws out of
        // whatever screen change led to it.
        if (endOnCheck) throw Interrupted{};
    }
    int checks = 0;
    bool endOnCheck = false;
    int enters = 0, leaves = 0;
    std::size_t enteredAt = 0, leftAt = 0;
    bool resumed = false;

private:
    const StringOutput& out_;
};

// The fake clock, with a coarse reading as the host's: the precise time as of the
// last 4 ms tick, when `coarse` is on.
class CoarseTime final : public TimeSource {
public:
    explicit CoarseTime(FakeTimeSource& fine) : fine_(fine) {}
    LocalTime Now() override { return fine_.Now(); }
    int64_t Elapsed() override { return fine_.Elapsed(); }
    // A resolution of 0 stands for a clock without a coarse reading, so one class serves both
    // kinds of run.
    int64_t CoarseResolution() const override { return coarse ? kTick : 0; }
    // Integer division rounds down to the tick: 5.5 ms reads as 4 ms. The coarse time is never
    // ahead of the precise one and lags by less than one tick.
    int64_t ElapsedCoarse() override { return fine_.NanosNow() / kTick * kTick; }
    void Sleep(int64_t nanoseconds) override { fine_.Sleep(nanoseconds); }
    bool coarse = false;

private:
    static constexpr int64_t kTick = 4'000'000;
    FakeTimeSource& fine_;
};

struct PresenterTest : ::testing::Test {
    PresenterTest() { video.SetPresenter(&presenter); }

    // Output written since the last call.
    std::string Fresh() {
        // Counts on the output only growing. Clearing the text in a test would leave the mark
        // beyond its end.
        std::string s = out.text.substr(seen);
        seen = out.text.size();
        return s;
    }

    // The terminal shows the video memory's first `rows` rows (a terminal of 24 rows
    // all it has room for).
    ::testing::AssertionResult TerminalShowsVideo(VtScreen& vt, std::string_view bytes, int rows = VideoMemory::Rows) {
        // The emulated terminal keeps its state between calls, so each piece of output must be fed
        // once and in order. An error it reports counts before any cell is compared.
        vt.Feed(bytes);
        if (!vt.errors.empty()) return ::testing::AssertionFailure() << "terminal: " << vt.errors.front();
        for (int y = 1; y <= rows; ++y)
            for (int x = 1; x <= VideoMemory::Cols; ++x) {
                const VtCell& c = vt.At(x, y);
                // The attribute is taken apart with the tables above: low four bits for the
                // foreground, the next three for the background, the top bit for blinking.
                uint8_t a = video.Attr(x, y);
                if (c.cp != Cp437CodePoint(video.Char(x, y)) || c.fg != kFg[a & 15] || c.bg != kBg[(a >> 4) & 7] ||
                    c.blink != ((a & 0x80) != 0))
                    return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") differs";
            }
        return ::testing::AssertionSuccess();
    }

    // Starts drawing on a screen of one colour.
    void TakeOver(uint8_t attr = 0x1F) {
        // The first Changed after MarkDrawing draws the full screen, and Fresh drops those bytes.
        // It also starts the 40 ms interval, so a Changed that follows with the clock unmoved is
        // normally held back.
        video.Clear(attr);
        video.MarkDrawing();
        video.Changed();
        Fresh();
    }

    // The order of these members matters: clock, modes and presenter are built from references to
    // the ones before them, and the presenter is destroyed first.
    VideoMemory video;
    StringOutput out;
    FakeTimeSource time{FakeTimeSource::At(2024, 1, 1, 10, 0, 0), 0};
    CoarseTime clock{time};
    RecordingModes modes{out};
    TerminalPresenter presenter{video, out, clock, &modes};
    std::size_t seen = 0;
};

// A start of -1 means the terminal's colours are unknown, so the sequence begins with a reset and
// names everything. From a known attribute only what differs is sent: 07h to 71h changes both
// colours and gives 34;47, and 1Fh to 9Fh differs only in bit 7 and gives 5.
TEST(TerminalPresenterTables, DosColoursToSgr) {
    struct Case {
        int from;
        uint8_t to;
        std::string sgr;
    } cases[] = {
        {-1, 0x1F, "\x1b[0;97;44m"},  {-1, 0x07, "\x1b[0;37;40m"}, {-1, 0x8E, "\x1b[0;93;40;5m"},
        {0x07, 0x01, "\x1b[34m"},     {0x07, 0x04, "\x1b[31m"},    {0x07, 0x06, "\x1b[33m"},
        {0x07, 0x03, "\x1b[36m"},     {0x07, 0x08, "\x1b[90m"},    {0x07, 0x0C, "\x1b[91m"},
        {0x07, 0x47, "\x1b[41m"},     {0x07, 0x17, "\x1b[44m"},    {0x07, 0x67, "\x1b[43m"},
        {0x07, 0x71, "\x1b[34;47m"},  {0x07, 0x87, "\x1b[5m"},     {0x87, 0x07, "\x1b[25m"},
        {0x1F, 0x1F, ""},             {0x1F, 0x9F, "\x1b[5m"},     {0x74, 0x70, "\x1b[30m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalPresenter::SgrChange(c.from, c.to), c.sgr) << std::hex << c.from << " to " << int(c.to);
}

TEST(TerminalPresenterTables, EveryByteIsAGlyphNeverAControlByte) {
    for (int c = 0; c < 256; ++c) {
        const std::string& g = TerminalPresenter::Glyph(static_cast<uint8_t>(c));
        std::string want;
        AppendUtf8(want, Cp437CodePoint(static_cast<uint8_t>(c)));
        EXPECT_EQ(g, want) << c;
        // A control byte in the output would be obeyed by the terminal and not shown, and the
        // cursor position the presenter counts on would be wrong. So bytes such as 0Ah and 1Bh go
        // out as the pictures CP437 has for them.
        for (char b : g) EXPECT_FALSE(static_cast<uint8_t>(b) < 0x20 || b == 0x7F) << "byte " << c;
    }
    // Byte 0 is an empty cell and must still write a blank, or an old character would remain
    // there.
    EXPECT_EQ(TerminalPresenter::Glyph(0x00), " ");
    EXPECT_EQ(TerminalPresenter::Glyph(0x01), "\u263A");
    EXPECT_EQ(TerminalPresenter::Glyph(0x1B), "\u2190");
    EXPECT_EQ(TerminalPresenter::Glyph(0x0A), "\u25D9");
    EXPECT_EQ(TerminalPresenter::Glyph(0x7F), "\u2302");
    EXPECT_EQ(TerminalPresenter::Glyph(0xB0), "\u2591");
    EXPECT_EQ(TerminalPresenter::Glyph(0xC9), "\u2554");
    EXPECT_EQ(TerminalPresenter::Glyph(0xFF), "\u00A0");
}

TEST_F(PresenterTest, MessagesStayLinesUntilTheFirstDrawingCall) {
    StringOutput lines;
    Console console(video, lines, false);
    console.Message("Checking configuration");
    console.Message("Loading areas");
    // Not even a flush may draw at this stage: the terminal still shows plain lines, and its modes
    // are untouched.
    presenter.Flush();
    EXPECT_EQ(out.text, "") << "nothing is drawn before the first drawing call";
    EXPECT_EQ(lines.text, "Checking configuration\nLoading areas\n");
    EXPECT_EQ(modes.enters, 0);

    console.GotoXY(30, 12);
    // Byte 01h is written as a character here and must arrive as the smiling face, 263Ah.
    console.Write("\x01 Here");
    const std::string first = Fresh();
    // Reset, home and clear, in this order: the colours are set back first so that the clearing
    // does not use whatever colour the terminal had.
    ASSERT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the terminal is cleared first";
    EXPECT_EQ(modes.enters, 1);
    EXPECT_EQ(modes.enteredAt, 0u) << "modes are set before anything is drawn";
    VtScreen vt(80, 25);
    EXPECT_TRUE(TerminalShowsVideo(vt, first));
    EXPECT_EQ(vt.At(1, 1).cp, 'C') << "the earlier messages stand in the top rows";
    EXPECT_EQ(vt.At(1, 2).cp, 'L');
    EXPECT_EQ(vt.At(30, 12).cp, 0x263Au);
    EXPECT_EQ(lines.text, "Checking configuration\nLoading areas\n") << "no echo once the screen is shown";
    console.Message("Shown on the screen only");
    EXPECT_EQ(lines.text, "Checking configuration\nLoading areas\n");
}

TEST_F(PresenterTest, ChangedCellsOnlyWithShortMovesAndOnlyTheColourChanges) {
    TakeOver(0x1F);
    presenter.Flush();
    EXPECT_EQ(Fresh(), "") << "nothing changed, nothing written";

    // The steps build on each other, as each starts with the cursor and colour the last one left.
    // After Y in column 42 the cursor is in column 43, so reaching 60 takes a move of 17. After
    // the block in column 79 it is in column 80 of row 14, so row 25 is 11 down.
    struct Step {
        int x, y;
        uint8_t ch, attr;
        std::string bytes;
    } steps[] = {
        {40, 12, 'Z', 0x1F, "\x1b[12;40HZ"},
        {42, 12, 'Y', 0x1F, " Y"},                 // a one-cell gap is rewritten, not moved over
        {60, 12, 'X', 0x1F, "\x1b[17CX"},
        {1, 13, 'W', 0x1F, "\r\nW"},
        {1, 14, 'V', 0x1E, "\r\n\x1b[93mV"},      // the foreground alone changes
        {2, 14, 'U', 0x4E, "\x1b[41mU"},          // and then the background alone
        {79, 14, 0xDB, 0x4E, "\x1b[76C\xE2\x96\x88"},
        {80, 25, 0xBC, 0x1F, "\x1b[11B\x1b[97;44m\xE2\x95\x9D"},
        {10, 25, 'T', 0x1F, "\r\x1b[9CT"},          // the column after the last one is not known
        {10, 24, 'S', 0x1F, "\x1b[24;10HS"},
    };
    for (const Step& s : steps) {
        video.Put(s.x, s.y, s.ch, s.attr);
        // A flush, since the clock does not move and Changed would hold the step back.
        presenter.Flush();
        EXPECT_EQ(Fresh(), s.bytes) << "(" << s.x << ", " << s.y << ")";
    }
}

TEST_F(PresenterTest, RandomChangesReachTheTerminalExactly) {
    // At 80 columns the last cell of a row touches the terminal's edge, where the cursor's
    // position after writing is uncertain. At 132 it simply goes on to column 81. The drawing has
    // to be right in both cases.
    for (int width : {80, 132}) {
        VideoMemory v;
        StringOutput o;
        FakeTimeSource t(0, 0);
        TerminalPresenter p(v, o, t);
        v.SetPresenter(&p);
        // A fixed seed for each width, so a failing round can be repeated.
        std::mt19937 rng(static_cast<unsigned>(width));
        for (std::size_t i = 0; i < v.Cells().size(); ++i) v.Cells()[i] = static_cast<uint8_t>(rng());
        v.MarkDrawing();
        p.Flush();
        VtScreen vt(width, 25);
        video.Cells() = v.Cells();  // the comparison reads the fixture's video memory
        ASSERT_TRUE(TerminalShowsVideo(vt, o.text)) << "full drawing, width " << width;
        // Only the output is cleared between rounds. The emulated terminal keeps its cells, so a
        // change missed in one round still shows as a difference in that or a later comparison.
        for (int round = 0; round < 200; ++round) {
            o.text.clear();
            const int changes = 1 + static_cast<int>(rng() % 12);
            for (int k = 0; k < changes; ++k) {
                int x = 1 + static_cast<int>(rng() % 80), y = 1 + static_cast<int>(rng() % 25);
                // About a third of the changes get a new attribute; the others keep the cell's
                // own, so changes of the character alone are common too.
                v.Put(x, y, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() % 3 == 0 ? rng() : v.Attr(x, y)));
            }
            p.Flush();
            video.Cells() = v.Cells();
            ASSERT_TRUE(TerminalShowsVideo(vt, o.text)) << "round " << round << ", width " << width;
            // At most 12 changes a round allow 360 bytes, far less than the 2000 cells of a full
            // redraw would need.
            EXPECT_LE(o.text.size(), static_cast<std::size_t>(changes) * 30) << "only the changed cells";
        }
    }
}

// With a coarse clock too (whose look tells most changes that the interval has not
// passed): the same drawings at the same times.
struct PresenterThrottleTest : PresenterTest, ::testing::WithParamInterface<bool> {
    PresenterThrottleTest() { clock.coarse = GetParam(); }
};

TEST_P(PresenterThrottleTest, DrawsAtMostEvery40Milliseconds) {
    // Between two ticks of the coarse clock, so that it lags behind.
    time.Set(time.NanosNow() + 1'500'000);
    // The coarse clock reads 1.5 ms less than this. At 38.5 ms it ticks and seems to be 40 ms on
    // from its reading at t0, though the interval is not over. The coarse reading may thus rule a
    // drawing out, but only the precise time may allow one.
    const int64_t t0 = time.NanosNow();
    TakeOver();
    // The interval runs from the last drawing of either kind. The flush at 50 ms moves the next
    // drawing from 80 to 90 ms, which is why 60 ms draws nothing. The last step goes back from 90
    // to 80 ms and must draw, or a clock set back would freeze the screen.
    struct Step {
        int64_t at;          // nanoseconds after the first drawing
        bool flush;
        bool drawn;
    } steps[] = {
        {10'000'000, false, false},
        {36'000'000, false, false},
        {38'499'999, false, false},
        {38'500'000, false, false},  // the coarse clock has reached 40 ms after the tick before t0
        {39'999'999, false, false},
        {40'000'000, false, true},   // the changes held back go out together
        {40'000'001, false, false},
        {50'000'000, true, true},    // a flush always draws
        {60'000'000, false, false},  // and restarts the interval
        {90'000'000, false, true},
        {80'000'000, false, true},   // a clock set back counts as time gone by
    };
    int n = 0;
    for (const Step& s : steps) {
        time.Set(t0 + s.at);
        // Each step changes a new column, so something is always waiting to be drawn and an empty
        // output can only mean it was held back.
        video.Put(1 + n++, 5, 'a', 0x1F);
        if (s.flush)
            presenter.Flush();
        else
            presenter.Changed();
        EXPECT_EQ(!Fresh().empty(), s.drawn) << s.at;
    }
    video.Put(1, 6, 'b', 0x1F);
    video.Put(2, 6, 'c', 0x1F);
    presenter.Flush();
    VtScreen vt(80, 25);
    // Fed from the very first byte, the full drawing of TakeOver included, because the emulated
    // terminal starts out blank.
    EXPECT_TRUE(TerminalShowsVideo(vt, out.text)) << "everything reached the terminal in the end";
}
// Runs the whole sequence twice, with the coarse reading off and on, against the same expected
// times.
INSTANTIATE_TEST_SUITE_P(Clocks, PresenterThrottleTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "WithACoarseClock" : "PreciseClockOnly"; });

TEST_F(PresenterTest, FinishLeavesTheScreenAndPutsTheCursorWhereNothingScrolls) {
    // With a row below the screen the end moves to row 25 and then one line on, to row 26. On 25
    // rows that line break would scroll the title row away, so the last row is cleared instead; on
    // 24 rows the same is done with row 24. An unknown height is treated like a tall window.
    struct Case {
        int rows;  // of the terminal; 0 when not known
        std::string end;
        int cursorRow;
    } cases[] = {
        {0, "\x1b[5;5Hq\x1b[0m\x1b[25H\r\n", 26},
        {30, "\x1b[5;5Hq\x1b[0m\x1b[25H\r\n", 26},
        // No row below the screen: row 25 is cleared and the cursor stays on it.
        {25, "\x1b[5;5Hq\x1b[0m\x1b[25H\x1b[2K", 25},
        // Of 24 rows, the last one shown.
        {24, "\x1b[5;5Hq\x1b[0m\x1b[24H\x1b[2K", 24},
    };
    for (const Case& c : cases) {
        VideoMemory v;
        StringOutput o;
        RecordingModes m(o);
        m.size = {80, c.rows};
        TerminalPresenter p(v, o, time, &m);
        v.SetPresenter(&p);
        v.Clear(0x4F);
        for (int x = 1; x <= 80; ++x) v.Put(x, 1, 'T', 0x70);
        v.MarkDrawing();
        v.Changed();
        const std::size_t drawn = o.text.size();
        // Put in right after the first drawing, so it is still waiting when Finish is called. Each
        // expected ending therefore starts by drawing the q.
        v.Put(5, 5, 'q', 0x4F);
        v.Changed();  // held back by the interval
        p.Finish();
        EXPECT_EQ(o.text.substr(drawn), c.end) << c.rows;
        EXPECT_EQ(m.leaves, 1);
        EXPECT_EQ(m.leftAt, o.text.size()) << "modes go back after the cursor is placed";
        // For the unknown height the emulated terminal gets 30 rows, room enough for row 26.
        VtScreen vt(80, c.rows == 0 ? 30 : c.rows);
        vt.Feed(o.text);
        EXPECT_TRUE(vt.errors.empty()) << c.rows << ": " << vt.errors.front();
        EXPECT_EQ(vt.X(), 1);
        EXPECT_EQ(vt.Y(), c.cursorRow);
        EXPECT_EQ(vt.At(80, 1).cp, 'T') << "the title row stays";
        EXPECT_EQ(vt.At(5, 5).cp, 'q');

        // Change, flush and a second Finish after the end must neither write anything nor leave
        // the modes again, since the terminal now belongs to whoever called the program.
        v.Put(6, 6, 'r', 0x4F);
        v.Changed();
        p.Flush();
        p.Finish();
        EXPECT_EQ(o.text.size(), drawn + c.end.size()) << "nothing after the end";
        EXPECT_EQ(m.leaves, 1);
    }
}

TEST_F(PresenterTest, FinishWithoutDrawingWritesNothing) {
    // MarkDrawing is not called, so the modes were never entered and there is nothing for Finish
    // to undo.
    video.Put(1, 1, 'x', 0x07);
    video.Changed();
    presenter.Finish();
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(modes.enters + modes.leaves, 0);
}

TEST_F(PresenterTest, ScreenIsDrawnAnewAfterTheProgramWasContinued) {
    TakeOver();
    // After a stop and continue the terminal may show anything. The redraw must come at once,
    // although the clock has not moved since TakeOver and a plain change would be held back.
    modes.resumed = true;
    video.Put(3, 3, 'k', 0x1F);
    presenter.Changed();
    const std::string bytes = Fresh();
    EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    // A blank terminal: one that had seen the earlier drawing would hide cells missing from the
    // redraw.
    VtScreen vt(80, 25);
    EXPECT_TRUE(TerminalShowsVideo(vt, bytes)) << "all of it, not only the change";
}

TEST_F(PresenterTest, TheCursorIsShownOnlyWhileTheVideoCursorIsVisibleAndStandsOnIt) {
    VtScreen vt(80, 25);
    vt.cursorVisible = false;  // as the screen modes leave it
    Console console(video, out, false);
    console.ClrScr();
    vt.Feed(Fresh());
    console.GotoXY(10, 5);
    presenter.Flush();
    EXPECT_EQ(Fresh(), "") << "a hidden cursor is not moved";

    video.SetCursorVisible(true);
    presenter.Flush();
    const std::string shown = Fresh();
    // The cursor is placed first and then shown, so it does not flash up at an old position.
    EXPECT_EQ(shown, "\x1b[5;10H\x1b[?25h");
    console.Write("abc");
    presenter.Flush();
    const std::string typed = Fresh();
    // Both pieces are fed in one go, as the terminal has not seen the first one yet. Three letters
    // from column 10 leave the cursor in column 13.
    EXPECT_TRUE(TerminalShowsVideo(vt, shown + typed));
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.X(), 13);
    EXPECT_EQ(vt.Y(), 5);
    EXPECT_EQ(typed.find("?25"), std::string::npos) << "shown once, not on every drawing";

    // Changes no cell, so the flush has to compare the cursor's position as well as the cells.
    console.GotoXY(1, 25);
    presenter.Flush();
    vt.Feed(Fresh());
    EXPECT_EQ(vt.X(), 1);
    EXPECT_EQ(vt.Y(), 25) << "it follows the text output without a change of the cells";

    video.SetCursorVisible(false);
    presenter.Flush();
    EXPECT_EQ(Fresh(), "\x1b[?25l");
    // The cursor is hidden already, so it must not be hidden again on every flush.
    presenter.Flush();
    EXPECT_EQ(Fresh(), "");
}

TEST_F(PresenterTest, EveryScreenChangeLooksForAnInterruptFlushesAndTheEndDoNot) {
    video.Changed();
    EXPECT_EQ(modes.checks, 1) << "also before the first drawing call";
    presenter.Flush();
    EXPECT_EQ(modes.checks, 1);
    // Its own Changed also makes a check, so the throwing is switched on only afterwards.
    TakeOver();
    modes.endOnCheck = true;
    int code = -1;
    try {
        // The check throws Interrupted from inside Changed, and it comes out of here as a
        // ProgramExit with code 130.
        EndingAsDecided([&] {
            video.Put(1, 1, 'x', 0x07);
            video.Changed();
        });
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 130);
    // The check would still throw at this point. Finish has to get through all the same, or the
    // terminal could not be put back after an interrupt.
    presenter.Finish();
    int before = modes.checks;
    EXPECT_NO_THROW(video.Changed()) << "nothing is drawn or checked after the end";
    EXPECT_EQ(modes.checks, before);
}

TEST_F(PresenterTest, AResizeRedrawsEverythingAndASmallWindowHoldsTheScreen) {
    modes.size = {80, 25};
    TakeOver(0x1F);
    video.Put(10, 10, 'A', 0x1F);
    presenter.Flush();
    Fresh();

    // The limit is 80 columns and 24 rows, and both must be met: 80 x 23 and 79 x 24 each miss it
    // by one, 80 x 24 passes.
    struct Step {
        int cols, rows;
        std::string request;  // the line shown while the window is too small; empty: redrawn
    } steps[] = {
        {70, 20, "Please make the window at least 80 x 24 (it is 70 x 20)"},
        {80, 23, "Please make the window at least 80 x 24 (it is 80 x 23)"},
        {79, 24, "Please make the window at least 80 x 24 (it is 79 x 24)"},
        {40, 30, "Please make the window at least 80 x 24 (it is 40 x 30)"},  // cut to the width
        {100, 30, ""},
        {80, 24, ""},  // rows 1 to 24: the last one is left out, never drawn over row 24
        {80, 25, ""},  // a size that is still large enough: drawn anew all the same
    };
    int n = 0;
    for (const Step& s : steps) {
        modes.Resize(s.cols, s.rows);
        // A new cell for each step. Those changed while the window is too small must all appear in
        // the redraw at 100 x 30.
        video.Put(1 + n, 3, static_cast<uint8_t>('a' + n), 0x1E);
        ++n;
        // The clock stands still here, so this also shows that a resize is answered without
        // waiting for the interval.
        video.Changed();
        const std::string bytes = Fresh();
        if (!s.request.empty()) {
            // The request has 55 characters. At 40 columns only the first 40 go out, as the rest
            // would wrap into the next row.
            EXPECT_EQ(bytes, "\x1b[0m\x1b[H\x1b[2J" + s.request.substr(0, static_cast<std::size_t>(s.cols)));
            EXPECT_TRUE(presenter.Held());
            EXPECT_TRUE(video.ScreenHeld());
            // Nothing of the screen while it is held, however it changes.
            video.Put(2, 2, 'x', 0x4E);
            // The size has not changed since the request, so neither a change nor a flush may
            // repeat it.
            video.Changed();
            presenter.Flush();
            EXPECT_EQ(Fresh(), "") << s.cols << " x " << s.rows;
        } else {
            EXPECT_FALSE(presenter.Held());
            ASSERT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << s.cols << " x " << s.rows;
            VtScreen vt(s.cols, s.rows);
            // A terminal taller than the screen is compared over 25 rows, one of 24 rows over the
            // 24 it has.
            EXPECT_TRUE(TerminalShowsVideo(vt, bytes, std::min(s.rows, VideoMemory::Rows)))
                << "all of it, changes made meanwhile included; " << s.cols << " x " << s.rows;
        }
    }
    EXPECT_EQ(modes.enters, 1) << "the modes stay set through resizes";
}

TEST_F(PresenterTest, OnATerminalOf24RowsRow25IsNeverDrawnNorTheCursorPutThere) {
    // Row 25 exists in the video memory but not on this terminal. A move to it would stop at row
    // 24, and the text meant for it would overwrite that row.
    modes.size = {80, 24};
    EXPECT_EQ(video.ShownRows(), 25) << "before the first drawing nothing is known of the window";
    VtScreen vt(80, 24);
    vt.cursorVisible = false;
    video.Clear(0x1F);
    video.MarkDrawing();
    for (int x = 1; x <= 80; ++x) video.Put(x, 25, 'n', 0x70);
    video.Changed();
    EXPECT_EQ(video.ShownRows(), 24);
    // The last cells of rows 24 and 25 get different characters, so if the hidden row were drawn
    // over the visible one the comparison would show it.
    video.Put(80, 24, 's', 0x08);
    video.Put(80, 25, 'm', 0x08);
    video.SetCursorPosition(7, 25);
    video.SetCursorVisible(true);
    presenter.Flush();
    const std::string bytes = Fresh();
    EXPECT_TRUE(TerminalShowsVideo(vt, bytes, 24)) << "nothing of row 25 lands on row 24";
    EXPECT_EQ(bytes.find("?25h"), std::string::npos) << "no cursor where the terminal has no row";
    EXPECT_FALSE(vt.cursorVisible);

    // The cursor is still set visible in row 25 of the video memory, so the redraw for the taller
    // window has to bring it back together with that row.
    modes.Resize(80, 25);
    video.Changed();
    EXPECT_EQ(video.ShownRows(), 25);
    VtScreen tall(80, 25);
    EXPECT_TRUE(TerminalShowsVideo(tall, Fresh())) << "a taller window gets row 25 as well";
    EXPECT_TRUE(tall.cursorVisible);
    EXPECT_EQ(tall.Y(), 25);
}

TEST_F(PresenterTest, ASmallWindowAtTheFirstDrawingAsksAtOnceAndTheEndGoesBelowTheRequest) {
    modes.size = {60, 20};
    video.Put(1, 1, 'x', 0x1F);
    video.MarkDrawing();
    // The modes are entered even though only the request can be shown, since a later resize has to
    // find the terminal ready for drawing.
    video.Changed();
    EXPECT_EQ(modes.enters, 1);
    EXPECT_EQ(Fresh(), "\x1b[0m\x1b[H\x1b[2JPlease make the window at least 80 x 24 (it is 60 x 20)");
    EXPECT_TRUE(presenter.Held());
    presenter.Finish();
    // While the screen is held, the end does not go to row 25: it resets the colours and starts
    // the line below the request.
    EXPECT_EQ(Fresh(), "\x1b[0m\r\n");
    EXPECT_EQ(modes.leaves, 1);
}

TEST_F(PresenterTest, AResizeHidesACursorShownBeforeUntilItIsPlacedAgain) {
    modes.size = {80, 25};
    TakeOver();
    video.SetCursorPosition(10, 5);
    video.SetCursorVisible(true);
    presenter.Flush();
    VtScreen vt(80, 25);
    // Fed with the whole output, without using Fresh, whose mark therefore stays where TakeOver
    // left it.
    vt.Feed(out.text);
    ASSERT_TRUE(vt.cursorVisible);
    modes.Resize(70, 20);
    presenter.Flush();
    VtScreen small(70, 20);
    // The same bytes from the beginning, so the emulated terminal goes through the cursor being
    // shown and must then see it hidden again.
    small.Feed(out.text);
    EXPECT_FALSE(small.cursorVisible) << "no cursor over the request";
    modes.Resize(80, 25);
    presenter.Flush();
    // Fresh returns everything since TakeOver, so this terminal gets some bytes a second time.
    // That does no harm, because the last redraw clears the screen and places the cursor anew.
    vt.Feed(Fresh());
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.X(), 10);
    EXPECT_EQ(vt.Y(), 5);
}

// Reverse stands for a grey background under text of colour 0 to 8, so 71h and 78h get it and 7Fh
// does not. Changes between attributes on the same side of that rule send nothing, as from 1Fh to
// 4Eh; going from 71h to 1Fh sends 27 to end the reverse.
TEST(TerminalPresenterTables, WithoutColourOnlyReverseAndBlink) {
    struct Case {
        int from;
        uint8_t to;
        std::string sgr;
    } cases[] = {
        {-1, 0x1F, "\x1b[0m"},      {-1, 0x07, "\x1b[0m"},      {-1, 0x70, "\x1b[0;7m"},
        {-1, 0x71, "\x1b[0;7m"},    {-1, 0x78, "\x1b[0;7m"},    {-1, 0x7F, "\x1b[0m"},  // bright text on grey
        {-1, 0xF4, "\x1b[0;7;5m"},  {0x1F, 0x71, "\x1b[7m"},    {0x71, 0x1F, "\x1b[27m"},
        {0x1F, 0x4E, ""},            {0x1F, 0x9F, "\x1b[5m"},    {0x9F, 0x0F, "\x1b[25m"},
        {0x74, 0x70, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalPresenter::SgrChange(c.from, c.to, false), c.sgr)
            << std::hex << c.from << " to " << int(c.to);
}

// Every byte and attribute drawn under each of the terminal's capabilities: in ASCII
// nothing above 7Fh goes out, without colour no colour code does, and the terminal
// shows each cell's glyph.
TEST(TerminalPresenterCaps, WhatGoesOutFollowsTheCapabilities) {
    struct Case {
        const char* what;
        GlyphSet glyphs;
        bool colour;
    } cases[] = {
        {"UTF-8 and colour", GlyphSet::Utf8, true},
        {"ASCII", GlyphSet::Ascii, true},
        {"NO_COLOR", GlyphSet::Utf8, false},
        {"ASCII and NO_COLOR", GlyphSet::Ascii, false},
    };
    for (const Case& c : cases) {
        VideoMemory v;
        StringOutput o;
        FakeTimeSource t(0, 0);
        TerminalCaps caps;
        caps.glyphs = c.glyphs;
        caps.colour = c.colour;
        // No screen modes are given, so the presenter has to draw without them.
        TerminalPresenter p(v, o, t, nullptr, caps);
        v.SetPresenter(&p);
        // Fills all 2000 cells. The byte runs through all 256 values, and so does the attribute,
        // because 7 is odd and its multiples reach every value modulo 256.
        for (int i = 0; i < 80 * 25; ++i)
            v.Put(1 + i % 80, 1 + i / 80, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7));
        v.MarkDrawing();
        p.Flush();
        // Then 300 scattered changes, so the path that updates single cells is tested under the
        // same capabilities as the full drawing.
        for (int i = 0; i < 300; ++i)
            v.Put(1 + i % 80, 1 + (i * 3) % 25, static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i));
        p.Flush();
        VtScreen vt(80, 25);
        vt.Feed(o.text);
        EXPECT_TRUE(vt.errors.empty()) << c.what << ": " << vt.errors.front();
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                const uint8_t ch = v.Char(x, y), a = v.Attr(x, y);
                const uint32_t glyph = c.glyphs == GlyphSet::Utf8 ? Cp437CodePoint(ch) : uint32_t(AsciiGlyph(ch));
                ASSERT_EQ(vt.At(x, y).cp, glyph) << c.what << " (" << x << ", " << y << ")";
                if (!c.colour) {
                    // 39 and 49 are the terminal's default colours: without colour they must never
                    // have been changed.
                    ASSERT_EQ(vt.At(x, y).fg, 39) << c.what;
                    ASSERT_EQ(vt.At(x, y).bg, 49) << c.what;
                    // The rule of the table test above, applied to every cell: background 7 and
                    // foreground at most 8.
                    ASSERT_EQ(vt.At(x, y).reverse, ((a >> 4) & 7) == 7 && (a & 0x0F) <= 8) << c.what;
                }
                ASSERT_EQ(vt.At(x, y).blink, (a & 0x80) != 0) << c.what;
            }
        if (c.glyphs == GlyphSet::Ascii) {
            // Checks the raw bytes as well, escape sequences and text alike, and not only the
            // cells that came out of them.
            for (char b : o.text) ASSERT_LT(static_cast<uint8_t>(b), 0x80) << c.what;
        }
    }
}

}  // namespace
}  // namespace qbx::test
