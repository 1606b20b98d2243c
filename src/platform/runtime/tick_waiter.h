#pragma once
// Waiting a number of clock ticks (about 1/18.2 s each) while giving time away.
// The record-file services wait through this; the multitasker module provides it.
#include <cstdint>

namespace qbx {

class TickWaiter {
public:
    virtual ~TickWaiter() = default;
    virtual void WaitTicks(int16_t n) = 0;
};

}  // namespace qbx
