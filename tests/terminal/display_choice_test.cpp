/*
 * Checks the decision whether the full screen is drawn, on which descriptor, and why an
 * interactive mode is refused it. A table first feeds ChooseDisplay made-up facts, so combinations
 * such as a narrow or dumb terminal need no real device. The later tests let ProbeDisplay gather
 * the same facts from descriptors of pseudo-terminals and pipes. The last one forks, since taking
 * a controlling terminal needs a session of its own, and the child reports back through its exit
 * status.
 */
#include "platform/terminal/display_choice.h"
#include "platform/terminal/posix/display_probe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files/posix/syscalls.h"
#include "pty.h"

namespace qbx {
namespace {

// The smallest size accepted is 80 columns by 24 rows: 80 x 24 passes, 79 x 25 and 80 x 23 do not.
// A batch mode that cannot have the screen gets no refusal, as it can go on in line mode. An
// interactive mode gets a reason, except when there is no terminal at all.
TEST(DisplayChoice, WhereTheScreenGoesAndWhyAnInteractiveModeIsRefused) {
    using R = ScreenRefusal;
    TerminalCaps drivable, dumb;
    dumb.cursorControl = false;
    dumb.type = "dumb";
    struct Case {
        const char* what;
        bool interactive, outTty, inTty, controlling;
        // A reference, so the two TerminalCaps above must outlive the table.
        const TerminalCaps& caps;
        TerminalSize size;
        bool terminal, onControlling;
        ScreenRefusal refusal;
    } cases[] = {
        {"batch, terminal of 80 x 25", false, true, true, false, drivable, {80, 25}, true, false, R::None},
        {"batch, larger terminal", false, true, false, false, drivable, {200, 60}, true, false, R::None},
        {"batch, too narrow", false, true, true, false, drivable, {79, 25}, false, false, R::None},
        {"batch, terminal of 80 x 24", false, true, true, false, drivable, {80, 24}, true, false, R::None},
        {"batch, too short", false, true, true, false, drivable, {80, 23}, false, false, R::None},
        {"batch, size not known", false, true, true, false, drivable, {0, 0}, false, false, R::None},
        {"batch, dumb terminal", false, true, true, false, dumb, {80, 25}, false, false, R::None},
        {"batch into a pipe from a terminal", false, false, true, true, drivable, {80, 25}, false, false, R::None},
        {"batch, no terminal at all", false, false, false, false, drivable, {0, 0}, false, false, R::None},
        {"manual on a terminal", true, true, true, false, drivable, {80, 25}, true, false, R::None},
        {"manual, keys from a file", true, true, false, false, drivable, {80, 25}, true, false, R::None},
        {"manual on 80 x 24", true, true, true, false, drivable, {80, 24}, true, false, R::None},
        {"manual, too short", true, true, true, false, drivable, {80, 23}, false, false, R::TooSmall},
        {"manual, dumb terminal", true, true, true, false, dumb, {80, 25}, false, false, R::CannotDrive},
        {"manual, output redirected", true, false, true, true, drivable, {100, 30}, true, true, R::None},
        {"manual, redirected, no /dev/tty", true, false, true, false, drivable, {0, 0}, false, false, R::NoTerminal},
        {"manual, redirected, small /dev/tty", true, false, true, true, drivable, {79, 24}, false, true, R::TooSmall},
        {"manual, redirected, dumb /dev/tty", true, false, true, true, dumb, {80, 25}, false, true, R::CannotDrive},
        {"manual without any terminal", true, false, false, false, drivable, {0, 0}, false, false, R::None},
    };
    for (const Case& c : cases) {
        DisplayFacts f;
        f.interactive = c.interactive;
        f.outputIsTerminal = c.outTty;
        f.inputIsTerminal = c.inTty;
        f.controllingTerminal = c.controlling;
        f.size = c.size;
        DisplayChoice d = ChooseDisplay(c.caps, f);
        EXPECT_EQ(d.terminal, c.terminal) << c.what;
        // Set even where the screen is then refused: with redirected output and a controlling
        // terminal of 79 x 24 the result is onControllingTerminal true, terminal false and
        // TooSmall.
        EXPECT_EQ(d.onControllingTerminal, c.onControlling) << c.what;
        EXPECT_EQ(d.refusal, c.refusal) << c.what;
        // The facts and capabilities must come through in the result unchanged, whatever was
        // chosen.
        EXPECT_EQ(d.outputIsTerminal, c.outTty) << c.what;
        EXPECT_EQ(d.caps.cursorControl, c.caps.cursorControl) << c.what;
    }
}

TEST(DisplayChoice, ProbesStandardOutput) {
    PosixSysCalls sys;
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    pty.SetSize(100, 30);
    DisplayChoice d = ProbeDisplay(sys, {}, false, pty.slave, pty.slave);
    EXPECT_TRUE(d.terminal);
    EXPECT_EQ(d.screenFd, pty.slave);
    EXPECT_EQ(d.size.cols, 100);
    EXPECT_EQ(d.size.rows, 30);
    pty.SetSize(80, 23);
    // Asked as interactive this time, because a batch mode would turn the short terminal down
    // without giving TooSmall.
    d = ProbeDisplay(sys, {}, true, pty.slave, pty.slave);
    EXPECT_FALSE(d.terminal);
    EXPECT_EQ(d.refusal, ScreenRefusal::TooSmall);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    d = ProbeDisplay(sys, {}, false, fds[0], fds[1]);
    EXPECT_FALSE(d.outputIsTerminal);
    EXPECT_FALSE(d.terminal);
    ::close(fds[0]);
    ::close(fds[1]);
}

// An interactive mode with its output redirected draws on the controlling terminal,
// and only when that is the terminal its keys come from.
TEST(DisplayChoice, RedirectedOutputDrawsOnTheControllingTerminal) {
    // Both are opened before the fork so that the child inherits their descriptors.
    Pty controlling, other;
    ASSERT_TRUE(controlling.Ok() && other.Ok());
    controlling.SetSize(90, 30);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A session of its own whose controlling terminal is the first pseudo-terminal.
        if (::setsid() < 0 || ::ioctl(controlling.slave, TIOCSCTTY, 0) != 0) ::_exit(10);
        PosixSysCalls sys;
        // Not a terminal, so the output counts as redirected.
        int out = ::open("/dev/null", O_WRONLY);
        int code = 0;
        DisplayChoice d = ProbeDisplay(sys, {}, true, controlling.slave, out);
        // The child cannot report through gtest to the parent, so each failed group of checks sets
        // a bit of its own; failures of the first and third give 1 | 4 = 5.
        if (!d.terminal || !d.onControllingTerminal || d.screenFd == out || ::isatty(d.screenFd) != 1) code |= 1;
        if (d.size.cols != 90 || d.size.rows != 30) code |= 2;
        // Keys from another terminal than the controlling one: nothing to draw on.
        DisplayChoice elsewhere = ProbeDisplay(sys, {}, true, other.slave, out);
        // The child still has a controlling terminal here; only the mismatch with the terminal of
        // the keys may cause the refusal.
        if (elsewhere.terminal || elsewhere.refusal != ScreenRefusal::NoTerminal) code |= 4;
        // A batch mode stays in line mode.
        DisplayChoice batch = ProbeDisplay(sys, {}, false, controlling.slave, out);
        if (batch.terminal || batch.onControllingTerminal || batch.screenFd != out) code |= 8;
        ::_exit(code);
    }
    // A child that hangs is killed after the wait's limit, and WaitFor itself records the failure.
    int status = WaitFor(pid, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 not drawn on /dev/tty, 2 its size, 4 another terminal, 8 batch";
}

}  // namespace
}  // namespace qbx
