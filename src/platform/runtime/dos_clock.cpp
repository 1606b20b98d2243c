/*
 * Answers DOS and BIOS clock queries from one time source, keeping two pieces of state: a day
 * offset added to the host's day number, and the day the BIOS clock was last read. Setting the
 * date changes only the offset. A BIOS read that finds a new day takes that change out of the
 * offset, so date queries depend on earlier reads.
 */
#include "platform/runtime/dos_clock.h"

namespace qbx {
namespace {

bool ValidDate(const DosDate& d) {
    // The month is checked before it indexes the table below.
    if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = days[d.month - 1];
    if (d.month == 2 && d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0)) max = 29;
    return d.day <= max;
}

}  // namespace

DosClock::DosClock(TimeSource& source) : source_(source), lastBiosDay_(source.Now().dayNumber) {}

uint32_t DosClock::TicksOf(const LocalTime& t) {
    // The PC timer: 1193180 / 65536 ticks a second, 1573040 ticks a day.
    int64_t ns = ((static_cast<int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1'000'000'000 + t.nanos;
    // Noon is 43,200,000 ms, which gives 786520 ticks; dividing by 1000 last keeps the fraction
    // until the end.
    return static_cast<uint32_t>(ns / 1'000'000 * 1193180 / 65536 / 1000);
}

DosTime DosClock::GetTime() {
    LocalTime t = source_.Now();
    return {static_cast<uint16_t>(t.hour), static_cast<uint16_t>(t.minute), static_cast<uint16_t>(t.second),
            static_cast<uint16_t>(t.nanos / 10'000'000)};
}

DosDate DosClock::GetDate() {
    LocalTime t = source_.Now();
    // The day number is already local, so breaking it down as UTC avoids a second zone shift.
    LocalTime d = BreakDownUtc((t.dayNumber + dayOffset_) * 86400LL * 1'000'000'000);
    return {static_cast<uint16_t>(d.year), static_cast<uint8_t>(d.month), static_cast<uint8_t>(d.day)};
}

bool DosClock::SetDate(DosDate date) {
    if (!ValidDate(date)) return false;
    LocalTime t = source_.Now();
    dayOffset_ = DaysFromCivil(date.year, date.month, date.day) - t.dayNumber;
    return true;
}

BiosClockReading DosClock::ReadBiosClock() {
    LocalTime t = source_.Now();
    BiosClockReading r{TicksOf(t), 0};
    if (t.dayNumber != lastBiosDay_) {
        // If the host goes from day 100 to 101 with offset 0, the offset becomes -1 and GetDate
        // still gives day 100.
        r.midnight = 1;
        // DOS learns of the day change only through this flag, which the read took.
        dayOffset_ -= t.dayNumber - lastBiosDay_;
        lastBiosDay_ = t.dayNumber;
    }
    return r;
}

uint32_t DosClock::TickCounter() { return TicksOf(source_.Now()); }

}  // namespace qbx
