#include <windows.h>

#include "platform/runtime/time_source.h"
#include "platform/runtime/win32/local_offset.h"

namespace qbx {
namespace {

int64_t PerformanceFrequency() {
    LARGE_INTEGER f;
    return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1;
}

}  // namespace

// The performance counter has no coarse twin on the same clock: Elapsed serves both.
HostTimeSource::HostTimeSource() = default;

LocalTime HostTimeSource::Now() {
    // The system time as of the last timer tick (the PC's own clock had 55 ms): the
    // progress screen reads it for every entry, and a second already broken down into
    // local time is not broken down again.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const int64_t second = win32::UnixOfFileTime(t);
    const int64_t nanos = (static_cast<int64_t>(t) - win32::kUnixEpochFileTime - second * 10'000'000) * 100;
    if (second == lastSecond_) {
        LocalTime l = last_;
        l.nanos = nanos;
        return l;
    }
    LocalTime l = BreakDownUtc((second + win32::LocalOffsetAt(second)) * 1'000'000'000 + nanos);
    lastSecond_ = second;
    last_ = l;
    return l;
}

int64_t HostTimeSource::Elapsed() {
    static_assert(sizeof(LARGE_INTEGER) == 8);
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // Read once: the frequency is fixed at boot.
    static const int64_t frequency = PerformanceFrequency();
    const int64_t whole = c.QuadPart / frequency;
    const int64_t part = c.QuadPart % frequency;
    return whole * 1'000'000'000 + part * 1'000'000'000 / frequency;
}

int64_t HostTimeSource::ElapsedCoarse() { return Elapsed(); }

void HostTimeSource::Sleep(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    // Whole milliseconds, at least the one asked for in part.
    const int64_t ms = (nanoseconds + 999'999) / 1'000'000;
    ::Sleep(static_cast<DWORD>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms));
}

}  // namespace qbx
