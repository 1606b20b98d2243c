/*
 * Gathers facts from the console and the session, adjusts the given capabilities by whether VT
 * processing could be turned on, and leaves the decision to ChooseDisplay.
 */
#include "platform/terminal/win32/console_display.h"

namespace qbx::win32 {

DisplayChoice ProbeConsoleDisplay(ConsoleSession& session, const TerminalCaps& caps, bool interactive,
                                  bool screenAllowed) {
    ConsoleApi& api = session.Api();
    DisplayFacts facts;
    facts.interactive = interactive;
    facts.outputIsTerminal = api.OutputIsConsole();
    facts.inputIsTerminal = session.InputIsConsole();
    if (WantsControllingTerminal(interactive, facts.outputIsTerminal, facts.inputIsTerminal))
        facts.controllingTerminal = api.UseConsoleScreen();

    TerminalCaps found = caps;
    if (facts.outputIsTerminal || facts.controllingTerminal) {
        if (session.EnableVirtualTerminal()) {
            found.glyphs = GlyphSet::Utf8;
            if (facts.outputIsTerminal) session.UseUtf8Output();
        } else {
            found.cursorControl = false;
            found.colour = false;
            if (facts.outputIsTerminal) found.glyphs = GlyphSet::Ascii;
        }
        // Asked only after UseConsoleScreen, so that with redirected output it measures the
        // console's own screen buffer.
        facts.size = api.Size();
    }
    DisplayChoice d = ChooseDisplay(found, facts);
    // Overrides the screen alone; the rest of the choice stays as ChooseDisplay made it.
    if (!screenAllowed) d.terminal = false;
    return d;
}

}  // namespace qbx::win32
