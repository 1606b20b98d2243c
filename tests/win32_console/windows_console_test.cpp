// The console calls of Windows itself, under wine: what it reproduces of them (a
// console's VT output mode, the control handler, redirected standard streams). Key
// input through wine's console is not reliable enough to test here; the keyboard is
// tested on records in the plain tests.
#include "platform/terminal/win32/windows_console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal/terminal_ends.h"
#include "platform/terminal/win32/console_display.h"

namespace qbx::win32 {
namespace {

constexpr const char* kNoConsole =
    "no console: wine gives none to a program whose standard streams are pipes (run it under script(1))";

// A console of the test's own, whatever it was started with.
bool HaveConsole() {
    if (::GetConsoleWindow() != nullptr) return true;
    HANDLE h = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return true;
    }
    return ::AllocConsole() != 0;
}

// CTest gives the test pipes: line mode, messages as lines, the glyphs the locale gives.
TEST(WindowsConsole, RedirectedOutputIsLineMode) {
    WindowsConsole console;
    if (console.OutputIsConsole()) GTEST_SKIP() << "standard output is a console here";
    ConsoleSession session(console);
    TerminalCaps caps;
    caps.glyphs = GlyphSet::Ascii;
    const DisplayChoice d = ProbeConsoleDisplay(session, caps, false, true);
    EXPECT_FALSE(d.terminal);
    EXPECT_FALSE(d.outputIsTerminal);
    EXPECT_EQ(d.caps.glyphs, GlyphSet::Ascii);
    EXPECT_EQ(d.refusal, ScreenRefusal::None);
}

// The console's own screen buffer takes VT processing, and it is put back at the end.
TEST(WindowsConsole, TheConsolesScreenTakesVtSequencesAndIsPutBack) {
    if (!HaveConsole()) GTEST_SKIP() << kNoConsole;
    WindowsConsole console;
    ASSERT_TRUE(console.UseConsoleScreen());
    uint32_t before = 0;
    ASSERT_TRUE(console.GetMode(ConsoleStream::Screen, before));
    {
        ConsoleSession session(console);
        EXPECT_TRUE(session.EnableVirtualTerminal());
        uint32_t now = 0;
        ASSERT_TRUE(console.GetMode(ConsoleStream::Screen, now));
        EXPECT_NE(now & output_mode::VirtualTerminal, 0u);
        EXPECT_TRUE(console.Write(u"\x1b[0m\u2554\u2550\u2557\r\n"));
        const TerminalSize size = console.Size();
        EXPECT_GT(size.cols, 0);
        EXPECT_GT(size.rows, 0);
    }
    uint32_t after = 0;
    ASSERT_TRUE(console.GetMode(ConsoleStream::Screen, after));
    EXPECT_EQ(after, before);
}

// Ctrl-C and Ctrl-Break through the console reach the session on the handler's
// thread; the main thread's wait ends and its next check ends the run in order.
TEST(WindowsConsole, ControlEventsReachTheSessionAndEndTheWait) {
    if (!HaveConsole()) GTEST_SKIP() << kNoConsole;
    struct Case {
        DWORD event;
        int signal;
    };
    int sent = 0;
    std::string notSent;
    for (const Case& k : {Case{CTRL_C_EVENT, 2}, Case{CTRL_BREAK_EVENT, 21}}) {
        // Ctrl-C reaches a process only while its console's input is processed.
        ::SetConsoleCtrlHandler(nullptr, FALSE);
        WindowsConsole console;
        ConsoleSession session(console);
        CtrlHandler handler(session);
        // Wine 8 sends Ctrl-C to the console's processes but refuses Ctrl-Break (6).
        if (::GenerateConsoleCtrlEvent(k.event, 0) == 0) {
            notSent += " " + std::to_string(k.event) + " (error " + std::to_string(::GetLastError()) + ")";
            continue;
        }
        ++sent;
        for (int i = 0; i < 500 && !session.InterruptDue(); ++i) console.Wait(10'000'000);
        ASSERT_TRUE(session.InterruptDue()) << k.event;
        int got = 0;
        try {
            session.CheckInterrupt();
        } catch (const Interrupted& i) {
            got = i.signal;
        }
        EXPECT_EQ(got, k.signal);
    }
    if (sent == 0) GTEST_SKIP() << "the system sent no control event:" << notSent;
    if (!notSent.empty()) std::printf("not sent by the system:%s\n", notSent.c_str());
}

TEST(WindowsConsole, TheCoarseClockAdvances) {
    WindowsConsole console;
    const int64_t t = console.TickMillis();
    ::Sleep(50);
    EXPECT_GT(console.TickMillis(), t);
}

}  // namespace
}  // namespace qbx::win32
