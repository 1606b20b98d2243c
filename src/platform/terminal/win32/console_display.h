#pragma once
// What a run finds of its console on Windows, and the display chosen from it, as on
// Linux (display_choice.h): the screen is drawn on a console that takes VT sequences
// (standard output, or the console's own screen buffer for an interactive mode whose
// output is redirected and whose input is the console); everywhere else line mode.
// A console without VT processing (an old console host) counts as a terminal that
// cannot be driven: no screen, no colours, messages in ASCII. On a console that takes
// them, the glyphs go out as Unicode whatever the locale says, since the console is
// given UTF-16 (the screen) or UTF-8 with its output code page set to it (the
// messages); redirected output keeps the glyphs the locale gives.
#include "platform/terminal/display_choice.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/win32/console_session.h"

namespace qbx::win32 {

// Turns on the console's modes the choice needs through the session (VT processing,
// UTF-8 output); the session puts them back.
DisplayChoice ProbeConsoleDisplay(ConsoleSession& session, const TerminalCaps& caps, bool interactive,
                                  bool screenAllowed);

}  // namespace qbx::win32
