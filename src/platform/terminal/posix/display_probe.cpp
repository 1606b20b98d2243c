/*
 * Gathers facts about the two descriptors, and about /dev/tty where it is wanted, lets
 * ChooseDisplay decide from them, and returns the choice with the descriptor to draw on.
 */
#include "platform/terminal/posix/display_probe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qbx {

TerminalSize TerminalSizeOf(int fd) {
    struct winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_col, ws.ws_row};
}

DisplayChoice ProbeDisplay(SysCalls& sys, const TerminalCaps& caps, bool interactive, int inFd, int outFd) {
    DisplayFacts facts;
    facts.interactive = interactive;
    facts.outputIsTerminal = ::isatty(outFd) == 1;
    facts.inputIsTerminal = ::isatty(inFd) == 1;
    int screenFd = outFd;
    // Only when the keys come from the controlling terminal: a screen on another
    // terminal than theirs would be typed at blind.
    if (WantsControllingTerminal(interactive, facts.outputIsTerminal, facts.inputIsTerminal) &&
        ::tcgetsid(inFd) != -1) {
        int fd = sys.Open("/dev/tty", O_RDWR | O_NOCTTY, 0);
        if (fd >= 0 && ::isatty(fd) == 1) {
            facts.controllingTerminal = true;
            screenFd = fd;
        } else if (fd >= 0) {
            sys.Close(fd);
        }
    }
    // Measured on the terminal that would be drawn on: with output redirected to a file, that is
    // /dev/tty, not outFd.
    if (facts.outputIsTerminal || facts.controllingTerminal) facts.size = TerminalSizeOf(screenFd);
    DisplayChoice d = ChooseDisplay(caps, facts);
    d.screenFd = outFd;
    // When the choice draws no screen, /dev/tty is closed here and screenFd stays outFd, so the
    // caller has nothing extra to close.
    if (d.onControllingTerminal) {
        if (d.terminal)
            d.screenFd = screenFd;
        else
            sys.Close(screenFd);
    }
    return d;
}

}  // namespace qbx
