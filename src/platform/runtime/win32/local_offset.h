#pragma once
// The offset of local time from UTC in force at a moment (east of Greenwich positive,
// daylight saving time included), by the time-zone rules of the system for that
// moment's year.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace qbx::win32 {

int32_t LocalOffsetAt(int64_t unixSeconds);

// The same by the rules of the zone for each year, kept by the caller (one entry a
// year met).
struct ZoneRules {
    int year = 0;
    bool forYear = false;  // the year's own rules were had; else the current ones count
    uint64_t takenAt = 0;  // GetTickCount64's, when they were looked up
    TIME_ZONE_INFORMATION zone{};
};
int32_t LocalOffsetAt(int64_t unixSeconds, std::vector<ZoneRules>& kept);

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
