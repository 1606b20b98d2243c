/*
 * Works out which multitasker is present, gives time slices back to it, and waits for a number of
 * clock ticks. The kind found by detection picks the release call, which the wait loops make
 * between clock readings. WaitMethod picks the clock; each of the three waits first spins until
 * its clock changes, so counting starts on a tick edge.
 */
#include "bbsconfig/multitasker.h"

namespace qbx {

void Multitasker::DetectMultitasker() {
    HostReleaseWorks = true;
    WaitMethod = 1;
    MultitaskerKind = 0;
    // The first check that answers wins, so the order decides when several would: DESQview is
    // taken before either Windows check.
    if (dos_.DesqviewCheck() != 0xFF)
        MultitaskerKind = 2;
    else if (uint8_t al = dos_.WindowsEnhancedCheck(); al != 0x00 && al != 0x80)
        MultitaskerKind = 4;
    else if (dos_.Version().major == 20)
        MultitaskerKind = 5;
    else if (dos_.WindowsStandardCheck() == 0x0000)
        MultitaskerKind = 3;
    else if (dos_.DoubleDosCheck() != 0x00)
        MultitaskerKind = 1;
}

void Multitasker::ReleaseTimeSlice() {
    if (MultitaskerKind == 2) {
        dos_.DesqviewRelease();
        return;
    }
    if (MultitaskerKind == 1) {
        dos_.DoubleDosRelease();
        return;
    }
    // The first nonzero answer clears the flag, and later calls go straight to DosIdle until
    // detection runs again.
    if (HostReleaseWorks && dos_.HostRelease() == 0x00) return;
    HostReleaseWorks = false;
    dos_.DosIdle();
}

void Multitasker::WaitTicks(int16_t n) {
    switch (WaitMethod) {
        case 0: WaitBiosClock(n); break;
        case 1: WaitDosClock(n); break;
        case 2: WaitTickCounter(n); break;
        default: break;
    }
}

uint16_t Multitasker::ReadBiosLow() {
    BiosClockReading r = clock_.ReadBiosClock();
    if (r.midnight == 1) AdvanceDate();
    return static_cast<uint16_t>(r.ticks & 0xFFFF);
}

void Multitasker::WaitBiosClock(int16_t n) {
    uint16_t start = ReadBiosLow();
    uint16_t last = start;
    while (last == start) last = ReadBiosLow();
    int32_t remaining = n;
    do {
        ReleaseTimeSlice();
        uint16_t now = ReadBiosLow();
        // The 16-bit cast keeps the difference right when the low word wraps: from 65535 to 2 is 3
        // ticks.
        remaining -= static_cast<uint16_t>(now - last);
        last = now;
    } while (remaining > 0);
}

void Multitasker::WaitDosClock(int16_t n) {
    // A tick is taken as 5.5 hundredths of a second: 18 ticks give 90 + 9 = 99.
    int32_t remaining = 5 * n + n / 2;
    uint16_t first = clock_.GetTime().hundredths;
    uint16_t last = first;
    while (last == first) last = clock_.GetTime().hundredths;
    do {
        ReleaseTimeSlice();
        uint16_t now = clock_.GetTime().hundredths;
        // The hundredths start again each second: from 95 to 10 counts 5 + 10 = 15.
        if (now >= last)
            remaining -= now - last;
        else
            remaining -= (100 - last) + now;
        last = now;
    } while (remaining > 0);
}

void Multitasker::WaitTickCounter(int16_t n) {
    uint32_t first = clock_.TickCounter();
    uint32_t t0 = first;
    while (t0 == first) t0 = clock_.TickCounter();
    int64_t target = static_cast<int64_t>(t0) + n;
    uint32_t last = t0;
    int64_t elapsedBase = 0;  // ticks counted before the counter went back at midnight
    for (;;) {
        ReleaseTimeSlice();
        uint32_t now = clock_.TickCounter();
        // At midnight the counter starts again from 0: count on from where it was.
        if (now < last) elapsedBase += static_cast<int64_t>(last) + 1;
        last = now;
        if (elapsedBase + static_cast<int64_t>(now) >= target) break;
    }
}

void Multitasker::AdvanceDate() {
    DosDate d = clock_.GetDate();
    DaysInMonth[1] = d.year % 4 == 0 ? 29 : 28;
    int day = d.day + 1, month = d.month, year = d.year;
    // 31 December becomes day 32, then day 1 of month 13, then 1 January of the next year.
    if (day > DaysInMonth[static_cast<std::size_t>(month - 1)]) {
        day = 1;
        ++month;
    }
    if (month > 12) {
        month = 1;
        ++year;
    }
    clock_.SetDate({static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)});
}

}  // namespace qbx
