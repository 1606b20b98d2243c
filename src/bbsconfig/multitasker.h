#pragma once
// Which multitasker runs the program, giving time slices away, and waits of a number
// of clock ticks measured by one of three clocks (the BBS's WaitMethod setting).
#include <array>
#include <cstdint>

#include "platform/runtime/dos_clock.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/tick_waiter.h"

namespace qbx {

class Multitasker final : public TickWaiter {
public:
    Multitasker(DosSystem& dos, DosClock& clock) : dos_(dos), clock_(clock) {}

    // Module start-up.
    void DetectMultitasker();
    void ReleaseTimeSlice();
    void WaitTicks(int16_t n) override;

    void WaitBiosClock(int16_t n);
    void WaitDosClock(int16_t n);
    void WaitTickCounter(int16_t n);
    void AdvanceDate();

    uint8_t MultitaskerKind = 0;  // 0 none, 1 DoubleDOS, 2 DESQview, 3 Windows standard, 4 enhanced, 5 OS/2
    uint8_t WaitMethod = 1;       // 0 BIOS clock, 1 DOS time, 2 BIOS tick counter, other: no wait
    bool HostReleaseWorks = true;
    std::array<int16_t, 12> DaysInMonth{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

private:
    uint16_t ReadBiosLow();

    DosSystem& dos_;
    DosClock& clock_;
};

}  // namespace qbx
