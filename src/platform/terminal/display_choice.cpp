/*
 * Picks terminal or line mode by testing the facts in turn; the first failed test returns line
 * mode, with a refusal only for interactive runs.
 */
#include "platform/terminal/display_choice.h"

namespace qbx {

bool WantsControllingTerminal(bool interactive, bool outputIsTerminal, bool inputIsTerminal) {
    return interactive && !outputIsTerminal && inputIsTerminal;
}

DisplayChoice ChooseDisplay(const TerminalCaps& caps, const DisplayFacts& facts) {
    DisplayChoice d;
    d.caps = caps;
    d.outputIsTerminal = facts.outputIsTerminal;
    d.size = facts.size;
    // Never true together with outputIsTerminal, even when facts.controllingTerminal is set.
    d.onControllingTerminal =
        WantsControllingTerminal(facts.interactive, facts.outputIsTerminal, facts.inputIsTerminal) &&
        facts.controllingTerminal;
    const bool refuse = facts.interactive;
    if (!facts.outputIsTerminal && !d.onControllingTerminal) {
        // Keys typed at a terminal with nothing to show them on would be typed blind.
        if (refuse && facts.inputIsTerminal) d.refusal = ScreenRefusal::NoTerminal;
        return d;
    }
    // Tested before the size, so a small terminal without cursor control reports CannotDrive.
    if (!caps.cursorControl) {
        if (refuse) d.refusal = ScreenRefusal::CannotDrive;
        return d;
    }
    // An unknown size, 0 x 0, fails here too and counts as TooSmall.
    if (!ShowsScreen(facts.size)) {
        if (refuse) d.refusal = ScreenRefusal::TooSmall;
        return d;
    }
    d.terminal = true;
    return d;
}

}  // namespace qbx
