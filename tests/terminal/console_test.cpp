/*
 * Checks the two places console text can go: the cells of the video memory and the echoed output
 * stream. Most tests build a fresh Console over string outputs, make a few calls and compare the
 * exact text, so a missing or doubled line end fails. The last test covers the conversion from
 * code page 437 to UTF-8 by itself.
 */
#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "platform/runtime/cp437.h"

namespace qbx {
namespace {

// The write starts three columns from the right edge of the bottom row, so a single string meets
// both the wrap and the scroll. What was drawn on row 25 is then looked for on row 24.
TEST(ConsoleTest, WriteWrapsAtColumn80AndScrollsAtRow25) {
    VideoMemory video;
    StringOutput out;
    Console con(video, out, true);
    con.GotoXY(78, 25);
    con.Write("abcd");
    // "ab" fill 78-79... "c" lands in column 80, the wrap scrolls, "d" starts row 25.
    EXPECT_EQ(video.Char(78, 24), 'a');
    EXPECT_EQ(video.Char(80, 24), 'c');
    EXPECT_EQ(video.Char(1, 25), 'd');
    EXPECT_EQ(con.WhereX(), 2);
    EXPECT_EQ(con.WhereY(), 25);
    EXPECT_EQ(out.text, "");  // drawing is not echoed
}

// The steps build on each other, starting from 0x07. The background sits in the high half of the
// attribute and the foreground in the low half. Colour 17 is 16 + 1: the 16 sets the top bit, so
// 0x74 becomes 0xF1. Background 0 then keeps that bit (0x81), and a foreground below 16 clears it
// (0x0E).
TEST(ConsoleTest, ColourRulesKeepTheOtherHalf) {
    VideoMemory video;
    StringOutput out;
    Console con(video, out, true);
    struct Step {
        bool fg;
        uint8_t colour;
        uint8_t attr;
    } steps[] = {
        {false, 1, 0x17}, {true, 15, 0x1F}, {true, 4, 0x14}, {false, 15, 0x74},  // 15 counts as 7
        {true, 17, 0xF1}, {false, 0, 0x81}, {true, 14, 0x0E},
    };
    con.SetTextAttr(0x07);
    for (const Step& s : steps) {
        if (s.fg)
            con.TextColor(s.colour);
        else
            con.TextBackground(s.colour);
        EXPECT_EQ(con.TextAttr(), s.attr) << int(s.colour);
    }
}

TEST(ConsoleTest, MessagesAreEchoedAsLinesInTheTerminalsCharacters) {
    struct Case {
        GlyphSet glyphs;
        std::string out;
    } cases[] = {
        {GlyphSet::Utf8, "Please wait\nDone.\n\u2554\u2550\u2557 caf\u00e9 \u263a\u266a\n(R)ewrite?R\n(R)ewrite?\n"},
        {GlyphSet::Ascii, "Please wait\nDone.\n+-+ caf? ??\n(R)ewrite?R\n(R)ewrite?\n"},
    };
    for (const Case& c : cases) {
        VideoMemory video;
        StringOutput out;
        DisplayChoice lineMode;
        lineMode.caps.glyphs = c.glyphs;
        Console con(video, out, out, lineMode);
        // A "Please wait" ends its line before the next message; a question waits
        // for its answer on the same line.
        con.MessagePart("Please wait");
        con.Message("Done.");
        // The bytes 0x01 and 0x0D are drawn as glyphs, not obeyed as controls. In ASCII the box
        // corners become "+", the bar "-", and characters with no likeness "?".
        con.Message("\xC9\xCD\xBB caf\x82 \x01\x0D");
        con.Prompt("(R)ewrite?");
        con.Message("R");
        con.Prompt("(R)ewrite?");
        // The second question gets no answer, so this call supplies its line end.
        con.FinishMessages();
        EXPECT_EQ(out.text, c.out);
        EXPECT_EQ(video.RowText(1).substr(0, 16), "Please waitDone.") << "the screen keeps both on one row";
    }
}

// The line end that closes the open text goes to `out`, while the error goes to `err` alone.
// "next" therefore starts on a fresh line, with no blank one before it.
TEST(ConsoleTest, AnErrorEndsTheOpenLineFirst) {
    for (bool prompt : {false, true}) {
        VideoMemory video;
        StringOutput out, err;
        Console con(video, out, err, true);
        if (prompt)
            con.Prompt("Name?");
        else
            con.MessagePart("Please wait");
        con.ErrorMessage("READ Error");
        con.Message("next");
        EXPECT_EQ(out.text, std::string(prompt ? "Name?" : "Please wait") + "\nnext\n");
        EXPECT_EQ(err.text, "READ Error\n");
    }
}

TEST(ConsoleTest, OnATerminalMessagesStopEchoingOnceTheScreenIsDrawn) {
    VideoMemory video;
    StringOutput out;
    Console con(video, out, false);
    con.Message("early");
    // After this the text reaches only the screen, starting again at the top left.
    con.ClrScr();
    con.Message("late");
    EXPECT_EQ(out.text, "early\n");
    EXPECT_EQ(video.RowText(1).substr(0, 4), "late");
}

TEST(ConsoleTest, OnATerminalEchoedMessagesKeepTheirColours) {
    // Attribute 0x04 is red on black, which SGR writes as 31 and 40. Each piece of text is reset
    // before its line ends, so no colour runs on into later output. "plain" is written before any
    // colour is set and carries no codes.
    const std::string coloured = "plain\n\x1b[0;31;40m(R)ewrite?\x1b[0m\x1b[0;31;40mX\x1b[0m\n\n";
    const std::string plain = "plain\n(R)ewrite?X\n\n";
    struct Case {
        const char* what;
        bool terminal, outputIsTerminal, colour;
        std::string out;
    } cases[] = {
        {"on the terminal", true, true, true, coloured},
        {"line mode", false, true, true, plain},
        {"NO_COLOR", true, true, false, plain},
        // The screen is on /dev/tty; standard output is a file.
        {"output redirected", true, false, true, plain},
    };
    // Colour needs all three flags; each plain case switches off just one of them.
    for (const Case& c : cases) {
        VideoMemory video;
        StringOutput out;
        DisplayChoice d;
        d.terminal = c.terminal;
        d.outputIsTerminal = c.outputIsTerminal;
        d.caps.colour = c.colour;
        Console con(video, out, out, d);
        con.Message("plain");
        con.SetTextAttr(0x04);
        con.Prompt("(R)ewrite?");
        con.Message("X");
        con.SetTextAttr(0x1E);
        // An empty message gives a bare line end even with a colour set, hence the second "\n" in
        // both expected texts.
        con.Message("");
        EXPECT_EQ(out.text, c.out) << c.what;
    }
}

TEST(Cp437Test, EveryByteIsAGlyph) {
    struct Case {
        uint8_t byte;
        const char* utf8;
    } cases[] = {{0x00, " "}, {0x01, "\u263a"}, {0x0D, "\u266a"}, {0x1B, "\u2190"}, {0x41, "A"},
                 {0x7F, "\u2302"}, {0xB0, "\u2591"}, {0xDB, "\u2588"}, {0xFF, "\u00a0"}};
    for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
    for (int b = 0; b < 256; ++b) {
        std::string s = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // count as below 0x20.
        for (char ch : s) EXPECT_FALSE(static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F) << b;
    }
}

}  // namespace
}  // namespace qbx
