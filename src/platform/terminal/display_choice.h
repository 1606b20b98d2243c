#pragma once
// Where a run's screen goes. Terminal mode draws the screen on a terminal that can be
// driven and is at least 80 x 24 (one of 24 rows shows rows 1 to 24 of the 25):
// standard output, or — for an interactive mode whose output is redirected but whose
// input is the terminal — the controlling terminal (/dev/tty). Everywhere else is line mode: only messages, written as lines. An
// interactive mode that has a terminal to read keys from but none it can draw on is
// refused, with the reason; one without any terminal reads its keys from standard
// input in line mode. What the run finds of its terminal is the system part's (posix/).
#include "platform/terminal/terminal_caps.h"

namespace qbx {

struct TerminalSize {
    int cols = 0;
    int rows = 0;  // 0 and 0 when not known
};
// The screen has 25 rows; a terminal of 24 shows all but the last, which holds only
// the title screen's notice line and the boxes' shadows.
inline constexpr TerminalSize ScreenSizeNeeded{80, 24};
inline bool ShowsScreen(TerminalSize s) { return s.cols >= ScreenSizeNeeded.cols && s.rows >= ScreenSizeNeeded.rows; }

// Why an interactive mode cannot draw its screen.
enum class ScreenRefusal {
    None,
    TooSmall,     // the terminal is smaller than 80 x 24
    CannotDrive,  // its type takes no cursor control (TERM=dumb)
    NoTerminal,   // output redirected, and no controlling terminal to draw on
};

// What was found of the run's standard input and output.
struct DisplayFacts {
    bool interactive = false;  // the mode reads keys at a drawn screen (manual, /CM)
    bool outputIsTerminal = false;
    bool inputIsTerminal = false;
    // The controlling terminal was opened and is standard input's terminal (looked
    // for only when WantsControllingTerminal).
    bool controllingTerminal = false;
    TerminalSize size;  // of the terminal the screen would go to
};

struct DisplayChoice {
    bool terminal = false;          // draw the screen (terminal mode)
    bool outputIsTerminal = false;  // standard output is a terminal
    bool onControllingTerminal = false;  // the screen goes to /dev/tty instead of standard output
    TerminalSize size;
    TerminalCaps caps;
    ScreenRefusal refusal = ScreenRefusal::None;
    int screenFd = 1;  // the standard stream or descriptor the screen is drawn on
};

bool WantsControllingTerminal(bool interactive, bool outputIsTerminal, bool inputIsTerminal);
DisplayChoice ChooseDisplay(const TerminalCaps& caps, const DisplayFacts& facts);

}  // namespace qbx
