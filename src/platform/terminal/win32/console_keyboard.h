#pragma once
// The keyboard of a run on Windows: on the console, the key events of its input
// records (console_keys.h), every key whole, so that Esc needs no wait to be told from
// a sequence; otherwise the bytes of standard input as they are (LF is Enter, 7Fh
// Backspace), as on Linux. A key read flushes the screen first and draws a change of
// the window's size at once; while the screen is held (the window is too small) no
// key is taken and a read waits, so the keys typed meanwhile come after. When the
// input has ended a read tells so and raises InputEnded, instead of waiting for ever.
// Both look for an interrupt the session noted.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/runtime/time_source.h"
#include "platform/terminal/buffered_byte_source.h"
#include "platform/terminal/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/video_memory.h"
#include "platform/terminal/win32/console_api.h"
#include "platform/terminal/win32/console_session.h"

namespace qbx::win32 {

// The bytes of standard input when it is no console.
class ConsoleByteSource final : public BufferedByteSource {
public:
    explicit ConsoleByteSource(ConsoleApi& api) : api_(api) {}
    void Wait(int64_t nanos) override;

private:
    void Fill() override;
    ConsoleApi& api_;
};

class ConsoleKeyboard final : public Keyboard {
public:
    // `records`: the input is the console (the session has set its raw mode).
    ConsoleKeyboard(ConsoleSession& session, TimeSource& time, bool records);

    bool KeyPressed() override;
    uint8_t ReadKey() override;

    // The screen to flush before a key read, and the console for the message at the
    // end of the input.
    void Attach(VideoMemory& video, Console& console) {
        video_ = &video;
        console_ = &console;
    }

private:
    // A walk asks after every entry; beyond a few looks per tick of the coarse clock
    // the answer is no without asking the console. A read is never held back.
    static constexpr int LooksPerTick = 4;
    static constexpr int64_t SizePollNanos = 100'000'000;
    bool Throttled();
    bool Held() const { return video_ != nullptr && video_->ScreenHeld(); }
    // The records that are waiting: their keys queued, a size change noted.
    void TakeRecords();
    std::optional<Key> Next();
    bool Exhausted() const;
    void Wait();
    [[noreturn]] void EndOfInput();

    ConsoleSession& session_;
    ConsoleApi& api_;
    bool records_;
    ConsoleByteSource bytes_;
    KeyDecoder decoder_;
    std::vector<ConsoleRecord> taken_;
    std::deque<Key> queued_;
    bool recordsEnded_ = false;
    VideoMemory* video_ = nullptr;
    Console* console_ = nullptr;
    std::optional<Key> next_;      // found by KeyPressed, not yet read
    std::optional<uint8_t> scan_;  // the second byte of an extended key
    int64_t lastTick_ = -1;
    int idleLooks_ = 0;
};

}  // namespace qbx::win32
