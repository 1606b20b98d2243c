#pragma once
// The offset of local time from UTC in force at a moment (east of Greenwich positive,
// daylight saving time included), by the time-zone rules of the system for that
// moment's year.
#include <cstdint>

namespace qbx::win32 {

int32_t LocalOffsetAt(int64_t unixSeconds);

// The host's seconds since 1970 as a FILETIME's count, and back (rounded down).
constexpr int64_t kUnixEpochFileTime = 116444736000000000;
constexpr uint64_t FileTimeOfUnix(int64_t seconds) {
    return static_cast<uint64_t>(seconds * 10'000'000 + kUnixEpochFileTime);
}
constexpr int64_t UnixOfFileTime(uint64_t fileTime) {
    const int64_t t = static_cast<int64_t>(fileTime) - kUnixEpochFileTime;
    return t >= 0 ? t / 10'000'000 : (t - 9'999'999) / 10'000'000;
}

}  // namespace qbx::win32
