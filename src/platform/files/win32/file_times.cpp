/*
 * Converts file times to packed DOS times and back by way of seconds since 1970, the scale on
 * which the offset of local time is added or taken away. One direction splits the seconds into
 * calendar fields and clamps the year before packing; the other normalizes the month, counts days
 * and adds the clock fields. The functions share no state.
 */
#include "platform/files/win32/file_times.h"

#include "platform/runtime/dos_time.h"

namespace qbx::win32 {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
// From 1 January 1601 to 1 January 1970.
constexpr int64_t kEpochOffsetSeconds = 11'644'473'600;

// Rounds down where plain division rounds toward zero: -1 second over 86400 gives day -1, not 0,
// so the time within the day stays non-negative before 1970.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar, and back
// (the usual era arithmetic: 400 years are 146097 days).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count with the year before, which puts the leap day last in the year.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DosDateTime CivilFromSeconds(int64_t seconds) {
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t inDay = seconds - days * kSecondsPerDay;
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing: the era's last day, 146096, gives 145999 / 365 =
    // 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    DosDateTime t;
    t.year = static_cast<int>(y);  // a 64-bit file time reaches no further than the year 60056
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    return t;
}

}  // namespace

uint32_t PackedDosTimeFromFileTime(uint64_t fileTime, int32_t localOffsetSeconds) {
    // Divided while still unsigned, since the largest counts would turn negative in a signed type.
    const int64_t since1601 = static_cast<int64_t>(fileTime / static_cast<uint64_t>(kTicksPerSecond));
    const DosDateTime t = CivilFromSeconds(since1601 - kEpochOffsetSeconds + localOffsetSeconds);
    if (t.year < 1980) return PackDosDateTime({});
    if (t.year > 2107) return PackDosDateTime({2107, 12, 31, 23, 59, 58});
    return PackDosDateTime(t);
}

uint64_t FileTimeFromPackedDosTime(uint32_t packed, int32_t localOffsetSeconds) {
    const DosDateTime t = UnpackDosDateTime(packed);
    // Month 0 to 15 over the years first, the rest adds up as it stands.
    const int64_t months = t.month - 1;
    // Month 0 gives months -1, hence the year before and month 12.
    const int64_t year = t.year + FloorDiv(months, 12);
    const int64_t month = months - FloorDiv(months, 12) * 12 + 1;
    const int64_t days = DaysFromCivil(year, month, 1) + t.day - 1;
    const int64_t local = days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
    return static_cast<uint64_t>(local - localOffsetSeconds + kEpochOffsetSeconds) * kTicksPerSecond;
}

}  // namespace qbx::win32
