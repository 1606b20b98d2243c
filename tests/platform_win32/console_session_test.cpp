#include "platform/terminal/win32/console_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_console.h"
#include "platform/terminal/terminal_ends.h"

namespace qbx::win32 {
namespace {

// The modes a session sets are all put back at its end, and only those it set.
TEST(ConsoleSession, PutsBackEveryModeItSet) {
    FakeConsole c;
    const uint32_t input = c.inputMode, screen = c.screenMode;
    {
        ConsoleSession s(c);
        s.EnterRawMode();
        EXPECT_EQ(c.inputMode & (input_mode::Line | input_mode::Echo | input_mode::Mouse), 0u);
        EXPECT_EQ(c.inputMode & (input_mode::Processed | input_mode::Window),
                  input_mode::Processed | input_mode::Window)
            << "Ctrl-C stays a control event, size changes come as records";
        ASSERT_TRUE(s.EnableVirtualTerminal());
        EXPECT_NE(c.screenMode & output_mode::VirtualTerminal, 0u);
        s.UseUtf8Output();
        EXPECT_EQ(c.codePage, Utf8CodePage);
        s.EnterScreen();
        s.Restore();
        EXPECT_EQ(c.inputMode, input);
        EXPECT_EQ(c.screenMode, screen);
        EXPECT_EQ(c.codePage, 437u);
        // Changed behind its back: a second restore finds nothing left to put back.
        c.inputMode = 0;
    }
    EXPECT_EQ(c.inputMode, 0u);
}

TEST(ConsoleSession, VirtualTerminalProcessingOnlyWhereTheConsoleKeepsIt) {
    struct Case {
        const char* what;
        bool outputConsole, refuse, drop, expected;
    };
    for (const Case& k : {Case{"taken", true, false, false, true},
                          Case{"refused by an old console", true, true, false, false},
                          Case{"accepted, the bit not kept", true, false, true, false},
                          Case{"output redirected", false, false, false, false}}) {
        FakeConsole c;
        c.outputConsole = k.outputConsole;
        c.refuseVt = k.refuse;
        c.dropVtBit = k.drop;
        const uint32_t before = c.screenMode;
        ConsoleSession s(c);
        EXPECT_EQ(s.EnableVirtualTerminal(), k.expected) << k.what;
        if (!k.expected) {
            EXPECT_EQ(c.screenMode, before) << k.what << ": left as found";
        }
    }
}

TEST(ConsoleSession, AScreenLeftInAnEmergencyPutsTheCursorWhereNothingScrolls) {
    struct Case {
        int rows;
        const char* ending;
    };
    for (const Case& k : {Case{25, "\x1b[0m\x1b[25H\x1b[2K\x1b[?7h\x1b[?25h"},
                          Case{24, "\x1b[0m\x1b[24H\x1b[2K\x1b[?7h\x1b[?25h"},
                          Case{50, "\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h"}}) {
        FakeConsole c;
        c.size = {80, k.rows};
        ConsoleSession s(c);
        s.EnterScreen();
        EXPECT_EQ(c.written, "\x1b[?7l\x1b[?25l");
        c.written.clear();
        s.Restore();
        EXPECT_EQ(c.written, k.ending) << k.rows;
        c.written.clear();
        s.Restore();
        EXPECT_EQ(c.written, "") << "only once";
    }
}

TEST(ConsoleSession, ASizeRecordCountsOnlyWhileTheScreenIsShown) {
    FakeConsole c;
    ConsoleSession s(c);
    s.NoteResize();
    EXPECT_FALSE(s.TakeResized()) << "its first drawing looks at the size anyway";
    s.EnterScreen();
    s.NoteResize();
    EXPECT_TRUE(s.TakeResized());
    EXPECT_FALSE(s.TakeResized()) << "taken once";
    // Without size records the size is compared with the one last seen.
    s.NoteSizeChange();
    EXPECT_FALSE(s.TakeResized());
    c.size = {100, 30};
    s.NoteSizeChange();
    EXPECT_TRUE(s.TakeResized());
}

int Interruption(ConsoleSession& s) {
    try {
        s.CheckInterrupt();
    } catch (const Interrupted& i) {
        return i.signal;
    }
    return 0;
}

// The first control event is noted and wakes the main thread, whose next check ends
// the run in order, once; a later event puts the console back and leaves the end to
// the system.
TEST(ConsoleSession, ControlEventsEndTheRunInOrder) {
    struct Case {
        CtrlEvent event;
        int signal;
    };
    for (const Case& k : {Case{CtrlEvent::CtrlC, 2}, Case{CtrlEvent::CtrlBreak, 21}, Case{CtrlEvent::Close, 15},
                          Case{CtrlEvent::Logoff, 15}, Case{CtrlEvent::Shutdown, 15}}) {
        FakeConsole c;
        const uint32_t input = c.inputMode;
        ConsoleSession s(c);
        s.EnterRawMode();
        EXPECT_EQ(Interruption(s), 0);
        EXPECT_TRUE(s.OnCtrlEvent(k.event));
        EXPECT_EQ(c.wakes, 1);
        EXPECT_NE(c.inputMode, input) << "the console stays as the run set it";
        EXPECT_EQ(Interruption(s), k.signal);
        EXPECT_EQ(Interruption(s), 0) << "raised once";
        EXPECT_FALSE(s.OnCtrlEvent(CtrlEvent::CtrlC));
        EXPECT_EQ(c.inputMode, input) << "a second event puts the console back";
    }
}

TEST(ConsoleSession, NoInterruptRaisedOnceTheRunIsEndingOrUnwinding) {
    FakeConsole c;
    {
        ConsoleSession s(c);
        s.StopInterruptChecks();
        s.OnCtrlEvent(CtrlEvent::CtrlC);
        EXPECT_EQ(Interruption(s), 0);
    }
    ConsoleSession s(c);
    s.OnCtrlEvent(CtrlEvent::CtrlC);
    struct Unwinding {
        ConsoleSession& s;
        int* got;
        ~Unwinding() { *got = Interruption(s); }
    };
    int got = -1;
    try {
        Unwinding u{s, &got};
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(got, 0);
    EXPECT_EQ(Interruption(s), 2) << "still due afterwards";
}

// The handler runs on a thread of the system's: the event it notes is seen by the
// main thread, here while it waits for a key.
TEST(ConsoleSession, AnEventFromAnotherThreadIsSeenByTheMainThread) {
    FakeConsole c;
    ConsoleSession s(c);
    std::thread handler([&] { s.OnCtrlEvent(CtrlEvent::CtrlBreak); });
    c.Wait(-1);
    handler.join();
    EXPECT_FALSE(c.waitedInVain);
    EXPECT_TRUE(s.InterruptDue());
    EXPECT_EQ(Interruption(s), 21);
}

}  // namespace
}  // namespace qbx::win32
