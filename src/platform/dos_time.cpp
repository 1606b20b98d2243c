/*
 * Converts between calendar fields, the packed 32-bit DOS form and host seconds. The host
 * conversions go through the field conversions, so one bit layout serves all four, with two-second
 * steps and seven bits of year from 1980.
 */
#include "platform/dos_time.h"

namespace qbx {

uint32_t PackDosDateTime(const DosDateTime& t) {
    // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586F; the masks keep an out-of-range field out
    // of its neighbours.
    uint32_t date = static_cast<uint32_t>(((t.year - 1980) & 0x7F) << 9 | (t.month & 0x0F) << 5 | (t.day & 0x1F));
    uint32_t time = static_cast<uint32_t>((t.hour & 0x1F) << 11 | (t.minute & 0x3F) << 5 | ((t.second / 2) & 0x1F));
    return date << 16 | time;
}

DosDateTime UnpackDosDateTime(uint32_t packed) {
    uint32_t date = packed >> 16, time = packed & 0xFFFF;
    DosDateTime t;
    t.year = 1980 + static_cast<int>(date >> 9);
    t.month = static_cast<int>((date >> 5) & 0x0F);
    t.day = static_cast<int>(date & 0x1F);
    t.hour = static_cast<int>(time >> 11);
    t.minute = static_cast<int>((time >> 5) & 0x3F);
    t.second = static_cast<int>((time & 0x1F) * 2);
    return t;
}

uint32_t PackHostTime(time_t t) {
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr) return PackDosDateTime({});
    int year = tm.tm_year + 1900;
    if (year < 1980) return PackDosDateTime({});
    if (year > 2107) return PackDosDateTime({2107, 12, 31, 23, 59, 58});
    return PackDosDateTime({year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

// A zero month or day is not refused: mktime normalises it, so packed 0 becomes 30 November 1979.
time_t HostTimeFromPacked(uint32_t packed) {
    DosDateTime d = UnpackDosDateTime(packed);
    struct tm tm = {};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

}  // namespace qbx
