#include "platform/terminal/posix/terminal_keyboard.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/terminal_ends.h"

namespace qbx {

void FdByteSource::Fill() {
    if (ended_) return;
    struct pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, 0);
    if (r <= 0) return;
    if ((p.revents & POLLNVAL) != 0) {
        ended_ = true;
        return;
    }
    ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n > 0) {
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        // End of file, or a terminal hung up (EIO): nothing more will come.
        ended_ = true;
    }
}

void FdByteSource::Wait(int64_t nanos) {
    if (NothingToWaitFor()) return;
    Poll(true, nanos);
}

void FdByteSource::WaitForSignal() {
    if (session_ == nullptr) {
        Wait(-1);
        return;
    }
    Poll(false, -1);
}

void FdByteSource::Poll(bool forInput, int64_t nanos) {
    // The signals stay blocked from the look at the flags until ppoll waits, so one
    // that comes in between still ends the wait.
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&block, s);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const bool due = session_ != nullptr && (session_->InterruptDue() || (nanos < 0 && session_->ResizePending()));
    if (!due) {
        // Waiting for a signal alone, the descriptor still reports a hang-up (a pipe
        // whose writer is gone), whatever is asked for; from then on it is left out,
        // and what it still holds is read later. A terminal's hang-up also signals.
        struct pollfd p{fd_, static_cast<short>(forInput ? POLLIN : 0), 0};
        struct timespec ts{};
        if (nanos >= 0) {
            ts.tv_sec = static_cast<time_t>(nanos / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(nanos % 1'000'000'000);
        }
        const bool watch = forInput || !hungUp_;
        if (::ppoll(watch ? &p : nullptr, watch ? 1 : 0, nanos >= 0 ? &ts : nullptr, &old) > 0 && !forInput &&
            (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hungUp_ = true;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

HostKeyboard::HostKeyboard(int fd, TimeSource& time, TerminalSession* session, bool sequences)
    : source_(fd, session), decoder_(source_, time, sequences, sequences), session_(session) {}

void HostKeyboard::CheckInterrupt() {
    if (session_ != nullptr) session_->CheckInterrupt();
}

void HostKeyboard::EndOfInput() {
    if (console_ != nullptr) {
        // On a line of its own, also after a prompt that waited for the key.
        console_->FinishMessages();
        if (console_->WhereX() != 1) console_->WriteLn();
        console_->Message(InputEndedMessage);
    }
    throw InputEnded{};
}

bool HostKeyboard::Throttled() {
    struct timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const int64_t tick = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    if (tick != lastTick_) {
        lastTick_ = tick;
        idleLooks_ = 0;
    }
    return ++idleLooks_ > LooksPerTick;
}

bool HostKeyboard::KeyPressed() {
    CheckInterrupt();
    if (scan_ || next_) return true;
    // Input that has ended brings no more keys: neither the clock nor the input is asked.
    if (source_.Exhausted() && !decoder_.Holding()) return false;
    if (Held() || Throttled()) return false;
    next_ = decoder_.Decode();
    return next_.has_value();
}

uint8_t HostKeyboard::ReadKey() {
    CheckInterrupt();
    if (scan_) {
        uint8_t s = *scan_;
        scan_.reset();
        return s;
    }
    if (video_ != nullptr) video_->Flush();
    while (!next_) {
        if (Held()) {
            // Until the window is large enough: what is typed meanwhile stays unread.
            source_.WaitForSignal();
            CheckInterrupt();
            video_->Flush();
            continue;
        }
        next_ = decoder_.Decode();
        if (next_) break;
        if (source_.Ended()) EndOfInput();
        source_.Wait(-1);
        CheckInterrupt();
        // A change of the window's size is drawn while the key is still awaited.
        if (video_ != nullptr) video_->Flush();
    }
    Key k = *next_;
    next_.reset();
    if (k.scan == 0) return k.code;
    scan_ = k.scan;
    return 0;
}

TerminalKeyboard::TerminalKeyboard(TerminalSession& session, TimeSource& time, int fd)
    : HostKeyboard(fd, time, &session, true) {
    session.EnterRawMode();
}

StreamKeyboard::StreamKeyboard(TimeSource& time, int fd, TerminalSession* session)
    : HostKeyboard(fd, time, session, false) {}

std::unique_ptr<HostKeyboard> MakeHostKeyboard(TimeSource& time, TerminalSession* session, int fd) {
    if (session != nullptr && session->InputIsTerminal() && ::isatty(fd) == 1)
        return std::make_unique<TerminalKeyboard>(*session, time, fd);
    return std::make_unique<StreamKeyboard>(time, fd, session);
}

}  // namespace qbx
