/*
 * Compares the bytes the presenter writes with the text screen they have to reproduce. A test
 * alters VideoMemory, directly or through Console; Changed draws only when the interval allows it,
 * while Flush draws at once. The output collects in a string and is either matched byte for byte
 * or fed to VtScreen, whose cells are then held against the video memory. Clock and screen modes
 * are fakes, so intervals, resumes and interrupts come exactly when a test asks. Drawing must
 * first be announced by MarkDrawing or a console drawing call, and Finish ends it for good.
 */
#include "platform/terminal_presenter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/output_stream.h"
#include "platform/program_exit.h"
#include "platform/time_source.h"
#include "platform/video_memory.h"
#include "vt_screen.h"

namespace qbx::test {
namespace {

// DOS colours as the terminal must show them.
constexpr int kFg[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
// Eight entries are enough, as bit 7 of the attribute means blinking and not a bright background.
// The order is that of DOS, where 1 is blue and 4 is red; SGR has them the other way round, so
// index 1 gives 44 and index 4 gives 41.
constexpr int kBg[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// Notes how much output existed when the modes were entered and left, which lets a test prove the
// order of mode changes and drawing and not just that both took place.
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
    // Reading the flag clears it, so one resume is reported once.
    bool TakeResumed() override {
        bool r = resumed;
        resumed = false;
        return r;
    }
    void CheckInterrupt() override {
        ++checks;
        // Halt leaves by throwing ProgramExit, so the interrupt passes up through the presenter
        // and the video memory to the test.
        if (endOnCheck) Halt(130);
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
    int64_t CoarseResolution() const override { return coarse ? kTick : 0; }
    // Rounds down to a whole tick: 41.5 ms reads as 40 ms. The coarse time thus lags the precise
    // one by less than 4 ms and is not ahead of it.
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
        // Remembers a position instead of emptying the string, so the whole output stays available
        // for a test that replays it from the start.
        std::string s = out.text.substr(seen);
        seen = out.text.size();
        return s;
    }

    ::testing::AssertionResult TerminalShowsVideo(VtScreen& vt, std::string_view bytes) {
        // The terminal keeps its state between calls, so the bytes may be just the latest changes,
        // provided that all earlier ones were fed to the same VtScreen.
        vt.Feed(bytes);
        if (!vt.errors.empty()) return ::testing::AssertionFailure() << "terminal: " << vt.errors.front();
        for (int y = 1; y <= VideoMemory::Rows; ++y)
            for (int x = 1; x <= VideoMemory::Cols; ++x) {
                const VtCell& c = vt.At(x, y);
                uint8_t a = video.Attr(x, y);
                // Attribute 0x9F, for example, needs foreground 15 (97), background 1 (44) and
                // blinking.
                if (c.cp != Cp437CodePoint(video.Char(x, y)) || c.fg != kFg[a & 15] || c.bg != kBg[(a >> 4) & 7] ||
                    c.blink != ((a & 0x80) != 0))
                    return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") differs";
            }
        return ::testing::AssertionSuccess();
    }

    // Starts drawing on a screen of one colour.
    void TakeOver(uint8_t attr = 0x1F) {
        // The first drawing covers the whole screen; its bytes are dropped at the end so that the
        // next Fresh returns only what the test itself causes.
        video.Clear(attr);
        video.MarkDrawing();
        video.Changed();
        Fresh();
    }

    VideoMemory video;
    StringOutput out;
    FakeTimeSource time{FakeTimeSource::At(2024, 1, 1, 10, 0, 0), 0};
    CoarseTime clock{time};
    RecordingModes modes{out};
    // Declared after the video memory, output, clock and modes because it is built from them;
    // members are constructed in the order of their declaration.
    TerminalPresenter presenter{video, out, clock, &modes};
    std::size_t seen = 0;
};

// A start of -1 means the terminal's colours are unknown, so everything is set after a reset.
// Otherwise only the differing parts are sent: 0x07 to 0x71 changes foreground 7 to 1 and
// background 0 to 7, giving 34;47, while equal attributes give nothing.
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
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // wrongly count as below 0x20.
        for (char b : g) EXPECT_FALSE(static_cast<uint8_t>(b) < 0x20 || b == 0x7F) << "byte " << c;
    }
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
    // Even a flush must not draw yet, since messages alone do not announce drawing.
    presenter.Flush();
    EXPECT_EQ(out.text, "") << "nothing is drawn before the first drawing call";
    EXPECT_EQ(lines.text, "Checking configuration\nLoading areas\n");
    EXPECT_EQ(modes.enters, 0);

