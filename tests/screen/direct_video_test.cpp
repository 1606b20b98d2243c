/*
 * Checks drawing straight into a simulated text screen of 80 columns by 25 rows, both counted from
 * 1. The usual pattern is to take a Snapshot, draw, make the same change by hand in the copy with
 * Set or SetAttr, and compare with ScreenIs, so a cell changed outside the expected area fails the
 * test too. An attribute has the background in the high four bits and the foreground in the low
 * four: 15 on 1 is 0x1F. Drawing is clipped to the screen, and an operation that writes something
 * reports one change to the presenter.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/direct_video.h"
#include "screen_fixture.h"

namespace qbx::test {
namespace {

using DirectVideoTest = ScreenFixture;

TEST_F(DirectVideoTest, InitScreenFindsTheScreenMemory) {
    struct Case {
        uint8_t desqviewAnswer;
        uint8_t mode;
        uint16_t desqviewSegment;
        bool underDesqview, colour;
        uint16_t memory, assumed;
    } cases[] = {
        {0xFF, 3, 0x5000, false, true, 0xB800, 0},
        {0xFF, 7, 0x5000, false, false, 0xB000, 0},
        // DESQview's buffer is used even on a colour screen.
        {0x01, 3, 0x5000, true, true, 0x5000, 0xB800},
        {0x00, 7, 0x6000, true, false, 0x6000, 0xB000},
    };
    for (const Case& c : cases) {
        // An answer of 0xFF means no DESQview. The segment is set in the fake even then, so the
        // results 0xB800 and 0xB000 show that it is not used, and videoBufferCalls that it is not
        // asked for.
        FakeDosSystem d;
        d.desqview = c.desqviewAnswer;
        d.desqviewVideoSegment = c.desqviewSegment;
        VideoMemory v;
        v.SetBiosMode(c.mode);
        DirectVideo dv(v, console, d);
        dv.InitScreen();
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " DESQview answer " << int(c.desqviewAnswer));
        EXPECT_EQ(dv.UnderDesqview, c.underDesqview);
        EXPECT_EQ(dv.StartMode, c.mode);
        EXPECT_EQ(dv.ColourScreen, c.colour);
        EXPECT_EQ(dv.ScreenMemory, c.memory);
        EXPECT_EQ(dv.ScreenCols, 80);
        EXPECT_EQ(d.videoBufferCalls, c.underDesqview ? 1 : 0);
        if (c.underDesqview) {
            EXPECT_EQ(d.lastAssumedSegment, c.assumed);
        }
    }
}

TEST_F(DirectVideoTest, FullWidthDoubleBox) {
    Cells want = Snapshot();
    // The arguments are left, top, right, bottom, frame style, foreground, background and shadow.
    direct.DrawBox(1, 3, 80, 13, 1, 15, 1, 0);
    Set(want, 1, 3, 0xC9, 0x1F);
    Set(want, 80, 3, 0xBB, 0x1F);
    Set(want, 1, 13, 0xC8, 0x1F);
    Set(want, 80, 13, 0xBC, 0x1F);
    for (int x = 2; x <= 79; ++x) {
        Set(want, x, 3, 0xCD, 0x1F);
        Set(want, x, 13, 0xCD, 0x1F);
    }
    for (int y = 4; y <= 12; ++y) {
        Set(want, 1, y, 0xBA, 0x1F);
        Set(want, 80, y, 0xBA, 0x1F);
        for (int x = 2; x <= 79; ++x) Set(want, x, y, ' ', 0x1F);
    }
    EXPECT_TRUE(ScreenIs(want));
}

TEST_F(DirectVideoTest, ShadowedSingleBox) {
    Cells want = Snapshot();
    direct.DrawBox(32, 2, 47, 24, 0, 15, 1, 1);
    Set(want, 32, 2, 0xDA, 0x1F);
    Set(want, 47, 2, 0xBF, 0x1F);
    Set(want, 32, 24, 0xC0, 0x1F);
    Set(want, 47, 24, 0xD9, 0x1F);
    for (int x = 33; x <= 46; ++x) {
        Set(want, x, 2, 0xC4, 0x1F);
        Set(want, x, 24, 0xC4, 0x1F);
    }
    for (int y = 3; y <= 23; ++y) {
        Set(want, 32, y, 0xB3, 0x1F);
        Set(want, 47, y, 0xB3, 0x1F);
        for (int x = 33; x <= 46; ++x) Set(want, x, y, ' ', 0x1F);
    }
    // The shadow keeps the characters under it.
    for (int y = 3; y <= 25; ++y) {
        // The shadow falls two columns to the right and one row down: columns 48 and 49 beside the
        // right edge at 47, from one row below the top edge to row 25.
        SetAttr(want, 48, y, 0x08);
        SetAttr(want, 49, y, 0x08);
    }
    // The bottom part starts two columns in from the left edge, at 32 + 2 = 34, and ends under the
    // right shadow at 49.
    for (int x = 34; x <= 49; ++x) SetAttr(want, x, 25, 0x08);
    EXPECT_TRUE(ScreenIs(want));
}

TEST_F(DirectVideoTest, EveryFrameStyleAndTouchingCorners) {
    for (uint8_t style = 0; style < 6; ++style) {
        FillPattern(style);
        Cells want = Snapshot();
        // A style holds the corners in the order top left, top right, bottom left, bottom right,
        // then the horizontal and the vertical line.
        const auto& f = FrameStyles[style];
        // Corners that touch: no horizontal line and no interior.
        direct.DrawBox(10, 5, 11, 8, style, 14, 4, 0);
        Set(want, 10, 5, f[0], 0x4E);
        Set(want, 11, 5, f[1], 0x4E);
        Set(want, 10, 8, f[2], 0x4E);
        Set(want, 11, 8, f[3], 0x4E);
        for (int y = 6; y <= 7; ++y) {
            Set(want, 10, y, f[5], 0x4E);
            Set(want, 11, y, f[5], 0x4E);
        }
        // A box of three rows: one row of interior between the edges.
        direct.DrawBox(20, 1, 23, 3, style, 7, 0, 0);
        Set(want, 20, 1, f[0], 0x07);
        Set(want, 23, 1, f[1], 0x07);
        Set(want, 20, 3, f[2], 0x07);
        Set(want, 23, 3, f[3], 0x07);
        for (int x = 21; x <= 22; ++x) {
            Set(want, x, 1, f[4], 0x07);
            Set(want, x, 3, f[4], 0x07);
            Set(want, x, 2, ' ', 0x07);
        }
        Set(want, 20, 2, f[5], 0x07);
        Set(want, 23, 2, f[5], 0x07);
        SCOPED_TRACE(testing::Message() << "style " << int(style));
        EXPECT_TRUE(ScreenIs(want));
    }
}

TEST_F(DirectVideoTest, CentredTexts) {
    // The text is first cut to the width of the span; then the start is x1 + width / 2 - length /
    // 2, with both halves rounded down. The nine characters of " Save as " between 2 and 78 start
    // at 2 + 77 / 2 - 9 / 2 = 2 + 38 - 4 = 36.
    struct Case {
        uint8_t x1, x2;
        std::string text;
        int start;         // column of the first character written; 0: nothing written
        std::string shown;
    } cases[] = {
        {1, 80, std::string(36, 'T'), 23, std::string(36, 'T')},
        {1, 80, "SL File Decription Manual-Extraction", 23, "SL File Decription Manual-Extraction"},
        {2, 78, " Save as ", 36, " Save as "},
        {10, 14, "ABCDEFGH", 10, "ABCDE"},   // longer than the span: cut, from x1
        {10, 14, "ABCDE", 10, "ABCDE"},
        {10, 13, "AB", 11, "AB"},
        {10, 14, "AB", 11, "AB"},
        {10, 10, "XYZ", 10, "X"},
        {5, 4, "Title", 0, ""},               // no width: nothing
        {9, 4, "Title", 0, ""},               // reversed span: nothing
    };
    for (const Case& c : cases) {
        FillPattern(c.x1 + c.x2);
        Cells want = Snapshot();
        direct.VidWriteCentred(c.x1, 7, c.x2, 15, 1, CountedString(c.text));
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            Set(want, c.start + static_cast<int>(i), 7, static_cast<uint8_t>(c.shown[i]), 0x1F);
        SCOPED_TRACE(c.text + " between " + std::to_string(c.x1) + " and " + std::to_string(c.x2));
        EXPECT_TRUE(ScreenIs(want));
    }
}

TEST_F(DirectVideoTest, CellOperationsAndClipping) {
    Cells want = Snapshot();
    direct.VidWriteStr(77, 1, 2, 3, CountedString("ABCDEF"));  // cut at the right edge
    for (int i = 0; i < 4; ++i) Set(want, 77 + i, 1, static_cast<uint8_t>('A' + i), 0x32);
    direct.VidPutChar(5, 5, 17, 1, '*');  // a foreground of 16 or more carries into the background
    // The attribute is a plain sum: 1 * 16 + 17 = 33 = 0x21, so the cell shows colour 1 on 2.
    Set(want, 5, 5, '*', 0x21);
    direct.VidHorizRun(78, 2, 7, 0, '-', 10);
    for (int x = 78; x <= 80; ++x) Set(want, x, 2, '-', 0x07);
    direct.VidVertRun(3, 23, 7, 0, '|', 10);  // stops at the last row
    for (int y = 23; y <= 25; ++y) Set(want, 3, y, '|', 0x07);
    direct.VidSetAttr(40, 10, 14, 2, 3);
    for (int x = 40; x <= 42; ++x) SetAttr(want, x, 10, 0x2E);
    direct.VidFillRect(60, 12, 62, 13, 1, 6, '#');
    for (int y = 12; y <= 13; ++y)
        for (int x = 60; x <= 62; ++x) Set(want, x, y, '#', 0x61);
    direct.VidFillRect(60, 15, 59, 16, 1, 6, '#');  // no width
    // The width 50 - 60 + 1 is -9, which would turn into 247 if it were kept in a byte.
    direct.VidFillRect(60, 17, 50, 18, 1, 6, '#');  // reversed: nothing, not some 250 cells
    direct.VidFillRect(60, 20, 62, 19, 1, 6, '#');  // no rows
    direct.VidHorizRun(1, 20, 1, 1, '!', 0);
    direct.VidShadow(70, 20, 79, 24);  // right shadow cut at the edge, bottom cut at row 25
    // The right shadow would take columns 80 and 81 and keeps only 80; the bottom one starts at 70
    // + 2 = 72.
    for (int y = 21; y <= 25; ++y) SetAttr(want, 80, y, 0x08);
    for (int x = 72; x <= 80; ++x) SetAttr(want, x, 25, 0x08);
    EXPECT_TRUE(ScreenIs(want));
}

TEST_F(DirectVideoTest, EachOperationMarksDrawingAndReportsOneChange) {
    EXPECT_FALSE(video.DrawingStarted());
    direct.VidHorizRun(1, 1, 7, 0, 'x', 0);
    direct.VidWriteCentred(5, 1, 4, 7, 0, CountedString("abc"));
    direct.VidPutChar(81, 1, 7, 0, 'x');
    EXPECT_EQ(presenter.changes, 0) << "an operation that writes nothing changes nothing";
    EXPECT_FALSE(video.DrawingStarted());
    direct.DrawBox(1, 3, 80, 13, 1, 15, 1, 1);
    EXPECT_TRUE(video.DrawingStarted());
    // The box draws frame, interior and shadow yet counts as one change, so its parts must not
    // report on their own. The three calls that follow bring the count to 4.
    EXPECT_EQ(presenter.changes, 1);
    direct.VidWriteStr(1, 1, 7, 0, CountedString("hello"));
    direct.VidFillRect(1, 1, 10, 10, 7, 0, ' ');
    direct.VidShadow(1, 1, 5, 5);
    EXPECT_EQ(presenter.changes, 4);
}

TEST_F(DirectVideoTest, FillAreaGoesThroughTheTextOutput) {
    Cells want = Snapshot();
    console.SetTextAttr(0x4E);
    // FillArea takes rows before columns: top, left, bottom, right. Foreground 1 on background 7
    // gives 0x71.
    direct.FillArea(2, 1, 24, 80, 1, 7, 0xB0);
    for (int y = 2; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) Set(want, x, y, 0xB0, 0x71);
    EXPECT_TRUE(ScreenIs(want));
    EXPECT_EQ(console.TextAttr(), 0x4E) << "the text attribute is kept";
    EXPECT_TRUE(out.text.empty()) << "drawing is not a message";

    // A foreground above 15 blinks; a background above 7 is that colour minus 8.
    direct.FillArea(3, 5, 3, 6, 17, 10, 'z');
    // 17 gives colour 1 and the blink bit, and 10 gives 10 - 8 = 2 as background, together 0x80 +
    // 0x20 + 0x01 = 0xA1. Nothing carries into the background here, unlike in VidPutChar.
    Set(want, 5, 3, 'z', 0xA1);
    Set(want, 6, 3, 'z', 0xA1);
    // Cells off the screen are left out, and nothing lands at the old cursor instead.
    direct.FillArea(0, 79, 1, 82, 2, 0, 'q');
    // Of rows 0 to 1 and columns 79 to 82, only two cells of row 1 lie on the screen.
    Set(want, 79, 1, 'q', 0x02);
    Set(want, 80, 1, 'q', 0x02);
    EXPECT_TRUE(ScreenIs(want));
}

}  // namespace
}  // namespace qbx::test
