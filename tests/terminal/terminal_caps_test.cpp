/*
 * Checks what is concluded about a terminal from environment variables, and what text stands for
 * each code page 437 byte on one that gets only ASCII. The first test fills a FakeEnvironment, so
 * the settings of the machine running it play no part. The second goes through all 256 byte
 * values. The glyph set links the two: the locale picks it, and the conversion functions take it
 * as an argument.
 */
#include "platform/terminal/terminal_caps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/runtime/cp437.h"

namespace qbx {
namespace {

// The three results do not depend on each other: the locale variables decide the glyphs, NO_COLOR
// the colour and TERM the cursor control. TERM=dumb with a UTF-8 locale therefore keeps colour and
// Utf8 and loses only cursor control.
TEST(TerminalCaps, ReadFromTheEnvironment) {
    using G = GlyphSet;
    struct Case {
        std::map<std::string, std::string, std::less<>> env;
        bool colour;
        GlyphSet glyphs;
        bool cursorControl;
    } cases[] = {
        // Nothing set: the C locale, and a terminal of unknown type is driven as today.
        {{}, true, G::Ascii, true},
        {{{"LANG", "en_US.UTF-8"}, {"TERM", "xterm-256color"}}, true, G::Utf8, true},
        {{{"LANG", "C.utf8"}, {"TERM", "screen"}}, true, G::Utf8, true},
        {{{"LANG", "de_DE.UTF-8@euro"}, {"TERM", "linux"}}, true, G::Utf8, true},
        {{{"LANG", "C"}}, true, G::Ascii, true},
        {{{"LANG", "POSIX"}}, true, G::Ascii, true},
        {{{"LANG", "en_US"}}, true, G::Ascii, true},  // Latin-1 by default
        {{{"LANG", "ru_RU.KOI8-R"}}, true, G::Ascii, true},
        // LC_ALL before LC_CTYPE before LANG; an empty one is passed over.
        {{{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, true, G::Ascii, true},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "C"}}, true, G::Utf8, true},
        {{{"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}}, true, G::Ascii, true},
        {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, true, G::Utf8, true},
        // NO_COLOR counts only when it is not empty.
        {{{"NO_COLOR", "1"}, {"LANG", "C.UTF-8"}}, false, G::Utf8, true},
        {{{"NO_COLOR", "yes"}}, false, G::Ascii, true},
        {{{"NO_COLOR", ""}}, true, G::Ascii, true},
        // Terminal types that take no cursor control.
        {{{"TERM", "dumb"}, {"LANG", "C.UTF-8"}}, true, G::Utf8, false},
        {{{"TERM", "DUMB"}}, true, G::Ascii, false},
        {{{"TERM", "dumb-emacs-ansi"}}, true, G::Ascii, false},
        {{{"TERM", "unknown"}}, true, G::Ascii, false},
        {{{"TERM", "vt52"}}, true, G::Ascii, false},
        {{{"TERM", "lpr"}}, true, G::Ascii, false},
        {{{"TERM", ""}}, true, G::Ascii, true},
        {{{"TERM", "vt100"}}, true, G::Ascii, true},
        {{{"TERM", "tmux-256color"}}, true, G::Ascii, true},
    };
    for (const Case& c : cases) {
        FakeEnvironment env;
        env.variables = c.env;
        std::string label;
        // Rows have no name, so their variables serve as one in a failure message.
        for (const auto& [k, v] : c.env) label += k + "=" + v + " ";
        TerminalCaps caps = ReadTerminalCaps(env);
        EXPECT_EQ(caps.colour, c.colour) << label;
        EXPECT_EQ(caps.glyphs, c.glyphs) << label;
        EXPECT_EQ(caps.cursorControl, c.cursorControl) << label;
        // The type is kept as it was set: "DUMB" is recognised as dumb but stays in capitals. An
        // unset TERM gives an empty type.
        EXPECT_EQ(caps.type, env.Get("TERM").value_or("")) << label;
    }
}

// Control bytes must not get through, because the terminal would act on them: 0x1B would begin an
// escape sequence and 0x0D would move the cursor.
TEST(TerminalCaps, AsciiGlyphsNeverSendAByteAbove7FhNorAControlByte) {
    struct Case {
        uint8_t byte;
        char ascii;
    } cases[] = {
        {'A', 'A'},  {' ', ' '},  {'~', '~'},  {0x00, ' '}, {0x01, '?'}, {0x0D, '?'}, {0x1B, '?'},
        {0x7F, '?'}, {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'}, {0xC9, '+'}, {0xBC, '+'},
        {0xDA, '+'}, {0xC5, '+'}, {0xB0, '#'}, {0xB1, '#'}, {0xB2, '#'}, {0xDB, '#'}, {0xDF, '#'},
        {0x82, '?'}, {0xE1, '?'}, {0xFE, '?'}, {0xFF, ' '},
    };
    for (const Case& c : cases) EXPECT_EQ(AsciiGlyph(c.byte), c.ascii) << int(c.byte);
    std::string all;
    // The counter is an int, as a uint8_t would wrap to 0 and never reach 256.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string ascii = Cp437ToText(all, GlyphSet::Ascii);
    // One character for each byte keeps columns in place, and the loop below indexes up to 255.
    ASSERT_EQ(ascii.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        // Where char is signed, a byte above 0x7F would be negative without this cast.
        const auto out = static_cast<uint8_t>(ascii[static_cast<std::size_t>(b)]);
        EXPECT_TRUE(out >= 0x20 && out < 0x7F) << "byte " << b << " gives " << int(out);
        // Converting a single byte must agree with converting the whole string.
        EXPECT_EQ(GlyphText(static_cast<uint8_t>(b), GlyphSet::Ascii), std::string(1, static_cast<char>(out)));
    }
    EXPECT_EQ(Cp437ToText(all, GlyphSet::Utf8), Cp437ToUtf8(all));
}

}  // namespace
}  // namespace qbx
