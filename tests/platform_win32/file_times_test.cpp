/*
 * Checks the conversions between file times, which count 100-nanosecond ticks from 1601 in UTC,
 * and packed local DOS times, which run from 1980 to 2107 in steps of two seconds. Fixed moments
 * are tried in each direction with the offset from UTC passed in as seconds, then a sweep sends
 * moments out and back. Builds for other systems than Windows also compare the results with the
 * host time functions while TZ is set to UTC.
 */
#include "platform/files/win32/file_times.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "platform/runtime/dos_time.h"

namespace qbx::win32 {
namespace {

constexpr uint64_t kTicks = 10'000'000;  // a second
constexpr int32_t kHour = 3600;

std::string Show(uint32_t packed) {
    DosDateTime t = UnpackDosDateTime(packed);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// The file times are the moments named (UTC), worked out apart from the code.
TEST(FileTimesTest, FileTimesBecomeLocalDosTimesInTheDosRange) {
    struct Case {
        const char* what;
        uint64_t fileTime;
        int32_t offset;
        const char* local;
    } cases[] = {
        {"the first DOS moment", 119600064000000000, 0, "1980-01-01 00:00:00"},
        {"1979 in UTC, 1980 in local time", 119600028000000000, kHour, "1980-01-01 00:00:00"},
        {"1980 in UTC, 1979 in local time", 119600082000000000, -kHour, "1980-01-01 00:00:00"},
        {"odd seconds and their fraction are cut", 133536879310000000 + 9'999'999, 0, "2024-02-29 13:45:30"},
        {"an offset of 5:45", 133536879310000000, 5 * kHour + 45 * 60, "2024-02-29 19:30:30"},
        {"an offset across the new year", 133485264000000000, 5 * kHour, "2024-01-01 01:00:00"},
        {"back across a leap day", 125962992000000000, -13 * kHour, "2000-02-28 23:00:00"},
        {"2100 has no 29 February", 157520142000000000, kHour, "2100-03-01 00:30:00"},
        {"past 32-bit seconds", 137919572480000000, 0, "2038-01-19 03:14:08"},
        {"the last DOS moment", 159992927990000000, 0, "2107-12-31 23:59:58"},
        {"2108 is after the DOS range", 159992928000000000, 0, "2107-12-31 23:59:58"},
        {"the first file time", 0, 0, "1980-01-01 00:00:00"},
        {"before the first file time in local time", 0, -12 * kHour, "1980-01-01 00:00:00"},
        {"the last file time", std::numeric_limits<uint64_t>::max(), 14 * kHour, "2107-12-31 23:59:58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The offset is added before the range is applied: 119600082000000000 is 00:30 on 1
        // January 1980 in UTC, an hour less falls in 1979, and the first DOS moment is the answer.
        // The extreme file times must be held at the ends too, where adding the offset in 64
        // unsigned bits would wrap.
        EXPECT_EQ(Show(PackedDosTimeFromFileTime(c.fileTime, c.offset)), c.local);
    }
}

TEST(FileTimesTest, LocalDosTimesBecomeFileTimes) {
    struct Case {
        DosDateTime local;
        int32_t offset;
        uint64_t fileTime;
    } cases[] = {
        {{1980, 1, 1, 0, 0, 0}, 0, 119600064000000000},
        {{1980, 1, 1, 0, 0, 0}, kHour, 119600028000000000},
        {{2024, 2, 29, 19, 30, 30}, 5 * kHour + 45 * 60, 133536879300000000},
        {{2100, 3, 1, 0, 30, 0}, kHour, 157520142000000000},
        {{2107, 12, 31, 23, 59, 58}, 0, 159992927980000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(PackDosDateTime(c.local)));
        // Going back, the offset is subtracted: 19:30:30 at 5:45 is 13:45:30 UTC. The file time
        // may lie before 1980, as with midnight of 1 January 1980 at an offset of one hour.
        EXPECT_EQ(FileTimeFromPackedDosTime(PackDosDateTime(c.local), c.offset), c.fileTime);
    }
}

TEST(FileTimesTest, ATimeInTheDosRangeComesBackToItsEvenSecond) {
    const int32_t offsets[] = {0, kHour, -5 * kHour, 5 * kHour + 45 * 60, 14 * kHour, -12 * kHour};
    // The margins keep the local time in range for every offset: -12 hours still leaves 01:00 on 1
    // January 1980, and +14 hours stays before 23:59:59 on the last day. Beyond them clamping
    // would break the round trip.
    const uint64_t first = 119600064000000000 + 13 * kHour * kTicks, last = 159992927990000000 - 14 * kHour * kTicks;
    // About 4000 moments 11.6 days and an odd number of seconds apart, so every time of
    // day, day of the month and leap year comes up.
    for (uint64_t t = first; t < last; t += 1'000'003 * kTicks + 1234567) {
        for (int32_t offset : offsets) {
            // Cut to two seconds in UTC, while the DOS time is cut in local time. Both give the
            // same moment because the offsets are whole minutes; an odd number of seconds would
            // not.
            const uint64_t even = (t / (2 * kTicks)) * 2 * kTicks;
            ASSERT_EQ(FileTimeFromPackedDosTime(PackedDosTimeFromFileTime(t, offset), offset), even)
                << t << " at offset " << offset;
        }
    }
}

#ifndef _WIN32
// On Linux the same conversions are made from the host's seconds with the C library's
// local time; in UTC the two must agree, in range, out of range and for packed fields
// out of range alike.
class InUtc {
public:
    InUtc() {
        // Copied before setenv, which may invalidate the pointer from getenv. An empty optional
        // means TZ was unset, so the destructor removes it again.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~InUtc() {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

constexpr int64_t kUnixEpoch = 11'644'473'600;  // 1970 in seconds since 1601

TEST(FileTimesTest, AgreesWithTheHostTimeConversionsOfLinux) {
    InUtc utc;
    const time_t hostTimes[] = {
        0, 315532799, 315532800, 315532801, 951782400, 1709214331, 2147483647, 2147483648,
        4354819198, 4354819199, 4354819200, 10'000'000'000, -1, -11'644'473'600,
    };
    for (time_t t : hostTimes) {
        SCOPED_TRACE(std::to_string(t));
        // The lowest host time listed, -11'644'473'600, becomes file time 0; anything earlier
        // would wrap in the cast to unsigned.
        const auto fileTime = static_cast<uint64_t>(t + kUnixEpoch) * kTicks;
        EXPECT_EQ(Show(PackedDosTimeFromFileTime(fileTime, 0)), Show(PackHostTime(t)));
    }
    const DosDateTime fields[] = {
        {1980, 0, 1, 0, 0, 0},     // month 0
        {1999, 13, 1, 0, 0, 0},    // months past December
        {2000, 15, 31, 0, 0, 0},
        {2001, 2, 31, 0, 0, 0},    // 31 February
        {2004, 3, 0, 0, 0, 0},     // day 0, after a leap February
        {2010, 6, 15, 24, 0, 0},   // hour 24 to 31
        {2010, 6, 30, 31, 63, 62}, // and minutes and seconds past theirs
        {2107, 15, 31, 31, 63, 62},
    };
    for (const DosDateTime& f : fields) {
        // Each field still fits its bits in the packed form: 62 seconds, for example, is stored
        // halved as 31, the most five bits hold.
        const uint32_t packed = PackDosDateTime(f);
        SCOPED_TRACE(std::to_string(packed));
        EXPECT_EQ(FileTimeFromPackedDosTime(packed, 0),
                  static_cast<uint64_t>(HostTimeFromPacked(packed) + kUnixEpoch) * kTicks);
    }
}
#endif

}  // namespace
}  // namespace qbx::win32
