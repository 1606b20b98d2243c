/*
 * Runs the stream and terminal keyboards against real pipes, /dev/null and pseudo-terminals and
 * compares the key codes they hand out. Bytes go in at one end, and KeyPressed and ReadKey are
 * called at the other; the end of the input shows as a ProgramExit whose code EndCode picks out.
 * The last two tests fork a child that owns the terminal session, because signals and window sizes
 * act on a whole process. There a byte on a pipe tells the parent that the child is set up, and
 * the child's exit code carries the result back.
 */
#include "platform/terminal/posix/terminal_keyboard.h"

#include <optional>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/files/output_stream.h"
#include "driver/program_end.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/video_memory.h"
#include "pty.h"

namespace qbx {
namespace {

// Draws nothing; the flush count tells a test whether a keyboard call asked for the screen to be
// brought up to date.
class CountingPresenter final : public Presenter {
public:
    void Changed() override { ++changes; }
    void Flush() override { ++flushes; }
    int changes = 0, flushes = 0;
};

// Owns both ends of a pipe. An end is -1 when it is closed or when the pipe could not be made, and
// the destructor closes whatever is still open.
struct Pipe {
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        CloseWrite();
        if (read >= 0) ::close(read);
    }
    // Writes straight to the descriptor with no buffer in the process, so bytes put by a forked
    // child arrive even though the child leaves through _exit, which flushes nothing.
    void Put(const std::string& s) const {
        ssize_t n = ::write(write, s.data(), s.size());
        (void)n;
    }
    // A reader sees the end of the input only after every copy of the write end is closed, those
    // in a forked process included. Setting -1 keeps the destructor from closing the number a
    // second time, when it may already belong to another file.
    void CloseWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    int read = -1, write = -1;
};

// The screen and the message line a keyboard works with.
struct Screen {
    Screen() { video.SetPresenter(&presenter); }
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    CountingPresenter presenter;
};

// The exit code a read ends the program with; -1 when it returns a key.
int EndCode(Keyboard& keys) {
    try {
        // A key that does arrive is consumed and dropped here, so a test that calls this expects
        // no further key.
        EndingAsDecided([&] { keys.ReadKey(); });
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

// Blocks until n codes have come. An extended key counts as two, a 0 and then its code, so reading
// one arrow key takes n = 2. If the input ends early, the exception passes through to the test.
std::vector<int> ReadAll(Keyboard& keys, int n) {
    std::vector<int> got;
    for (int i = 0; i < n; ++i) got.push_back(keys.ReadKey());
    return got;
}

TEST(StreamKeyboard, TheBytesOfAPipeAreTheKeysAndItsEndEndsTheProgram) {
    Pipe pipe;
    Screen screen;
    HostTimeSource time;
    StreamKeyboard keys(time, pipe.read);
    keys.Attach(screen.video, screen.console);
    EXPECT_FALSE(keys.KeyPressed()) << "nothing written yet: no key, and no wait";
    // Eight bytes that must give eight keys: line feed and carriage return each become 0Dh, 7Fh
    // becomes 08h, and the three bytes of an arrow sequence come through one by one.
    pipe.Put("ab\n\r\x7f\x1b[A");
    // Bytes already in the pipe stay readable after the close; the end is seen only behind them.
    pipe.CloseWrite();
    EXPECT_TRUE(keys.KeyPressed());
    EXPECT_EQ(ReadAll(keys, 8), (std::vector<int>{'a', 'b', 0x0D, 0x0D, 0x08, 0x1B, '[', 'A'}))
        << "no sequences are decoded from a pipe";
    EXPECT_FALSE(keys.KeyPressed()) << "input ended: a batch run goes on";
    // Asked a second time because the end must stay a plain "no key". Only a read that needs a key
    // ends the program, which is why the message line is still empty below.
    EXPECT_FALSE(keys.KeyPressed());
    EXPECT_EQ(screen.out.text, "");
    EXPECT_EQ(EndCode(keys), 1);
    EXPECT_EQ(screen.out.text, "quillbox: no more keyboard input (standard input has ended).\n");
}

TEST(StreamKeyboard, StandardInputAtDevNull) {
    // /dev/null is at its end from the first read, so no key ever comes before the ending.
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Screen screen;
    HostTimeSource time;
    StreamKeyboard keys(time, fd);
    keys.Attach(screen.video, screen.console);
    EXPECT_FALSE(keys.KeyPressed());
    EXPECT_EQ(EndCode(keys), 1);
    EXPECT_EQ(screen.out.text, "quillbox: no more keyboard input (standard input has ended).\n");
    ::close(fd);

    // After a prompt that waits for its answer on the same line.
    fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Screen prompted;
    StreamKeyboard asked(time, fd);
    asked.Attach(prompted.video, prompted.console);
    // Leaves the line open, without a newline. The ending has to close it first, which is the line
    // break before "quillbox:" in the expected text.
    prompted.console.MessagePart("(R)ewrite or (A)ppend your QBX.Cf?");
    EXPECT_EQ(EndCode(asked), 1);
    EXPECT_EQ(prompted.out.text,
              "(R)ewrite or (A)ppend your QBX.Cf?\nquillbox: no more keyboard input (standard input has ended).\n");
    // The prompt took row 1 of the video memory, so the message starts in the first column of row
    // 2.
    EXPECT_EQ(prompted.video.RowText(2).substr(0, 9), "quillbox:") << "on the screen too, on a row of its own";
    ::close(fd);

    // Not attached to a screen: the end still comes, without the message.
    fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Attach is left out, so the keyboard has neither a screen to flush nor a console for the
    // message; the exit code must be the same.
    StreamKeyboard bare(time, fd);
    EXPECT_EQ(EndCode(bare), 1);
    ::close(fd);
}

TEST(StreamKeyboard, AReadShowsTheScreenFirst) {
    Pipe pipe;
    Screen screen;
    HostTimeSource time;
    StreamKeyboard keys(time, pipe.read);
    keys.Attach(screen.video, screen.console);
    pipe.Put("xy");
    // Both bytes are waiting already, so the flushes counted below come from the reads themselves
    // and not from a wait for input.
    EXPECT_TRUE(keys.KeyPressed());
    EXPECT_EQ(screen.presenter.flushes, 0) << "a look at the keyboard draws nothing";
    EXPECT_EQ(keys.ReadKey(), 'x');
    EXPECT_EQ(screen.presenter.flushes, 1);
    EXPECT_EQ(keys.ReadKey(), 'y');
    EXPECT_EQ(screen.presenter.flushes, 2);
}

TEST(StreamKeyboard, AKeyAfterManyLooksAtAnEmptyInputIsStillSeen) {
    Pipe pipe;
    HostTimeSource time;
    StreamKeyboard keys(time, pipe.read);
    // Enough looks in a row to bring the keyboard to the point where it no longer asks the system
    // on each of them.
    for (int i = 0; i < 100000; ++i) ASSERT_FALSE(keys.KeyPressed());
    pipe.Put("k");
    EXPECT_EQ(keys.ReadKey(), 'k') << "a read looks at once";
    pipe.Put("j");
    bool pressed = false;
    // A single look may still be one that skips the system, so the test repeats it with pauses of
    // 1 ms, 2000 times at most. A key that is never noticed fails after some two seconds instead
    // of hanging.
    for (int i = 0; i < 2000 && !pressed; ++i) {
        pressed = keys.KeyPressed();
        if (!pressed) ::usleep(1000);
    }
    EXPECT_TRUE(pressed) << "the looks go on, only fewer of them reach the system";
    EXPECT_EQ(keys.ReadKey(), 'j');
}

TEST(TerminalKeyboard, RawKeysWithSequencesOnATerminal) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    // Taken before the session exists, as the settings that must be back once it is gone.
    const struct termios before = pty.Attrs();
    {
        // The inner block ends the session before the settings are compared at the bottom; the
        // keyboard, declared later, goes before the session it uses.
        TerminalSession session(pty.slave, pty.slave);
        Screen screen;
        HostTimeSource time;
        std::unique_ptr<HostKeyboard> keys = MakeHostKeyboard(time, &session, pty.slave);
        ASSERT_NE(dynamic_cast<TerminalKeyboard*>(keys.get()), nullptr);
        keys->Attach(screen.video, screen.console);
        const struct termios raw = pty.Attrs();
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "keys one at a time, not echoed";
        EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C still signals";

        EXPECT_FALSE(keys->KeyPressed());
        pty.Type("\x1b[A");
        // The Up sequence is decoded into the two codes a DOS program reads for that key: 0, then
        // scan code 48h.
        EXPECT_EQ(ReadAll(*keys, 2), (std::vector<int>{0, 0x48}));
        pty.Type("\x1bOF\r\xc3\xa9q");
        // Four keys give five codes: End as 0 and 4Fh, Enter as 0Dh, the two UTF-8 bytes C3 A9 as
        // the single CP437 byte 82h, and q as itself.
        EXPECT_EQ(ReadAll(*keys, 5), (std::vector<int>{0, 0x4F, 0x0D, 0x82, 'q'}));
        // An extended key waits in two halves; KeyPressed tells of each.
        pty.Type("\x1b[3~");
        bool pressed = false;
        // Waits at most 200 times 10 ms, about two seconds, for the typed sequence to be seen.
        for (int i = 0; i < 200 && !pressed; ++i) {
            pressed = keys->KeyPressed();
            if (!pressed) ::usleep(10'000);
        }
        EXPECT_TRUE(pressed);
        EXPECT_EQ(keys->ReadKey(), 0);
        // The second half is held by the keyboard and not by the terminal, so KeyPressed has to
        // count it too. Otherwise a program that polls would take the 0 and miss the 53h that says
        // which key it was.
        EXPECT_TRUE(keys->KeyPressed());
        EXPECT_EQ(keys->ReadKey(), 0x53);
        EXPECT_FALSE(keys->KeyPressed());
        // Esc alone comes back once the short wait for a sequence is over.
        pty.Type("\x1b");
        EXPECT_EQ(keys->ReadKey(), 0x1B);
        // Esc and a letter at once is Alt with the letter, in two halves too.
        pty.Type("\x1b" "a");
        // The typed text is written as two literals because in one the letter a would be taken as
        // a further hex digit of the escape. 1Eh is the scan code of the A key.
        EXPECT_EQ(ReadAll(*keys, 2), (std::vector<int>{0, 0x1E}));
    }
    EXPECT_TRUE(SameSettings(pty.Attrs(), before)) << "the session put the terminal back";
}

TEST(TerminalKeyboard, AHungUpTerminalIsTheEndOfTheInput) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    TerminalSession session(pty.slave, pty.slave);
    Screen screen;
    HostTimeSource time;
    TerminalKeyboard keys(session, time, pty.slave);
    keys.Attach(screen.video, screen.console);
    pty.Type("k");
    // Shows that the keyboard worked before the hang-up, so the ending below comes from the closed
    // master.
    EXPECT_EQ(keys.ReadKey(), 'k');
    ::close(pty.master);
    // The descriptor is closed already, and the system may give its number to another file, so it
    // must not be used again.
    pty.master = -1;
    // Same rule as at the end of a pipe: a look reports no key, and only a read ends the program,
    // with code 1.
    EXPECT_FALSE(keys.KeyPressed());
    EXPECT_EQ(EndCode(keys), 1);
}

TEST(HostKeyboard, APipeGetsTheStreamKeyboardEvenWithASession) {
    Pty pty;
    Pipe pipe;
    ASSERT_TRUE(pty.Ok());
    HostTimeSource time;
    TerminalSession session(pty.slave, pty.slave);
    // The descriptor decides, not the session: a pipe has no terminal settings to change and its
    // bytes are not decoded.
    std::unique_ptr<HostKeyboard> keys = MakeHostKeyboard(time, &session, pipe.read);
    EXPECT_NE(dynamic_cast<StreamKeyboard*>(keys.get()), nullptr);
    EXPECT_NE(dynamic_cast<StreamKeyboard*>(MakeHostKeyboard(time, nullptr, pty.slave).get()), nullptr)
        << "a terminal without a session cannot be put in raw mode";
}

// A run in a forked child: a noted signal ends it in order. The child reports through
// its exit code and the exit action's byte on a pipe.
enum class Waiting { InReadKey, PollingKeyPressed, DrawingScreenChanges };

TEST(TerminalKeyboard, ASignalEndsTheRunInOrderWithCode130) {
    // The three ways of waiting reach the check for a noted signal by different paths: a blocked
    // read, a look for a key, and a change of the screen. Each is tried with both signals, six
    // children in all.
    for (Waiting how : {Waiting::InReadKey, Waiting::PollingKeyPressed, Waiting::DrawingScreenChanges}) {
        for (int sig : {SIGINT, SIGTERM}) {
            Pty pty;
            // The child sends on both pipes: "ready" once it can take the signal, "report" when
            // its exit action runs.
            Pipe report, ready;
            ASSERT_TRUE(pty.Ok());
            const struct termios before = pty.Attrs();
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The child's objects live in a block of their own because _exit runs no
                // destructors; the session must be gone before it is called.
                int code = 0;
                {
                    ExitStack exits;
                    exits.Register("report", [&] { report.Put("exit actions ran"); });
                    TerminalSession session(pty.slave, pty.slave);
                    HostTimeSource time;
                    VideoMemory video;
                    StringOutput out;
                    Console console(video, out, true);
                    TerminalPresenter presenter(video, out, time, &session);
                    video.SetPresenter(&presenter);
                    TerminalKeyboard keys(session, time, pty.slave);
                    keys.Attach(video, console);
                    std::optional<RuntimeError> failed;
                    try {
                        EndingAsDecided([&] {
                            // Sent last, after session, presenter and keyboard are in place. A
                            // signal sent earlier could meet its default action and kill the
                            // child.
                            ready.Put("r");
                            if (how == Waiting::InReadKey) keys.ReadKey();
                            // Has no way out but an exception. No key is typed in this test, so
                            // the read above does not return either.
                            for (;;) {
                                if (how == Waiting::PollingKeyPressed) keys.KeyPressed();
                                // The keyboard is not touched here; the signal is noticed through
                                // the presenter, which looks for an interrupt whenever the screen
                                // changes.
                                if (how == Waiting::DrawingScreenChanges) console.Write("working");
                            }
                        });
                    } catch (const ProgramExit& e) {
                        code = e.code;
                    }
                    // Comes before the exit actions, which are to run through and not be cut short
                    // by the interrupt that ended the run.
                    session.StopInterruptChecks();
                    RunExitActions(exits, code, failed);
                }
                ::_exit(code);
            }
            char r = 0;
            ASSERT_EQ(::read(ready.read, &r, 1), 1);
            ::kill(pid, sig);
            int status = WaitFor(pid, 0);
            // Fails when the signal itself killed the child, in which case no exit action could
            // have run.
            ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal " << WTERMSIG(status);
            // SIGTERM gives 130 as well, not the 143 a shell would report for a process it killed.
            EXPECT_EQ(WEXITSTATUS(status), 130) << int(how) << " " << sig;
            // The child's copy went with the child. With the parent's copy closed too, the read
            // below returns 0 when nothing was reported, instead of blocking.
            report.CloseWrite();
            char buf[64] = {};
            ssize_t n = ::read(report.read, buf, sizeof buf);
            EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "exit actions ran");
            EXPECT_TRUE(SameSettings(pty.Attrs(), before)) << "the terminal is put back";
        }
    }
}

