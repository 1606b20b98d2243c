#include "platform/runtime/time_source.h"

#include <time.h>

namespace qbx {

int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime BreakDownUtc(int64_t nanos) {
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

LocalTime HostTimeSource::Now() {
    // The time of day to the timer tick (a few milliseconds; the PC's own clock has 55):
    // the coarse clock costs a tenth of the precise one, and the progress screen reads
    // it for every entry.
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    if (ts.tv_sec == lastSecond_) {
        LocalTime t = last_;
        t.nanos = ts.tv_nsec;
        return t;
    }
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.nanos = ts.tv_nsec;
    t.dayNumber = DaysFromCivil(t.year, t.month, t.day);
    lastSecond_ = ts.tv_sec;
    last_ = t;
    return t;
}

HostTimeSource::HostTimeSource() {
    // The coarse clock is the precise one as of the last timer tick.
    struct timespec res;
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0)
        coarseResolution_ = static_cast<int64_t>(res.tv_sec) * 1'000'000'000 + res.tv_nsec;
}

int64_t HostTimeSource::Elapsed() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t HostTimeSource::ElapsedCoarse() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void HostTimeSource::Sleep(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    struct timespec ts{static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
    while (nanosleep(&ts, &ts) != 0) {
    }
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