    console.GotoXY(30, 12);
    console.Write("\x01 Here");
    const std::string first = Fresh();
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
    // Each expected string depends on where the step before left the cursor, so the order of the
    // rows matters. After Y in column 42 the cursor is in 43, and X in column 60 needs a move of
    // 17. The step to (80, 25) goes down 11 rows without a column move, because the block in
    // column 79 left the cursor in 80.
    for (const Step& s : steps) {
        video.Put(s.x, s.y, s.ch, s.attr);
        presenter.Flush();
        EXPECT_EQ(Fresh(), s.bytes) << "(" << s.x << ", " << s.y << ")";
    }
}

TEST_F(PresenterTest, RandomChangesReachTheTerminalExactly) {
    // After a character in column 80 the cursor of an 80-column terminal waits at the edge, while
    // on a wider one it goes on to column 81. The output has to be right for both.
    for (int width : {80, 132}) {
        VideoMemory v;
        StringOutput o;
        FakeTimeSource t(0, 0);
        TerminalPresenter p(v, o, t);
        v.SetPresenter(&p);
        std::mt19937 rng(static_cast<unsigned>(width));
        for (std::size_t i = 0; i < v.Cells().size(); ++i) v.Cells()[i] = static_cast<uint8_t>(rng());
        v.MarkDrawing();
        p.Flush();
        VtScreen vt(width, 25);
        video.Cells() = v.Cells();  // the comparison reads the fixture's video memory
        ASSERT_TRUE(TerminalShowsVideo(vt, o.text)) << "full drawing, width " << width;
        for (int round = 0; round < 200; ++round) {
            o.text.clear();
            const int changes = 1 + static_cast<int>(rng() % 12);
            for (int k = 0; k < changes; ++k) {
                int x = 1 + static_cast<int>(rng() % 80), y = 1 + static_cast<int>(rng() % 25);
                // About two changes in three keep the cell's attribute, so both runs of one colour
                // and colour changes occur.
                v.Put(x, y, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() % 3 == 0 ? rng() : v.Attr(x, y)));
            }
            // The clock stands still in this test, so it flushes instead of waiting for the
            // interval to pass.
            p.Flush();
            video.Cells() = v.Cells();
            ASSERT_TRUE(TerminalShowsVideo(vt, o.text)) << "round " << round << ", width " << width;
            // Twelve changes may cost 360 bytes at most, far less than redrawing all 2000 cells.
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
    // The fake clock moves only when set, so the first drawing happens exactly at t0. At 38.5 ms
    // the coarse clock has advanced by 40 ms since then, although the interval has not passed; the
    // precise time must decide.
    const int64_t t0 = time.NanosNow();
    TakeOver();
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
        // Every step alters a new cell, so something is always waiting and an empty output can
        // only mean that it was held back.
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
    // This terminal is new, so it gets the whole output from the first drawing on.
    EXPECT_TRUE(TerminalShowsVideo(vt, out.text)) << "everything reached the terminal in the end";
}
INSTANTIATE_TEST_SUITE_P(Clocks, PresenterThrottleTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "WithACoarseClock" : "PreciseClockOnly"; });

TEST_F(PresenterTest, FinishLeavesTheScreenAndPutsTheCursorBelowIt) {
    TakeOver(0x4F);
    video.Put(5, 5, 'q', 0x4F);
    presenter.Changed();  // held back by the interval
    // Finish has to send the held-back cell first, then reset the colours and go to the last row
    // before the line feed.
    presenter.Finish();
    EXPECT_EQ(Fresh(), "\x1b[5;5Hq\x1b[0m\x1b[25H\r\n");
    EXPECT_EQ(modes.leaves, 1);
    EXPECT_EQ(modes.leftAt, out.text.size()) << "modes go back after the cursor is placed";
    // Thirty rows leave room below the picture, so the line feed moves to row 26 instead of
    // scrolling.
    VtScreen vt(80, 30);
    vt.Feed(out.text);
    EXPECT_TRUE(vt.errors.empty());
    EXPECT_EQ(vt.X(), 1);
    EXPECT_EQ(vt.Y(), 26);
    EXPECT_EQ(vt.At(5, 5).cp, 'q');

    video.Put(6, 6, 'r', 0x4F);
    presenter.Changed();
    presenter.Flush();
    presenter.Finish();
    EXPECT_EQ(Fresh(), "") << "nothing after the end";
    EXPECT_EQ(modes.leaves, 1);
}

TEST_F(PresenterTest, FinishWithoutDrawingWritesNothing) {
    video.Put(1, 1, 'x', 0x07);
    video.Changed();
    // The video memory did change, but drawing was not announced, so there is no screen to leave
    // either.
    presenter.Finish();
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(modes.enters + modes.leaves, 0);
}

TEST_F(PresenterTest, ScreenIsDrawnAnewAfterTheProgramWasContinued) {
    TakeOver();
    modes.resumed = true;
    video.Put(3, 3, 'k', 0x1F);
    // No time has passed since TakeOver, so this also shows that the redraw after a resume does
    // not wait for the interval.
    presenter.Changed();
    const std::string bytes = Fresh();
    EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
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
    // The cursor is moved before it is shown, so it does not appear at its old place.
    EXPECT_EQ(shown, "\x1b[5;10H\x1b[?25h");
    console.Write("abc");
    presenter.Flush();
    const std::string typed = Fresh();
    EXPECT_TRUE(TerminalShowsVideo(vt, shown + typed));
    EXPECT_TRUE(vt.cursorVisible);
    // Three characters written from column 10 leave the cursor in column 13.
    EXPECT_EQ(vt.X(), 13);
    EXPECT_EQ(vt.Y(), 5);
    EXPECT_EQ(typed.find("?25"), std::string::npos) << "shown once, not on every drawing";

    console.GotoXY(1, 25);
    presenter.Flush();
    vt.Feed(Fresh());
    EXPECT_EQ(vt.X(), 1);
    EXPECT_EQ(vt.Y(), 25) << "it follows the text output without a change of the cells";

    video.SetCursorVisible(false);
    presenter.Flush();
    EXPECT_EQ(Fresh(), "\x1b[?25l");
    presenter.Flush();
    EXPECT_EQ(Fresh(), "");
}

TEST_F(PresenterTest, EveryScreenChangeLooksForAnInterruptFlushesAndTheEndDoNot) {
    video.Changed();
    EXPECT_EQ(modes.checks, 1) << "also before the first drawing call";
    presenter.Flush();
    EXPECT_EQ(modes.checks, 1);
    TakeOver();
    // The setting stays on to the end of the test, so a check made by Finish or by the last
    // Changed would throw again.
    modes.endOnCheck = true;
    int code = -1;
    try {
        video.Put(1, 1, 'x', 0x07);
        video.Changed();
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 130);
    presenter.Finish();
    int before = modes.checks;
    EXPECT_NO_THROW(video.Changed()) << "nothing is drawn or checked after the end";
    EXPECT_EQ(modes.checks, before);
}

}  // namespace
}  // namespace qbx::test
