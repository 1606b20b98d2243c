#include <time.h>

#include "platform/runtime/time_source.h"

namespace qbx {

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

}  // namespace qbx