// While the window is too small no key is taken: a key typed then is read once the
// window is large enough again and the screen is drawn anew, by a read waiting for it
// as by the walk's looks for a key.
TEST(TerminalKeyboard, KeysTypedWhileTheWindowIsTooSmallComeAfterTheRedraw) {
    // First the child sits in ReadKey through all the resizes, then it loops over KeyPressed and
    // draws between the looks.
    for (bool polling : {false, true}) {
        Pty pty;
        Pipe ready;
        ASSERT_TRUE(pty.Ok());
        pty.SetSize(80, 25);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            {
                TerminalSession session(pty.slave, pty.slave);
                HostTimeSource time;
                VideoMemory video;
                StringOutput lines;
                PosixFileSystem fs;
                // The drawing goes to the terminal itself, so the parent can read it from the
                // master side; message lines go to a string and stay out of the way.
                FileOutput screen(fs, PosixFileSystem::Handle(pty.slave));
                Console console(video, lines, false);
                TerminalPresenter presenter(video, screen, time, &session);
                video.SetPresenter(&presenter);
                TerminalKeyboard keys(session, time, pty.slave);
                keys.Attach(video, console);
                console.ClrScr();
                console.Write("screen");
                // Puts the word "screen" on the terminal before the parent is told to go on. The
                // parent later searches for it to tell a full redraw from the bare request.
                presenter.Flush();
                ready.Put("r");
                try {
                    EndingAsDecided([&] {
                        if (polling) {
                            // A walk: it looks for a key and draws after every entry.
                            while (!keys.KeyPressed()) {
                                // The dot goes to the same cell of row 2 each time, so the word in
                                // row 1 stays whole for the search after the redraw.
                                console.GotoXY(1, 2);
                                console.Write(".");
                                ::usleep(2000);
                            }
                        }
                        // The key becomes the child's exit code, so the parent can compare it with
                        // 'k'.
                        code = keys.ReadKey();
                    });
                } catch (const ProgramExit& e) {
                    // Keeps an early ending apart from a key: the end of the input would show as
                    // 201, while 'k' is 107.
                    code = 200 + e.code;
                }
                presenter.Finish();
            }
            ::_exit(code);
        }
        char r = 0;
        ASSERT_EQ(::read(ready.read, &r, 1), 1);
        // Throws away the first drawing, so that what is searched below was written after the
        // resize.
        pty.Drain();
        // The new size is set before the signal is sent, so it is there when the child asks for
        // it.
        pty.SetSize(70, 20);
        ::kill(pid, SIGWINCH);
        std::string shown;
        // The output may arrive in pieces. They are joined until the closing part of the request
        // is there, and the number of tries is limited so that a missing request fails the test.
        for (int i = 0; i < 100 && shown.find("(it is 70 x 20)") == std::string::npos; ++i) shown += pty.Drain();
        EXPECT_NE(shown.find("\x1b[2JPlease make the window at least 80 x 24 (it is 70 x 20)"), std::string::npos)
            << polling;
        pty.Type("k");
        // Made smaller still: once the request for the new size is drawn, the child has
        // been round its wait with the key typed, which it leaves unread.
        pty.SetSize(72, 21);
        ::kill(pid, SIGWINCH);
        std::string redrawn;
        for (int i = 0; i < 100 && redrawn.find("(it is 72 x 21)") == std::string::npos; ++i) redrawn += pty.Drain();
        EXPECT_NE(redrawn.find("Please make the window at least 80 x 24 (it is 72 x 21)"), std::string::npos) << polling;
        EXPECT_EQ(redrawn.find("screen"), std::string::npos) << "only the request drawn; " << polling;
        // FIONREAD gives the number of bytes waiting unread in the terminal's input. Exactly one,
        // the typed k, shows that the child has not taken it into a buffer of its own.
        int unread = 0;
        ASSERT_EQ(::ioctl(pty.slave, FIONREAD, &unread), 0);
        EXPECT_EQ(unread, 1) << "the key waits in the terminal; " << polling;
        int status = 0;
        // With WNOHANG a result of 0 means the child is still running; had it taken the key it
        // would have exited.
        EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the key waits while the window is small; " << polling;
        // In the polling run this also shows that the dots stop while the window is too small.
        EXPECT_EQ(pty.Drain(), "") << "nothing drawn meanwhile";
        pty.SetSize(100, 30);
        ::kill(pid, SIGWINCH);
        status = WaitFor(pid, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 'k') << polling;
        const std::string after = pty.Drain();
        const std::size_t redraw = after.find("\x1b[H\x1b[2J");
        ASSERT_NE(redraw, std::string::npos) << "drawn anew once large enough";
        // Searched from the clear onwards, so that only text drawn after it counts.
        EXPECT_NE(after.find("screen", redraw), std::string::npos);
    }
}

}  // namespace
}  // namespace qbx
