/*
 * Finds the offset by letting Windows convert a moment to local time under the rules of its UTC
 * year and subtracting the two counts. One form looks the rules up on each call; the other keeps
 * them in the caller's vector and renews those older than a minute.
 */
#include "platform/runtime/win32/local_offset.h"

#include <windows.h>

#include <algorithm>

namespace qbx::win32 {

namespace {

// Rules looked up more than this long ago are looked up again.
constexpr uint64_t kRulesKeptMs = 60'000;

bool ToSystemTime(int64_t unixSeconds, SYSTEMTIME& utc) {
    const uint64_t t = FileTimeOfUnix(unixSeconds);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return FileTimeToSystemTime(&ft, &utc) != 0;
}

void LookUpRules(int year, ZoneRules& rules) {
    // The zone's rules for that year, not this one's: a file of an earlier year keeps
    // the time it was given then.
    rules.year = year;
    rules.forYear = GetTimeZoneInformationForYear(static_cast<USHORT>(year), nullptr, &rules.zone) != 0;
    rules.takenAt = GetTickCount64();
}

int32_t OffsetBy(int64_t unixSeconds, const SYSTEMTIME& utc, const ZoneRules* rules) {
    SYSTEMTIME local;
    // A null zone makes Windows use the rules now in force, for when the year's own were not had.
    const TIME_ZONE_INFORMATION* zone = rules != nullptr && rules->forYear ? &rules->zone : nullptr;
    if (!SystemTimeToTzSpecificLocalTime(zone, &utc, &local)) return 0;
    FILETIME lft;
    if (!SystemTimeToFileTime(&local, &lft)) return 0;
    const uint64_t l = (static_cast<uint64_t>(lft.dwHighDateTime) << 32) | lft.dwLowDateTime;
    // Both counts are in units of 100 ns: one hour east differs by 36000000000, which gives 3600
    // seconds.
    return static_cast<int32_t>((static_cast<int64_t>(l) - static_cast<int64_t>(FileTimeOfUnix(unixSeconds))) /
                                10'000'000);
}

}  // namespace

int32_t LocalOffsetAt(int64_t unixSeconds) {
    SYSTEMTIME utc;
    if (!ToSystemTime(unixSeconds, utc)) return 0;
    ZoneRules rules;
    LookUpRules(utc.wYear, rules);
    return OffsetBy(unixSeconds, utc, &rules);
}

int32_t LocalOffsetAt(int64_t unixSeconds, std::vector<ZoneRules>& kept) {
    SYSTEMTIME utc;
    // A moment that Windows cannot express as a system time gets offset 0, and no entry is made
    // for it.
    if (!ToSystemTime(unixSeconds, utc)) return 0;
    auto rules = std::find_if(kept.begin(), kept.end(), [&](const ZoneRules& r) { return r.year == utc.wYear; });
    if (rules == kept.end()) rules = kept.emplace(kept.end());
    // A new entry still has year 0, which no FILETIME gives, so it is filled here.
    if (rules->year != utc.wYear || GetTickCount64() - rules->takenAt > kRulesKeptMs) LookUpRules(utc.wYear, *rules);
    return OffsetBy(unixSeconds, utc, &*rules);
}

}  // namespace qbx::win32
