/*
 * Saves the terminal's settings at construction, switches raw input and the screen modes on when
 * asked, and undoes them at destruction, at a stop or at a second interrupt. The handler finds the
 * session through one static pointer and leaves flags that ordinary code picks up later:
 * CheckInterrupt throws, TakeResized and TakeResumed report once and clear. rawSet_ and screenSet_
 * record what is in force, so Restore undoes just that and a repeated call does nothing. Suspend
 * and Resume carry both flags across a stop.
 */
#include "platform/terminal/posix/terminal_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/terminal/terminal_ends.h"
#include "platform/terminal/posix/display_probe.h"

namespace qbx {
namespace {

constexpr int kSignals[5] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH};

constexpr const char* kEnterScreen = "\x1b[?7l\x1b[?25l";
constexpr const char* kLeaveScreen = "\x1b[?7h\x1b[?25h";
// A screen left in an emergency: colours reset, the cursor on the line below row 25,
// or on the last row shown (25, or 24 on a terminal of 24 rows), cleared, where the
// terminal has no row below the screen (a line feed there would scroll the title row
// away).
constexpr const char* kAbandonScreen = "\x1b[0m\x1b[25H\r\n\x1b[?7h\x1b[?25h";
constexpr const char* kAbandonLastRow = "\x1b[0m\x1b[25H\x1b[2K\x1b[?7h\x1b[?25h";
constexpr const char* kAbandonRow24 = "\x1b[0m\x1b[24H\x1b[2K\x1b[?7h\x1b[?25h";

// A signal handler can reach the session only through a static: the one process-wide
// handler state there is.
std::atomic<TerminalSession*> activeSession{nullptr};

void OnSignal(int sig) {
    // The calls below may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    TerminalSession* session = activeSession.load();
    if (sig == SIGWINCH) {
        if (session != nullptr) session->NoteResize();
    } else if (sig == SIGTSTP) {
        if (session != nullptr) session->Suspend();
        struct sigaction dfl{}, ours{};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        // With our handler still in place, the signal raised below would come back here instead of
        // stopping the program.
        sigaction(SIGTSTP, &dfl, &ours);
        sigset_t set, old;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        // SIGTSTP is blocked while its handler runs, so this one stays pending until the
        // unblocking below lets it through.
        raise(SIGTSTP);
        // Stops here until continued.
        pthread_sigmask(SIG_UNBLOCK, &set, &old);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        sigaction(SIGTSTP, &ours, nullptr);
        if (session != nullptr) session->Resume();
    } else if (session == nullptr || !session->NoteSignal(sig)) {
        // Reached on a second signal, or with no session; the terminal is put back first because
        // the default action runs no destructors.
        if (session != nullptr) session->Restore();
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        // Delivered when the handler returns: the program ends by the signal, as it
        // would have without the handler.
        raise(sig);
    }
    errno = savedErrno;
}

}  // namespace

TerminalSession::TerminalSession(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
    if (::isatty(inFd_) == 1 && ::tcgetattr(inFd_, &saved_) == 0) {
        haveTermios_ = true;
        raw_ = saved_;
        // ISIG is left as found, so Ctrl-C and Ctrl-Z can still arrive as signals rather than
        // bytes.
        raw_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
        // Without ICRNL, Enter arrives as 13 and stays distinct from Ctrl-J, 10; without IXON,
        // Ctrl-S and Ctrl-Q are keys too.
        raw_.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
        raw_.c_cc[VMIN] = 1;
        raw_.c_cc[VTIME] = 0;
    }
    IgnoreBrokenPipes();
    InstallHandlers();
}

