#pragma once
// What the terminal of a run can show, read once from the environment: whether colours
// may be used (NO_COLOR), whether text may go out as UTF-8 (the locale's character
// set) or only as ASCII, and whether the terminal type takes the cursor moves the
// screen is drawn with (TERM). It decides the screen's glyphs and colours and the
// characters of line-mode output alike.
#include <string>

#include "platform/runtime/cp437.h"
#include "platform/runtime/environment.h"

namespace qbx {

struct TerminalCaps {
    bool colour = true;
    GlyphSet glyphs = GlyphSet::Utf8;
    // False for a terminal type that takes no cursor control (dumb, a printer): no
    // screen is drawn there, and no escape sequence is ever sent.
    bool cursorControl = true;
    std::string type;  // TERM as found; empty when not set
};

// NO_COLOR set and not empty turns colours off; the character set is that of the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty (none: the C locale,
// so ASCII); TERM unset counts as a terminal that can be driven.
TerminalCaps ReadTerminalCaps(const Environment& env);

// Whether a locale name (en_US.UTF-8, C.utf8, de_DE.UTF-8@euro) names UTF-8.
bool LocaleIsUtf8(const std::string& locale);
// Whether a terminal type takes cursor control.
bool TerminalTypeIsDrivable(const std::string& type);

}  // namespace qbx
