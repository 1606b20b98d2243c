/*
 * Converts between host seconds and packed DOS local time through the C library, bounding years to
 * what the packed form holds.
 */
#include <time.h>

#include "platform/runtime/dos_time.h"

namespace qbx {

uint32_t PackHostTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr) return PackDosDateTime({});
    int year = tm.tm_year + 1900;
    // Seven bits hold the year, so 1979 would otherwise wrap to 2107.
    if (year < 1980) return PackDosDateTime({});
    if (year > 2107) return PackDosDateTime({2107, 12, 31, 23, 59, 58});
    return PackDosDateTime({year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

// The C library keeps the zone's rules itself.
struct HostTimePacker::Rules {};
HostTimePacker::HostTimePacker() = default;
// Defaulted here, after Rules is complete, because unique_ptr needs the full type to delete it.
HostTimePacker::~HostTimePacker() = default;
uint32_t HostTimePacker::Pack(int64_t seconds) { return PackHostTime(seconds); }

int64_t HostTimeFromPacked(uint32_t packed) {
    DosDateTime d = UnpackDosDateTime(packed);
    struct tm tm = {};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // A negative value lets mktime work out whether daylight saving applies, as the packed form
    // doesn't record it.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

}  // namespace qbx
