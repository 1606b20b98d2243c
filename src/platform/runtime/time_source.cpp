/*
 * Converts between civil dates, day counts and nanosecond counts by integer arithmetic alone, and
 * drives the fake clock with the results. Years are counted from March, so a leap day falls at a
 * year's end, in eras of 400 years or 146097 days.
 */
#include "platform/runtime/time_source.h"

namespace qbx {

int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: for 1 March the month term is 0 and gives 2 / 5 = 0, for 1 January it is
    // 10 and gives 1532 / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime BreakDownUtc(int64_t nanos) {
    // Rounded down, so that the remainder stays positive before 1970: -1 gives second -1 and
    // 999999999 nanoseconds.
    int64_t secs = nanos >= 0 ? nanos / 1'000'000'000 : (nanos - 999'999'999) / 1'000'000'000;
    LocalTime t;
    t.nanos = nanos - secs * 1'000'000'000;
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64_t rem = secs - days * 86400;
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem % 3600 / 60);
    t.second = static_cast<int>(rem % 60);
    t.dayNumber = days;
    // Civil date from days since the epoch.
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    return t;
}

LocalTime FakeTimeSource::Now() {
    ++reads_;
    LocalTime t = BreakDownUtc(now_);
    now_ += step_;
    return t;
}

int64_t FakeTimeSource::At(int year, int month, int day, int hour, int minute, int second, int64_t nanos) {
    int64_t days = DaysFromCivil(year, month, day);
    return ((days * 86400 + hour * 3600 + minute * 60 + second) * 1'000'000'000) + nanos;
}

}  // namespace qbx
