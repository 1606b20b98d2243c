#pragma once
// A console for tests: its modes, code page and size are fields, the records and bytes
// of its input are queued by the test (from any thread), and what is written to its
// screen is kept as UTF-8.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/runtime/win32/wide_text.h"
#include "platform/terminal/win32/console_api.h"

namespace qbx::win32 {

// A wait that nothing could end.
struct WaitedInVain {};

class FakeConsole final : public ConsoleApi {
public:
    bool inputConsole = true, outputConsole = true, conoutAvailable = true;
    bool screenIsConout = false;
    bool refuseVt = false;    // SetMode with VT processing fails
    bool dropVtBit = false;   // SetMode with VT processing succeeds, the bit is not kept
    uint32_t inputMode = input_mode::Processed | input_mode::Line | input_mode::Echo | input_mode::Mouse;
    uint32_t screenMode = output_mode::Processed | output_mode::WrapAtEol;
    uint32_t codePage = 437;
    TerminalSize size{80, 25};
    bool inputEnded = false;  // ReadRecords / ReadBytes answer the end
    std::string written;      // the screen's text, as UTF-8
    int readCalls = 0, wakes = 0, waits = 0;

    void Add(ConsoleRecord r) {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(r);
        ready_.notify_all();
    }
    void AddKey(ConsoleKeyEvent e) {
        ConsoleRecord r;
        r.kind = ConsoleRecord::Kind::Key;
        r.key = e;
        Add(r);
    }
    void AddResize() {
        ConsoleRecord r;
        r.kind = ConsoleRecord::Kind::Resize;
        Add(r);
    }
    void AddBytes(const std::string& b) {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_ += b;
    }

    bool IsConsole(ConsoleStream s) const override {
        return s == ConsoleStream::Input ? inputConsole : (screenIsConout || outputConsole);
    }
    bool OutputIsConsole() const override { return outputConsole; }
    bool UseConsoleScreen() override {
        if (!conoutAvailable) return false;
        screenIsConout = true;
        return true;
    }
    bool GetMode(ConsoleStream s, uint32_t& mode) const override {
        if (!IsConsole(s)) return false;
        mode = s == ConsoleStream::Input ? inputMode : screenMode;
        return true;
    }
    bool SetMode(ConsoleStream s, uint32_t mode) override {
        if (!IsConsole(s)) return false;
        if (s == ConsoleStream::Input) {
            inputMode = mode;
            return true;
        }
        if ((mode & output_mode::VirtualTerminal) != 0 && refuseVt) return false;
        screenMode = dropVtBit ? mode & ~output_mode::VirtualTerminal : mode;
        return true;
    }
    uint32_t OutputCodePage() const override { return outputConsole ? codePage : 0; }
    bool SetOutputCodePage(uint32_t cp) override {
        codePage = cp;
        return true;
    }
    bool Write(std::u16string_view text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        written += Utf16ToUtf8(text).value_or("<not UTF-16>");
        return true;
    }
    TerminalSize Size() const override { return size; }
    bool ReadRecords(std::vector<ConsoleRecord>& out) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++readCalls;
        out.insert(out.end(), records_.begin(), records_.end());
        records_.clear();
        return !inputEnded;
    }
    bool ReadBytes(uint8_t* buf, std::size_t most, std::size_t& got) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++readCalls;
        got = std::min(most, bytes_.size());
        for (std::size_t i = 0; i < got; ++i) buf[i] = static_cast<uint8_t>(bytes_[i]);
        bytes_.erase(0, got);
        return got > 0 || !inputEnded;
    }
    // Waits for a record or a wake-up; a wait that nothing could end is a fault of the
    // code under test, reported as such instead of hanging.
    void Wait(int64_t) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waits;
        if (!ready_.wait_for(lock, std::chrono::seconds(5), [this] { return !records_.empty() || woken_; })) {
            waitedInVain = true;
            throw WaitedInVain{};
        }
        woken_ = false;
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakes;
        woken_ = true;
        ready_.notify_all();
    }
    int64_t TickMillis() const override { return tick; }

    int64_t tick = 0;
    bool waitedInVain = false;

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ConsoleRecord> records_;
    std::string bytes_;
    bool woken_ = false;
};

inline ConsoleKeyEvent KeyDown(uint16_t vk, uint16_t scan, char16_t ch, uint32_t state = 0) {
    ConsoleKeyEvent e;
    e.virtualKey = vk;
    e.scanCode = scan;
    e.character = ch;
    e.controlKeys = state;
    return e;
}

inline ConsoleKeyEvent KeyUp(uint16_t vk, uint16_t scan, char16_t ch, uint32_t state = 0) {
    ConsoleKeyEvent e = KeyDown(vk, scan, ch, state);
    e.keyDown = false;
    return e;
}

}  // namespace qbx::win32
