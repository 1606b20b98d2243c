/*
 * Runs the terminal code against a real pseudo-terminal: the code under test gets the slave
 * descriptor, while the test compares the slave's termios settings and reads from the master the
 * exact bytes written. The display choice is checked on plain values first, then on descriptors.
 * The session tests share one order: note the settings, change them through a session, let it end
 * or stop, then compare settings and output. The signal cases run in a forked child, because the
 * signal has to end or stop a whole process while the parent looks on.
 */
#include "platform/terminal_session.h"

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

namespace qbx {
namespace {

// A pseudo-terminal: the session works on the slave, the test reads the master.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // An early return leaves slave at -1, so Ok() is false, and the destructor still closes a
        // master that was opened.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        // Output as written, without the line discipline's CR before LF.
        struct termios t{};
        if (slave >= 0 && ::tcgetattr(slave, &t) == 0) {
            t.c_oflag &= static_cast<tcflag_t>(~OPOST);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    bool Ok() const { return master >= 0 && slave >= 0; }

    // What the slave side wrote so far.
    std::string Drain() const {
        // Reading takes the bytes away, so a second call gives only what was written after the
        // first. 50 ms of silence counts as the end of the output; the test holds the slave open
        // itself, so no hang-up marks it.
        std::string s;
        char buf[512];
        for (;;) {
            struct pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || (p.revents & POLLIN) == 0) break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, static_cast<std::size_t>(n));
        }
        return s;
    }

    void SetSize(unsigned short cols, unsigned short rows) const {
        struct winsize ws{};
        ws.ws_col = cols;
        ws.ws_row = rows;
        ::ioctl(master, TIOCSWINSZ, &ws);
    }

    struct termios Attrs() const {
        struct termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }

    int master = -1, slave = -1;
};

// Compares only the three flag words listed here and VMIN; a change to another field does not
// show.
bool SameSettings(const struct termios& a, const struct termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cc[VMIN] == b.c_cc[VMIN];
}

// Waits for the child to end or stop (at most some seconds, so a fault cannot hang the run).
int WaitFor(pid_t pid, int options) {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        // WNOHANG keeps the call from blocking, so the loop's own limit holds: 1000 turns of 10
        // ms, about 10 seconds, before the child is killed and reaped.
        pid_t r = ::waitpid(pid, &status, WNOHANG | options);
        if (r == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the child did not get there";
    return -1;
}

TEST(DisplayChoice, TerminalModeNeedsATerminalOf80By25) {
    struct Case {
        bool tty;
        int cols, rows;
        bool terminal;
    } cases[] = {
        {true, 80, 25, true},  {true, 200, 60, true}, {true, 79, 25, false}, {true, 80, 24, false},
        {true, 0, 0, false},   {false, 80, 25, false}, {false, 0, 0, false},
    };
    for (const Case& c : cases) {
        DisplayChoice d = ChooseDisplay(c.tty, {c.cols, c.rows});
        EXPECT_EQ(d.terminal, c.terminal) << c.tty << " " << c.cols << "x" << c.rows;
        EXPECT_EQ(d.outputIsTerminal, c.tty);
        // The size is handed on even when terminal mode is refused.
        EXPECT_EQ(d.size.cols, c.cols);
    }
}

TEST(DisplayChoice, ProbesTheDescriptor) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    pty.SetSize(100, 30);
    DisplayChoice d = ProbeDisplay(pty.slave);
    EXPECT_TRUE(d.terminal);
    EXPECT_EQ(d.size.cols, 100);
    EXPECT_EQ(d.size.rows, 30);
    // One row short now. The new answer on the same descriptor shows that the size is read at each
    // probe, and that a window too small is still a terminal.
    pty.SetSize(80, 24);
    EXPECT_FALSE(ProbeDisplay(pty.slave).terminal);
    EXPECT_TRUE(ProbeDisplay(pty.slave).outputIsTerminal);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_FALSE(ProbeDisplay(fds[1]).outputIsTerminal);
    EXPECT_FALSE(ProbeDisplay(fds[1]).terminal);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TerminalSession, PutsBackEveryModeItSet) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    pty.SetSize(120, 40);
    // Must be taken before the session exists, or the later comparison would be with settings
    // already changed.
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
        // Wrapping off, then cursor hidden. Draining here also empties the master, so the check
        // after the block sees only what the destructor writes.
        EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l");
        EXPECT_FALSE(session.TakeResumed());
    }
    EXPECT_TRUE(SameSettings(pty.Attrs(), before));
    EXPECT_EQ(pty.Drain(), "\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h") << "a screen never left: cursor below it, modes back";

    {
        TerminalSession session(pty.slave, pty.slave);
        session.EnterScreen();
        // Leaving in order writes just the two mode resets, without the colour reset and the move
        // to row 25 that the first block gets from its destructor.
        session.LeaveScreen();
        EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l\x1b[?7h\x1b[?25h");
        // Two more chances to put things back follow, this call and the destructor; neither may
        // write again.
        session.Restore();
    }
    EXPECT_EQ(pty.Drain(), "") << "nothing is put back twice";
    EXPECT_TRUE(SameSettings(pty.Attrs(), before));
}

TEST(TerminalSession, WithoutATerminalItSetsNothing) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        TerminalSession session(fds[0], fds[1]);
        EXPECT_FALSE(session.InputIsTerminal());
        EXPECT_EQ(session.Size().cols, 0);
        session.EnterRawMode();
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TerminalSession, SignalsThatEndTheProgramPutTheTerminalBack) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A new pty for each signal, so that no output or setting carries over from the signal
        // before.
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        const struct termios before = pty.Attrs();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TerminalSession session(pty.slave, pty.slave);
            session.EnterRawMode();
            session.EnterScreen();
            ::raise(sig);
            ::_exit(3);  // not reached: the signal ends the program
        }
        int status = WaitFor(pid, 0);
        // The child must die by the signal itself. Had the session's handler swallowed it, the
        // child would go on to _exit(3) and this would fail.
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig;
        EXPECT_EQ(WTERMSIG(status), sig) << "the program still ends by the signal";
        EXPECT_TRUE(SameSettings(pty.Attrs(), before)) << "signal " << sig;
        // Nothing was drained in between, so the sequences of EnterScreen and those of the putting
        // back arrive as one string.
        EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h") << "signal " << sig;
    }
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
        // The child cannot report through gtest, so it packs its findings into the exit code. Code
        // 5, for example, would mean line input still on (1) and the resume reported a second time
        // (4).
        int code = 0;
        if ((t.c_lflag & ICANON) != 0) code |= 1;
        if (!session.TakeResumed()) code |= 2;
        if (session.TakeResumed()) code |= 4;
        ::_exit(code);
    }
    // WUNTRACED makes waitpid report a child that has stopped; without it the wait would run to
    // its limit and kill the child.
    int status = WaitFor(pid, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(SameSettings(pty.Attrs(), before)) << "put back while stopped";
    EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h");
    ::kill(pid, SIGCONT);
    status = WaitFor(pid, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "raw mode set again, and the resume seen once (bits: 1 raw, 2, 4 resume)";
    // No restoring sequence follows, because the child leaves by _exit, which runs no destructor.
    EXPECT_EQ(pty.Drain(), "\x1b[?7l\x1b[?25l") << "screen modes set again";
}

}  // namespace
}  // namespace qbx
