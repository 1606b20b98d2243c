/*
 * Puts a fake console into one combination of redirected ends, VT support and window size, lets
 * ProbeConsoleDisplay choose for it, and compares both the returned choice and the state the
 * console is in afterwards. The probe works through a ConsoleSession, which therefore has to exist
 * first. Its Restore must then bring back the code page and the VT mode, whatever the probe chose.
 */
#include "platform/terminal/win32/console_display.h"

#include <gtest/gtest.h>

#include "fake_console.h"

namespace qbx::win32 {
namespace {

// Where the screen goes on Windows, and what the console is set to for it.
TEST(ConsoleDisplay, TheScreenOnlyOnAConsoleThatTakesVtSequences) {
    struct Case {
        const char* what;
        bool interactive, outputConsole, inputConsole, conout, refuseVt;
        TerminalSize size;
        bool screenAllowed;
        // Expected:
        bool terminal;
        // Only interactive runs name a reason here. A batch run, or an interactive one with its
        // input redirected too, falls to line mode with None.
        ScreenRefusal refusal;
        // onConout is true just where output is redirected but an interactive run can still draw
        // on the console. The other two are lost only when the console refuses VT; redirection
        // alone leaves them true.
        bool onConout, cursorControl, colour;
        GlyphSet glyphs;
        // Changes only when standard output is a console that takes VT. A screen on conout gets
        // Utf8 glyphs while the page stays 437.
        uint32_t codePage;
    };
    // The small window has columns enough with 80, but its 20 rows are too few.
    constexpr TerminalSize big{120, 30}, small{80, 20};
    const GlyphSet asFound = GlyphSet::Ascii, unicode = GlyphSet::Utf8;
    for (const Case& k : {
             Case{"a batch run on the console", false, true, true, true, false, big, true,
                  true, ScreenRefusal::None, false, true, true, unicode, Utf8CodePage},
             Case{"an interactive run on the console", true, true, true, true, false, big, true,
                  true, ScreenRefusal::None, false, true, true, unicode, Utf8CodePage},
             Case{"output redirected, a batch run: line mode", false, false, true, true, false, big, true,
                  false, ScreenRefusal::None, false, true, true, asFound, 437},
             Case{"output redirected, interactive: the console's own buffer", true, false, true, true, false, big,
                  true, true, ScreenRefusal::None, true, true, true, unicode, 437},
             Case{"output and input redirected, interactive: keys from the input", true, false, false, true, false,
                  big, true, false, ScreenRefusal::None, false, true, true, asFound, 437},
             Case{"no console to draw on, keys typed blind", true, false, true, false, false, big, true,
                  false, ScreenRefusal::NoTerminal, false, true, true, asFound, 437},
             Case{"an old console without VT: like a dumb terminal", true, true, true, true, true, big, true,
                  false, ScreenRefusal::CannotDrive, false, false, false, asFound, 437},
             Case{"an old console, batch: line mode in ASCII", false, true, true, true, true, big, true,
                  false, ScreenRefusal::None, false, false, false, asFound, 437},
             Case{"a small window", true, true, true, true, false, small, true,
                  false, ScreenRefusal::TooSmall, false, true, true, unicode, Utf8CodePage},
             Case{"standard output taken whole (a master list)", false, true, true, true, false, big, false,
                  false, ScreenRefusal::None, false, true, true, unicode, Utf8CodePage},
         }) {
        FakeConsole c;
        c.outputConsole = k.outputConsole;
        c.inputConsole = k.inputConsole;
        c.conoutAvailable = k.conout;
        c.refuseVt = k.refuseVt;
        c.size = k.size;
        TerminalCaps caps;
        caps.glyphs = GlyphSet::Ascii;  // no LANG, as on Windows
        ConsoleSession session(c);
        const DisplayChoice d = ProbeConsoleDisplay(session, caps, k.interactive, k.screenAllowed);
        EXPECT_EQ(d.terminal, k.terminal) << k.what;
        EXPECT_EQ(d.refusal, k.refusal) << k.what;
        // Follows standard output, not the place of the screen: in the conout case terminal is
        // true and this is false.
        EXPECT_EQ(d.outputIsTerminal, k.outputConsole) << k.what;
        EXPECT_EQ(c.screenIsConout, k.onConout) << k.what;
        EXPECT_EQ(d.caps.cursorControl, k.cursorControl) << k.what;
        EXPECT_EQ(d.caps.colour, k.colour) << k.what;
        EXPECT_EQ(d.caps.glyphs, k.glyphs) << k.what;
        EXPECT_EQ(c.codePage, k.codePage) << k.what;
        // Called by hand, not left to the destructor, so the fake can be examined after it.
        session.Restore();
        EXPECT_EQ(c.codePage, 437u) << k.what << ": put back";
        EXPECT_EQ(c.screenMode & output_mode::VirtualTerminal, 0u) << k.what << ": put back";
    }
}

}  // namespace
}  // namespace qbx::win32
