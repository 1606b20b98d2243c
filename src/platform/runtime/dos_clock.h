#pragma once
// The DOS and BIOS clocks on the host's local time: DOS time and date, the BIOS clock
// service (ticks since midnight and its midnight flag) and the BIOS data area's tick
// counter, at 18.2 ticks a second. Setting the date never touches the host clock:
// the DOS date is the host's date plus a day offset of the stand-in's own.
#include <cstdint>

#include "platform/runtime/time_source.h"

namespace qbx {

struct DosTime {
    uint16_t hour, minute, second, hundredths;
};

struct DosDate {
    uint16_t year;
    uint8_t month, day;
};

struct BiosClockReading {
    uint32_t ticks;     // since midnight
    uint8_t midnight;   // non-zero: midnight has passed since the last read
};

class DosClock {
public:
    explicit DosClock(TimeSource& source);
    virtual ~DosClock() = default;

    virtual DosTime GetTime();
    virtual DosDate GetDate();
    // False (and nothing changes) for a date DOS would refuse.
    virtual bool SetDate(DosDate date);
    // The read clears the midnight flag. As on DOS, a day change that this read
    // reports is then not applied to the DOS date: the program applies it itself.
    virtual BiosClockReading ReadBiosClock();
    virtual uint32_t TickCounter();

    TimeSource& Source() { return source_; }

    static uint32_t TicksOf(const LocalTime& t);

private:
    TimeSource& source_;
    int64_t dayOffset_ = 0;
    int64_t lastBiosDay_;
};

}  // namespace qbx
