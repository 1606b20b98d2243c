#pragma once
// The keyboard of a run: on a terminal, keys one at a time in raw mode with their
// escape sequences decoded; otherwise the bytes of standard input as they are. A key
// read flushes the screen first, and draws a change of the window's size at once;
// while the screen is held (the window is too small) no key is taken, and a read
// waits, so the keys typed meanwhile come after. When the input has ended no key is ever waiting, and
// a read tells so (a message) and raises InputEnded, which ends the run with exit code 1,
// instead of waiting for ever. Both look for an interrupt the terminal session noted.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/terminal/buffered_byte_source.h"
#include "platform/terminal/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/posix/terminal_session.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/video_memory.h"

namespace qbx {

inline constexpr const char* InputEndedMessage = "quillbox: no more keyboard input (standard input has ended).";

// The bytes of a descriptor, read when they have arrived; it is never switched to
// non-blocking mode, since a terminal's descriptor is shared with the shell.
class FdByteSource final : public BufferedByteSource {
public:
    // With a session, a wait returns as soon as a signal is noted that is due, and a
    // wait without limit also when the window's size changed.
    FdByteSource(int fd, const TerminalSession* session) : fd_(fd), session_(session) {}

    void Wait(int64_t nanos) override;
    // Waits for a signal alone (an interrupt, a change of the window's size), not for
    // input; without a session, for input.
    void WaitForSignal();

private:
    void Fill() override;
    // Waits in ppoll for the descriptor (or nothing), with the session's signals let in.
    void Poll(bool forInput, int64_t nanos);

    int fd_;
    const TerminalSession* session_;
    bool hungUp_ = false;  // poll reported a hang-up: a wait for a signal leaves the descriptor out
};

class HostKeyboard : public Keyboard {
public:
    bool KeyPressed() override;
    uint8_t ReadKey() override;

    // The screen to flush before a key read, and the console for the message at the
    // end of the input. A keyboard may be made before them and given them later.
    void Attach(VideoMemory& video, Console& console) {
        video_ = &video;
        console_ = &console;
    }

protected:
    HostKeyboard(int fd, TimeSource& time, TerminalSession* session, bool sequences);

private:
    // A walk asks after every entry; beyond a few looks per tick of the coarse clock
    // (a few milliseconds) the answer is no without a system call. A read is never
    // held back.
    static constexpr int LooksPerTick = 4;
    bool Throttled();
    bool Held() const { return video_ != nullptr && video_->ScreenHeld(); }
    void CheckInterrupt();
    [[noreturn]] void EndOfInput();

    FdByteSource source_;
    KeyDecoder decoder_;
    TerminalSession* session_;
    VideoMemory* video_ = nullptr;
    Console* console_ = nullptr;
    std::optional<Key> next_;      // decoded by KeyPressed, not yet read
    std::optional<uint8_t> scan_;  // the second byte of an extended key
    int64_t lastTick_ = -1;
    int idleLooks_ = 0;
};

// Standard input is the session's terminal: raw mode from now until the session ends.
class TerminalKeyboard final : public HostKeyboard {
public:
    TerminalKeyboard(TerminalSession& session, TimeSource& time, int fd = 0);
};

// Standard input is a pipe, a file or /dev/null: every byte is a key (LF is Enter, 7Fh
// Backspace). A session, when there is one, is still asked for interrupts.
class StreamKeyboard final : public HostKeyboard {
public:
    explicit StreamKeyboard(TimeSource& time, int fd = 0, TerminalSession* session = nullptr);
};

// The keyboard for descriptor fd: a TerminalKeyboard when it is the session's terminal.
std::unique_ptr<HostKeyboard> MakeHostKeyboard(TimeSource& time, TerminalSession* session, int fd = 0);

}  // namespace qbx
