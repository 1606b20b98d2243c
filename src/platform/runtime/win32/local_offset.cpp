#include "platform/runtime/win32/local_offset.h"

#include <windows.h>

namespace qbx::win32 {

int32_t LocalOffsetAt(int64_t unixSeconds) {
    const uint64_t t = FileTimeOfUnix(unixSeconds);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&ft, &utc)) return 0;
    // The zone's rules for that year, not this one's: a file of an earlier year keeps
    // the time it was given then.
    TIME_ZONE_INFORMATION zone;
    const bool forYear = GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone) != 0;
    if (!SystemTimeToTzSpecificLocalTime(forYear ? &zone : nullptr, &utc, &local)) return 0;
    FILETIME lft;
    if (!SystemTimeToFileTime(&local, &lft)) return 0;
    const uint64_t l = (static_cast<uint64_t>(lft.dwHighDateTime) << 32) | lft.dwLowDateTime;
    return static_cast<int32_t>((static_cast<int64_t>(l) - static_cast<int64_t>(t)) / 10'000'000);
}

}  // namespace qbx::win32