void TerminalSession::IgnoreBrokenPipes() {
    struct sigaction sa{};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

TerminalSession::~TerminalSession() {
    Restore();
    RemoveHandlers();
}

void TerminalSession::InstallHandlers() {
    TerminalSession* expected = nullptr;
    // A second session leaves the first one's handlers alone, and its handlersInstalled_ stays
    // false, so its destructor does not remove them either.
    if (!activeSession.compare_exchange_strong(expected, this)) return;
    for (int i = 0; i < 5; ++i) {
        struct sigaction sa{};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        // Blocking all five during each handler keeps one from interrupting another halfway
        // through Suspend or Restore.
        for (int s : kSignals) sigaddset(&sa.sa_mask, s);
        sa.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &sa, &previous_[i]);
    }
    handlersInstalled_ = true;
}

void TerminalSession::RemoveHandlers() {
    if (!handlersInstalled_) return;
    // The old actions return before the pointer is cleared; the other way round, a signal in
    // between would find no session and end the program.
    for (int i = 0; i < 5; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    activeSession.store(nullptr);
    handlersInstalled_ = false;
}

TerminalSize TerminalSession::Size() const { return TerminalSizeOf(outFd_); }

void TerminalSession::WriteOut(const char* s) const {
    std::size_t left = std::strlen(s);
    while (left > 0) {
        ssize_t r = ::write(outFd_, s, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        s += r;
        left -= static_cast<std::size_t>(r);
    }
}

void TerminalSession::EnterRawMode() {
    if (!haveTermios_) return;
    // TCSADRAIN lets pending output go out first and keeps keys already typed.
    if (::tcsetattr(inFd_, TCSADRAIN, &raw_) == 0) rawSet_ = 1;
}

void TerminalSession::EnterScreen() {
    WriteOut(kEnterScreen);
    screenSet_ = 1;
}

void TerminalSession::LeaveScreen() {
    if (screenSet_ == 0) return;
    // Once cleared, the later Restore in the destructor skips the emergency sequence and leaves
    // the cursor where the orderly end put it.
    screenSet_ = 0;
    WriteOut(kLeaveScreen);
}

bool TerminalSession::TakeResized() {
    if (resized_ == 0) return false;
    resized_ = 0;
    return true;
}

bool TerminalSession::TakeResumed() {
    if (resumed_ == 0) return false;
    resumed_ = 0;
    return true;
}

void TerminalSession::Restore() {
    if (screenSet_ != 0) {
        screenSet_ = 0;
        const int rows = Size().rows;
        // A size that cannot be asked gives 0 rows and takes the same form as a taller window.
        WriteOut(rows == 25 ? kAbandonLastRow : rows == 24 ? kAbandonRow24 : kAbandonScreen);
    }
    if (rawSet_ != 0) {
        rawSet_ = 0;
        ::tcsetattr(inFd_, TCSANOW, &saved_);
    }
}

bool TerminalSession::NoteSignal(int sig) {
    // Nothing resets interrupt_, so a later signal is refused here even after Interrupted has been
    // thrown.
    if (interrupt_ != 0) return false;
    interrupt_ = sig;
    return true;
}

void TerminalSession::CheckInterrupt() {
    // Throwing from a destructor during unwinding could terminate the program, so the check then
    // does nothing and the signal stays due.
    if (interrupt_ == 0 || interruptDelivered_ || checksStopped_ || std::uncaught_exceptions() > 0) return;
    interruptDelivered_ = true;
    throw Interrupted{static_cast<int>(interrupt_)};
}

void TerminalSession::Suspend() {
    // Remembered so that Resume sets them again.
    screenSuspended_ = screenSet_;
    rawSuspended_ = rawSet_;
    // Clears rawSet_ and screenSet_, so the copies must be taken before it.
    Restore();
}

void TerminalSession::Resume() {
    if (rawSuspended_ != 0) {
        rawSuspended_ = 0;
        if (::tcsetattr(inFd_, TCSANOW, &raw_) == 0) rawSet_ = 1;
    }
    if (screenSuspended_ != 0) {
        screenSuspended_ = 0;
        WriteOut(kEnterScreen);
        screenSet_ = 1;
        // Set just when the screen was in use, so that the presenter draws it whole again over
        // whatever appeared during the stop.
        resumed_ = 1;
    }
}

}  // namespace qbx
