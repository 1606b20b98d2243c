#pragma once
// Windows file times (FILETIME: 100-nanosecond intervals since 1 January 1601, UTC)
// as packed DOS dates and times in local time, and back. The caller gives the offset
// of local time from UTC in force at that moment (east of Greenwich positive, daylight
// saving time included), as the system's time-zone rules make it; the rest is plain
// arithmetic. As for the host's times on Linux: a time before 1980 is 1 January 1980
// 00:00:00, one after 2107 the last moment of 2107 (31 December, 23:59:58), and the
// seconds are cut to an even number.
#include <cstdint>

namespace qbx::win32 {

uint32_t PackedDosTimeFromFileTime(uint64_t fileTime, int32_t localOffsetSeconds);

// A packed local date and time as a file time. Fields out of range carry over as the
// C library's mktime carries them (month 0 is December of the year before, day 0 the
// last day of the month before, hour 24 the next day).
uint64_t FileTimeFromPackedDosTime(uint32_t packed, int32_t localOffsetSeconds);

}  // namespace qbx::win32
