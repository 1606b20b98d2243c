#pragma once
// The terminal for the length of a run: its settings (termios) as found are saved,
// and every mode the run sets — raw input, no autowrap, hidden cursor — is put back
// when the session ends, and also when SIGTSTP stops the program (a stopped program
// sets its modes again when continued). Only one session is active at a time; the
// signal handlers act on it.
//
// SIGINT, SIGTERM and SIGHUP do not kill the program while a session is active: the
// handler only notes the signal, and the next key check or screen change raises
// Interrupted, which the driver makes an orderly end (exit code 130), so the exit
// actions run and the destructor puts the terminal back. A second signal while one is noted puts the terminal back and ends
// the program at once, by the signal.
//
// SIGWINCH is noted for the presenter, which draws the whole screen anew (or asks for
// a larger window) at its next drawing; a key wait ends on it, so that happens at once.
//
// SIGPIPE is ignored for the whole run: output to a reader that has gone (a pipe into
// `head`) answers EPIPE and is dropped, and the run still writes its lists and runs
// its exit actions.
#include <signal.h>
#include <termios.h>

#include "platform/terminal/display_choice.h"
#include "platform/terminal/terminal_presenter.h"

namespace qbx {

class TerminalSession final : public ScreenModes {
public:
    // Termios is taken from inFd when it is a terminal; modes go to outFd.
    TerminalSession(int inFd, int outFd);
    ~TerminalSession() override;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool InputIsTerminal() const { return haveTermios_; }
    TerminalSize Size() const override;

    // Keys one at a time, without echo or line editing; Ctrl-C still signals.
    void EnterRawMode();

    void EnterScreen() override;
    void LeaveScreen() override;
    bool TakeResumed() override;
    bool TakeResized() override;
    // A change of the window's size is noted that no drawing has taken yet. Only while
    // the screen is shown: before it, its first drawing looks at the size anyway.
    bool ResizePending() const { return resized_ != 0; }
    void NoteResize() {
        if (screenSet_ != 0) resized_ = 1;
    }
    // Raises Interrupted once a signal has been noted; only the first time,
    // and not while an exception is unwinding the stack or after StopInterruptChecks.
    void CheckInterrupt() override;

    bool InterruptPending() const { return interrupt_ != 0; }
    // A signal is noted that the next check acts on.
    bool InterruptDue() const { return interrupt_ != 0 && !interruptDelivered_ && !checksStopped_; }
    // The run is ending (its exit actions run): from now on a check no longer ends the
    // program, and a second signal still ends it at once.
    void StopInterruptChecks() override { checksStopped_ = true; }
    // The signal handler's part: true when the signal is the first, now noted.
    bool NoteSignal(int sig);

    // Puts back everything the session set. Safe to call more than once, and from a
    // signal handler: it only writes and sets the terminal's attributes.
    void Restore();

    // Used by the signal handlers.
    void Suspend();
    void Resume();

private:
    void WriteOut(const char* s) const;
    static void IgnoreBrokenPipes();
    void InstallHandlers();
    void RemoveHandlers();

    int inFd_, outFd_;
    bool haveTermios_ = false;
    struct termios saved_{};
    struct termios raw_{};
    volatile sig_atomic_t rawSet_ = 0;
    volatile sig_atomic_t screenSet_ = 0;
    volatile sig_atomic_t resumed_ = 0;
    volatile sig_atomic_t resized_ = 0;
    volatile sig_atomic_t rawSuspended_ = 0;
    volatile sig_atomic_t screenSuspended_ = 0;
    volatile sig_atomic_t interrupt_ = 0;  // the signal noted; 0 for none
    bool interruptDelivered_ = false;
    bool checksStopped_ = false;
    bool handlersInstalled_ = false;
    struct sigaction previous_[5]{};
};

}  // namespace qbx
