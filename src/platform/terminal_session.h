#pragma once
// The terminal for the length of a run: its settings (termios) as found are saved,
// and every mode the run sets — raw input, no autowrap, hidden cursor — is put back
// when the session ends, and also when SIGTSTP stops the program (a stopped program
// sets its modes again when continued). Only one session is active at a time; the
// signal handlers act on it.
//
// SIGINT, SIGTERM and SIGHUP do not kill the program while a session is active: the
// handler only notes the signal, and the next key check or screen change ends the
// program in order (Halt 130), so the exit actions run and the destructor puts the
// terminal back. A second signal while one is noted puts the terminal back and ends
// the program at once, by the signal.
//
// SIGPIPE is ignored for the whole run: output to a reader that has gone (a pipe into
// `head`) answers EPIPE and is dropped, and the run still writes its lists and runs
// its exit actions.
#include <signal.h>
#include <termios.h>

#include "platform/terminal_presenter.h"

namespace qbx {

struct TerminalSize {
    int cols = 0;
    int rows = 0;  // 0 and 0 when not known
};

// Terminal mode: standard output is a terminal of at least 80 x 25. Otherwise line
// mode, where only messages are written, as lines; an interactive mode then decides
// whether a terminal that is too small ends the run.
struct DisplayChoice {
    bool terminal = false;        // draw the screen (terminal mode)
    bool outputIsTerminal = false;
    TerminalSize size;
};
inline constexpr TerminalSize ScreenSizeNeeded{80, 25};
DisplayChoice ChooseDisplay(bool outputIsTerminal, TerminalSize size);
// Looks at the descriptor (normally standard output).
DisplayChoice ProbeDisplay(int fd);

class TerminalSession final : public ScreenModes {
public:
    // Termios is taken from inFd when it is a terminal; modes go to outFd.
    TerminalSession(int inFd, int outFd);
    ~TerminalSession() override;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool InputIsTerminal() const { return haveTermios_; }
    TerminalSize Size() const;

    // Keys one at a time, without echo or line editing; Ctrl-C still signals.
    void EnterRawMode();

    void EnterScreen() override;
    void LeaveScreen() override;
    bool TakeResumed() override;
    // Ends the program (Halt 130) once a signal has been noted; only the first time,
    // and not while an exception is unwinding the stack or after StopInterruptChecks.
    void CheckInterrupt() override;

    bool InterruptPending() const { return interrupt_ != 0; }
    // A signal is noted that the next check acts on.
    bool InterruptDue() const { return interrupt_ != 0 && !interruptDelivered_ && !checksStopped_; }
    // The run is ending (its exit actions run): from now on a check no longer ends the
    // program, and a second signal still ends it at once.
    void StopInterruptChecks() { checksStopped_ = true; }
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
    volatile sig_atomic_t rawSuspended_ = 0;
    volatile sig_atomic_t screenSuspended_ = 0;
    volatile sig_atomic_t interrupt_ = 0;  // the signal noted; 0 for none
    bool interruptDelivered_ = false;
    bool checksStopped_ = false;
    bool handlersInstalled_ = false;
    struct sigaction previous_[4]{};
};

}  // namespace qbx
