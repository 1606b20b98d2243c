#pragma once
// A byte source that reads its input in blocks: what was read and what was given back
// wait here, so a system's source only fills the block (Fill) and waits for input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace qbx {

class BufferedByteSource : public ByteSource {
public:
    std::optional<uint8_t> Take() override {
        if (!back_.empty()) {
            uint8_t b = back_.back();
            back_.pop_back();
            return b;
        }
        if (pos_ == len_) Fill();
        if (pos_ == len_) return std::nullopt;
        return buf_[pos_++];
    }
    void Unget(uint8_t b) override { back_.push_back(b); }
    bool Ended() const override { return ended_; }
    // Ended with every byte taken: no byte will ever come.
    bool Exhausted() const { return ended_ && back_.empty() && pos_ == len_; }

protected:
    // Reads what has arrived into buf_ (pos_ 0, len_ its count) without waiting, or
    // sets ended_ when no byte will come any more.
    virtual void Fill() = 0;
    // A wait has nothing to wait for: a byte is here, or none will ever come.
    bool NothingToWaitFor() const { return ended_ || !back_.empty() || pos_ < len_; }

    std::array<uint8_t, 256> buf_{};
    std::size_t pos_ = 0, len_ = 0;
    bool ended_ = false;

private:
    std::vector<uint8_t> back_;
};

}  // namespace qbx
