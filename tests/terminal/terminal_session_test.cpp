/*
 * Runs a TerminalSession on a pseudo-terminal and checks from outside what it did: the escape
 * bytes that arrive and the settings the terminal then holds. The session's destructor does the
 * restoring, so a session whose end is checked lives in an inner block, with the checks after its
 * closing brace. Drain takes the output away as it returns it, so an expected string covers only
 * what was written since the last call. Where a signal has to end or stop the program, a forked
 * child holds the session and the parent judges its wait status.
 */
#include "platform/terminal/posix/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "driver/program_end.h"
#include "platform/terminal/terminal_ends.h"
#include "pty.h"

namespace qbx {
namespace {

TEST(TerminalSession, PutsBackEveryModeItSet) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    pty.SetSize(120, 40);
    const struct termios before = pty.Attrs();
    {
        TerminalSession session(pty.slave, pty.slave);
        EXPECT_TRUE(session.InputIsTerminal());
        EXPECT_EQ(session.Size().cols, 120);
        EXPECT_EQ(session.Size().rows, 40);
        session.EnterRawMode();
        const struct termios raw = pty.Attrs();
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C still signals";
        session.EnterScreen();
        // ?7l turns autowrap off and ?25l hides the cursor. Taking these bytes here leaves only
        // the destructor's for the check after the block.
        EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l");
        EXPECT_FALSE(session.TakeResumed());
    }
    EXPECT_TRUE(SameSettings(pty.Attrs(), before));
    // In order: attributes reset, cursor to row 25, a new line, then autowrap and the cursor back
    // on.
    EXPECT_EQ(pty.Drain(), "\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h") << "a screen never left: cursor below it, modes back";

    {
        TerminalSession session(pty.slave, pty.slave);
        session.EnterScreen();
        session.LeaveScreen();
        EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l\x1b[?7h\x1b[?25h");
        // LeaveScreen has already switched the modes back, so neither this call nor the destructor
        // after it may write more.
        session.Restore();
    }
    EXPECT_EQ(pty.Drain(), "") << "nothing is put back twice";
    EXPECT_TRUE(SameSettings(pty.Attrs(), before));
}

// The cursor has to end up below a 25-row screen. With 30 rows the line feed goes from row 25 to
// 26; with 25 it would scroll, so the row is erased instead, and with 24 the cursor goes to row
// 24, the last there is. A size of 0 x 0 gives the same bytes as the tall terminal, and 132
// columns change nothing.
TEST(TerminalSession, AScreenLeftInAnEmergencyScrollsNothingOnA25RowTerminal) {
    struct Case {
        unsigned short cols, rows;
        std::string put;
    } cases[] = {
        {0, 0, "\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h"},
        {80, 30, "\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h"},
        {80, 25, "\x1b[0m\x1b[25H\x1b[2K\x1b[?7h\x1b[?25h"},
        {80, 24, "\x1b[0m\x1b[24H\x1b[2K\x1b[?7h\x1b[?25h"},
        {132, 25, "\x1b[0m\x1b[25H\x1b[2K\x1b[?7h\x1b[?25h"},
    };
    for (const Case& c : cases) {
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        pty.SetSize(c.cols, c.rows);
        {
            TerminalSession session(pty.slave, pty.slave);
            session.EnterScreen();
            pty.Drain();
        }
        EXPECT_EQ(pty.Drain(), c.put) << c.cols << " x " << c.rows;
    }
}

TEST(TerminalSession, AChangeOfTheWindowIsNotedWhileTheScreenIsShown) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    TerminalSession session(pty.slave, pty.slave);
    ::raise(SIGWINCH);
    EXPECT_FALSE(session.ResizePending()) << "before the screen, its first drawing asks for the size anyway";
    EXPECT_FALSE(session.TakeResized());
    session.EnterScreen();
    ::raise(SIGWINCH);
    EXPECT_TRUE(session.ResizePending());
    EXPECT_FALSE(session.InterruptPending()) << "not an interrupt";
    EXPECT_TRUE(session.TakeResized());
    EXPECT_FALSE(session.TakeResized()) << "taken once";
    // The size changes after the session was built, so reading 91 x 33 shows that Size does not
    // return a value kept from construction.
    pty.SetSize(91, 33);
    EXPECT_EQ(session.Size().cols, 91);
    EXPECT_EQ(session.Size().rows, 33);
    session.LeaveScreen();
    ::raise(SIGWINCH);
    EXPECT_FALSE(session.ResizePending());
    pty.Drain();
}

TEST(TerminalSession, WithoutATerminalItSetsNothing) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        TerminalSession session(fds[0], fds[1]);
        EXPECT_FALSE(session.InputIsTerminal());
        EXPECT_EQ(session.Size().cols, 0);
        // Nothing is asserted about this call: on a pipe it must simply return.
        session.EnterRawMode();
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TerminalSession, ASignalIsNotedAndASecondOneEndsTheProgramAtOnceWithTheTerminalPutBack) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        const struct termios before = pty.Attrs();
        // The second signal kills the process, so it has to hit a child. The child reports by exit
        // code, since a failed gtest check would be recorded only in its own copy of the process.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TerminalSession session(pty.slave, pty.slave);
            session.EnterRawMode();
            session.EnterScreen();
            ::raise(sig);
            // Still running, the terminal as the program set it.
            struct termios t{};
            ::tcgetattr(pty.slave, &t);
            if (!session.InterruptPending() || !session.InterruptDue()) ::_exit(4);
            if ((t.c_lflag & ICANON) != 0) ::_exit(5);
            ::raise(sig);
            ::_exit(3);  // not reached: the second signal ends the program
        }
        int status = WaitFor(pid, 0);
        // The child must die by the signal itself, not exit. If it did exit, code 3, 4 or 5 in the
        // message tells which step went wrong.
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ", exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig) << "the program ends by the signal";
        EXPECT_TRUE(SameSettings(pty.Attrs(), before)) << "signal " << sig;
        EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h") << "signal " << sig;
    }
}

