#pragma once
// Packed DOS date and time (date in the high 16 bits, time in the low 16 bits), in
// local time, and the conversions from and to the host's seconds.
#include <cstdint>
#include <memory>

namespace qbx {

struct DosDateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

constexpr uint32_t PackDosDateTime(const DosDateTime& t) {
    uint32_t date = static_cast<uint32_t>(((t.year - 1980) & 0x7F) << 9 | (t.month & 0x0F) << 5 | (t.day & 0x1F));
    uint32_t time = static_cast<uint32_t>((t.hour & 0x1F) << 11 | (t.minute & 0x3F) << 5 | ((t.second / 2) & 0x1F));
    return date << 16 | time;
}

constexpr DosDateTime UnpackDosDateTime(uint32_t packed) {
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

// Host seconds (since 1970, UTC) to packed local time, in the host's time zone; times
// before 1980 give 1 January 1980, after 2107 the last moment of 2107. Given by the
// system part (posix/).
uint32_t PackHostTime(int64_t seconds);
int64_t HostTimeFromPacked(uint32_t packed);

// PackHostTime for many times in a row (a list's files): what the system's time-zone
// rules cost to look up is paid once for a while, not once a time, where it is much
// (Windows reads them from its registry). A change of the zone counts within a minute.
class HostTimePacker {
public:
    HostTimePacker();
    ~HostTimePacker();
    HostTimePacker(const HostTimePacker&) = delete;
    HostTimePacker& operator=(const HostTimePacker&) = delete;
    uint32_t Pack(int64_t seconds);

private:
    struct Rules;  // what the system part keeps of the rules
    std::unique_ptr<Rules> rules_;
};

}  // namespace qbx
