#pragma once
// The Windows console for the length of a run: the modes of its input and screen and
// its output code page, as found, are saved, and every change the run makes — keys one
// at a time, VT sequences obeyed, UTF-8 output, no autowrap, a hidden cursor — is put
// back when the session ends.
//
// Ctrl-C, Ctrl-Break and closing the console window (and a logoff or shutdown) do not
// end the program while a session is active: the control handler, which the system
// runs on a thread of its own, only notes the event and wakes the keyboard's wait;
// the next key check or screen change on the main thread raises Interrupted, which the
// driver makes an orderly end (exit code 130), so the exit actions run and the
// destructor puts the console back. A second event while one is noted puts the
// console back and lets the system end the program at once.
//
// A WINDOW_BUFFER_SIZE_EVENT record is noted for the presenter, which draws the whole
// screen anew (or asks for a larger window) at its next drawing.
#include <atomic>

#include "platform/terminal/terminal_presenter.h"
#include "platform/terminal/win32/console_api.h"

namespace qbx::win32 {

class ConsoleSession final : public ScreenModes {
public:
    explicit ConsoleSession(ConsoleApi& api);
    ~ConsoleSession() override;
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    ConsoleApi& Api() { return api_; }

    // Turns on VT processing on the screen; false where the console has none (an old
    // console host), and then nothing is changed.
    bool EnableVirtualTerminal();
    // Text written to the console as bytes (the messages) is UTF-8 from now on.
    void UseUtf8Output();
    // Keys one at a time as records, without echo or line editing, size changes as
    // records; Ctrl-C still a control event.
    void EnterRawMode();
    bool InputIsConsole() const { return inputIsConsole_; }

    void EnterScreen() override;
    void LeaveScreen() override;
    bool TakeResumed() override { return false; }
    bool TakeResized() override;
    TerminalSize Size() const override { return api_.Size(); }
    // Only while the screen is shown: before it, its first drawing looks at the size.
    void NoteResize() {
        if (screenSet_.load()) resized_.store(true);
    }
    bool ResizePending() const { return resized_.load(); }
    // Notes a change of the size since the last look, for a screen whose input gives
    // no size records.
    void NoteSizeChange();

    // Raises Interrupted once an event has been noted; only the first time, and not
    // while an exception is unwinding the stack or after StopInterruptChecks.
    void CheckInterrupt() override;
    void StopInterruptChecks() override { checksStopped_ = true; }
    bool InterruptDue() const { return interrupt_.load() != 0 && !interruptDelivered_ && !checksStopped_; }

    // The control handler's part, on the system's thread: true when the event is the
    // first, now noted (the program goes on and ends in order); false for a later one,
    // after the console was put back (the system ends the program).
    bool OnCtrlEvent(CtrlEvent e);
    // The number Interrupted carries for an event: the C run-time's signal numbers
    // (SIGINT 2, SIGBREAK 21, SIGTERM 15 for a closed window, logoff or shutdown).
    static int SignalOf(CtrlEvent e);

    // Puts back everything the session set. Safe to call more than once and from the
    // control handler's thread: the first caller does it.
    void Restore();

private:
    void WriteOut(std::u16string_view s);

    ConsoleApi& api_;
    bool inputIsConsole_ = false;
    bool screenIsConsole_ = false;
    uint32_t savedInput_ = 0, savedScreen_ = 0, savedCodePage_ = 0;
    std::atomic<bool> inputSet_{false};
    std::atomic<bool> screenModeSet_{false};
    std::atomic<bool> codePageSet_{false};
    std::atomic<bool> screenSet_{false};
    std::atomic<bool> resized_{false};
    std::atomic<int> interrupt_{0};  // the signal number of the event noted; 0 for none
    std::atomic<bool> restoring_{false};
    TerminalSize lastSize_;
    bool interruptDelivered_ = false;
    bool checksStopped_ = false;
};

}  // namespace qbx::win32