TEST(TerminalSession, ANotedSignalEndsTheProgramAtTheNextCheckOnce) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    {
        TerminalSession session(pty.slave, pty.slave);
        session.CheckInterrupt();  // nothing noted: no end
        ::raise(SIGINT);
        EXPECT_TRUE(session.InterruptDue());
        int code = -1;
        try {
            EndingAsDecided([&] { session.CheckInterrupt(); });
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        // 128 plus 2, the number of SIGINT, as shells report it.
        EXPECT_EQ(code, 130);
        EXPECT_FALSE(session.InterruptDue());
        EXPECT_NO_THROW(session.CheckInterrupt()) << "the end is under way: the exit actions may draw";
    }
    {
        // A new session has to start with nothing noted: if the SIGINT of the block above still
        // counted, this SIGTERM would be a second signal and end the test process.
        TerminalSession session(pty.slave, pty.slave);
        ::raise(SIGTERM);
        session.StopInterruptChecks();
        EXPECT_TRUE(session.InterruptPending());
        EXPECT_FALSE(session.InterruptDue());
        EXPECT_NO_THROW(session.CheckInterrupt()) << "checks stopped: the run is ending anyway";
    }
    {
        // A check while an exception unwinds (a destructor that draws) cannot end the
        // program a second time.
        TerminalSession session(pty.slave, pty.slave);
        ::raise(SIGHUP);
        struct Draws {
            TerminalSession& s;
            bool threw = false;
            // Runs while ProgramExit unwinds. An exception leaving the destructor at that point
            // would call std::terminate, so it is caught inside and becomes a failed check.
            ~Draws() {
                try {
                    s.CheckInterrupt();
                } catch (const Interrupted&) {
                    threw = true;
                }
                EXPECT_FALSE(threw);
            }
        };
        try {
            Draws d{session};
            throw ProgramExit{1};
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_TRUE(session.InterruptDue()) << "still due for the next check";
    }
    pty.Drain();
}

TEST(TerminalSession, StoppedProgramPutsTheTerminalBackAndSetsItAgainWhenContinued) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    const struct termios before = pty.Attrs();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A process group of its own with a parent outside it, so a stop is not ignored.
        ::setpgid(0, 0);
        TerminalSession session(pty.slave, pty.slave);
        session.EnterRawMode();
        session.EnterScreen();
        ::raise(SIGTSTP);
        // Continued.
        struct termios t{};
        ::tcgetattr(pty.slave, &t);
        int code = 0;
        if ((t.c_lflag & ICANON) != 0) code |= 1;
        if (!session.TakeResumed()) code |= 2;
        if (session.TakeResumed()) code |= 4;
        ::_exit(code);
    }
    // WUNTRACED makes the wait report a child that has stopped. Without it the parent would wait
    // for an exit that cannot come before the SIGCONT it sends further down.
    int status = WaitFor(pid, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(SameSettings(pty.Attrs(), before)) << "put back while stopped";
    EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h");
    ::kill(pid, SIGCONT);
    status = WaitFor(pid, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "raw mode set again, and the resume seen once (bits: 1 raw, 2, 4 resume)";
    EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l") << "screen modes set again";
}

}  // namespace
}  // namespace qbx
