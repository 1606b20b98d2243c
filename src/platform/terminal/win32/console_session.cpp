/*
 * Keeps the console's state as found and undoes the run's changes to it. Each successful change
 * sets an atomic flag, and Restore takes each flag with an exchange, so a change is undone once,
 * whether the main thread or the control handler's thread gets there. An interrupt crosses threads
 * in the same way: OnCtrlEvent stores a signal number and wakes the waiting reader, and
 * CheckInterrupt later throws it on the thread that calls it.
 */
#include "platform/terminal/win32/console_session.h"

#include <exception>

#include "platform/terminal/terminal_ends.h"

namespace qbx::win32 {
namespace {

constexpr std::u16string_view kEnterScreen = u"\x1b[?7l\x1b[?25l";
// A screen left in an emergency: colours reset, the cursor on the line below row 25,
// or on the last row shown, cleared, where the window has no row below the screen.
constexpr std::u16string_view kAbandonScreen = u"\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h";
constexpr std::u16string_view kAbandonLastRow = u"\x1b[0m\x1b[25H\x1b[2K\x1b[?7h\x1b[?25h";
constexpr std::u16string_view kAbandonRow24 = u"\x1b[0m\x1b[24H\x1b[2K\x1b[?7h\x1b[?25h";
constexpr std::u16string_view kLeaveScreen = u"\x1b[?7h\x1b[?25h";

}  // namespace

ConsoleSession::ConsoleSession(ConsoleApi& api) : api_(api) {
    inputIsConsole_ = api_.GetMode(ConsoleStream::Input, savedInput_);
    screenIsConsole_ = api_.GetMode(ConsoleStream::Screen, savedScreen_);
    savedCodePage_ = api_.OutputCodePage();
}

ConsoleSession::~ConsoleSession() { Restore(); }

// The saved mode is read again only until the session has set its own; a later read would take
// that one for the original, and Restore would put it back.
bool ConsoleSession::EnableVirtualTerminal() {
    // The screen may have become the console's own buffer since.
    if (!screenModeSet_.load()) screenIsConsole_ = api_.GetMode(ConsoleStream::Screen, savedScreen_);
    if (!screenIsConsole_) return false;
    const uint32_t mode = savedScreen_ | output_mode::Processed | output_mode::VirtualTerminal;
    uint32_t now = 0;
    // An old console refuses the mode, or takes it and leaves the bit out.
    if (!api_.SetMode(ConsoleStream::Screen, mode) || !api_.GetMode(ConsoleStream::Screen, now) ||
        (now & output_mode::VirtualTerminal) == 0) {
        api_.SetMode(ConsoleStream::Screen, savedScreen_);
        return false;
    }
    screenModeSet_.store(true);
    return true;
}

void ConsoleSession::UseUtf8Output() {
    if (savedCodePage_ == 0 || savedCodePage_ == Utf8CodePage) return;
    if (api_.SetOutputCodePage(Utf8CodePage)) codePageSet_.store(true);
}

void ConsoleSession::EnterRawMode() {
    if (!inputIsConsole_) return;
    uint32_t mode = savedInput_;
    // Processed input keeps Ctrl-C a control event instead of a key record, and window input makes
    // size changes arrive as records.
    mode &= ~(input_mode::Line | input_mode::Echo | input_mode::Mouse | input_mode::VirtualTerminal);
    mode |= input_mode::Processed | input_mode::Window;
    if (api_.SetMode(ConsoleStream::Input, mode)) inputSet_.store(true);
}

void ConsoleSession::WriteOut(std::u16string_view s) { api_.Write(s); }

void ConsoleSession::EnterScreen() {
    // The size is taken first, so that NoteSizeChange compares with the one the screen was entered
    // at.
    lastSize_ = api_.Size();
    WriteOut(kEnterScreen);
    screenSet_.store(true);
}

void ConsoleSession::LeaveScreen() {
    // Taking the flag here also keeps a later Restore from writing its emergency sequence over a
    // screen that was left in order.
    if (!screenSet_.exchange(false)) return;
    WriteOut(kLeaveScreen);
}

bool ConsoleSession::TakeResized() { return resized_.exchange(false); }

void ConsoleSession::NoteSizeChange() {
    const TerminalSize now = api_.Size();
    if (now.cols == lastSize_.cols && now.rows == lastSize_.rows) return;
    lastSize_ = now;
    NoteResize();
}

void ConsoleSession::Restore() {
    // One thread at a time; a second caller finds nothing left to do.
    if (restoring_.exchange(true)) return;
    // This comes before the screen mode goes back: without VT processing the console would show
    // the sequences as text.
    if (screenSet_.exchange(false)) {
        const int rows = api_.Size().rows;
        WriteOut(rows == 25 ? kAbandonLastRow : rows == 24 ? kAbandonRow24 : kAbandonScreen);
    }
    if (screenModeSet_.exchange(false)) api_.SetMode(ConsoleStream::Screen, savedScreen_);
    if (inputSet_.exchange(false)) api_.SetMode(ConsoleStream::Input, savedInput_);
    if (codePageSet_.exchange(false)) api_.SetOutputCodePage(savedCodePage_);
    restoring_.store(false);
}

int ConsoleSession::SignalOf(CtrlEvent e) {
    switch (e) {
        case CtrlEvent::CtrlC: return 2;
        case CtrlEvent::CtrlBreak: return 21;
        default: return 15;
    }
}

bool ConsoleSession::OnCtrlEvent(CtrlEvent e) {
    int expected = 0;
    // Only the change from 0 succeeds, and the number is never cleared, so each event after the
    // first takes the path through Restore.
    if (interrupt_.compare_exchange_strong(expected, SignalOf(e))) {
        api_.Wake();
        return true;
    }
    Restore();
    return false;
}

void ConsoleSession::CheckInterrupt() {
    const int sig = interrupt_.load(std::memory_order_relaxed);
    if (sig == 0 || interruptDelivered_ || checksStopped_ || std::uncaught_exceptions() > 0) return;
    // Set before the throw, so that checks made during the orderly end do not raise it again. A
    // check that returned because of unwinding leaves it unset, and a later one still throws.
    interruptDelivered_ = true;
    throw Interrupted{sig};
}

}  // namespace qbx::win32
