#include "platform/terminal/win32/console_keyboard.h"

#include "platform/terminal/terminal_ends.h"

namespace qbx::win32 {
namespace {

constexpr const char* kInputEnded = "quillbox: no more keyboard input (standard input has ended).";

}  // namespace

void ConsoleByteSource::Fill() {
    if (ended_) return;
    std::size_t got = 0;
    if (!api_.ReadBytes(buf_.data(), buf_.size(), got)) ended_ = true;
    pos_ = 0;
    len_ = got;
}

void ConsoleByteSource::Wait(int64_t nanos) {
    if (NothingToWaitFor()) return;
    api_.Wait(nanos);
}

ConsoleKeyboard::ConsoleKeyboard(ConsoleSession& session, TimeSource& time, bool records)
    : session_(session),
      api_(session.Api()),
      records_(records),
      bytes_(api_),
      decoder_(bytes_, time, false, false) {}

void ConsoleKeyboard::TakeRecords() {
    if (recordsEnded_) return;
    taken_.clear();
    if (!api_.ReadRecords(taken_)) recordsEnded_ = true;
    bool resized = false;
    for (const ConsoleRecord& r : taken_) {
        if (r.kind == ConsoleRecord::Kind::Resize) {
            session_.NoteResize();
            resized = true;
        } else if (r.kind == ConsoleRecord::Kind::Key) {
            if (std::optional<Key> k = KeyFromConsoleEvent(r.key))
                for (int n = r.key.repeatCount > 0 ? r.key.repeatCount : 1; n > 0; --n) queued_.push_back(*k);
        }
    }
    // Drawn at once: a window made too small holds the screen before the keys typed
    // after the change are taken.
    if (resized && video_ != nullptr) video_->Flush();
}

std::optional<Key> ConsoleKeyboard::Next() {
    if (!records_) return decoder_.Decode();
    if (queued_.empty()) TakeRecords();
    if (queued_.empty() || Held()) return std::nullopt;
    Key k = queued_.front();
    queued_.pop_front();
    return k;
}

bool ConsoleKeyboard::Exhausted() const {
    return records_ ? recordsEnded_ && queued_.empty() : bytes_.Exhausted() && !decoder_.Holding();
}

void ConsoleKeyboard::Wait() {
    if (records_) {
        if (!recordsEnded_) api_.Wait(-1);
    } else {
        bytes_.Wait(-1);
    }
}

bool ConsoleKeyboard::Throttled() {
    const int64_t tick = api_.TickMillis();
    if (tick != lastTick_) {
        lastTick_ = tick;
        idleLooks_ = 0;
    }
    return ++idleLooks_ > LooksPerTick;
}

void ConsoleKeyboard::EndOfInput() {
    if (console_ != nullptr) {
        // On a line of its own, also after a prompt that waited for the key.
        console_->FinishMessages();
        if (console_->WhereX() != 1) console_->WriteLn();
        console_->Message(kInputEnded);
    }
    throw InputEnded{};
}

bool ConsoleKeyboard::KeyPressed() {
    session_.CheckInterrupt();
    if (scan_ || next_) return true;
    if (Exhausted()) return false;
    if (Throttled()) return false;
    // A held screen takes no key, but its records are read, for a change of the size.
    if (Held()) {
        if (records_) TakeRecords();
        return false;
    }
    next_ = Next();
    return next_.has_value();
}

uint8_t ConsoleKeyboard::ReadKey() {
    session_.CheckInterrupt();
    if (scan_) {
        uint8_t s = *scan_;
        scan_.reset();
        return s;
    }
    if (video_ != nullptr) video_->Flush();
    while (!next_) {
        if (Held()) {
            // Until the window is large enough: what is typed meanwhile stays queued.
            if (records_ && !recordsEnded_) {
                api_.Wait(-1);
                TakeRecords();
            } else {
                // No size records come without the console's input: its size is asked.
                api_.Wait(SizePollNanos);
                session_.NoteSizeChange();
            }
            session_.CheckInterrupt();
            video_->Flush();
            continue;
        }
        next_ = Next();
        if (next_) break;
        if (Exhausted()) EndOfInput();
        Wait();
        session_.CheckInterrupt();
        // A change of the window's size is drawn while the key is still awaited.
        if (video_ != nullptr) video_->Flush();
    }
    Key k = *next_;
    next_.reset();
    if (k.scan == 0) return k.code;
    scan_ = k.scan;
    return 0;
}

}  // namespace qbx::win32
