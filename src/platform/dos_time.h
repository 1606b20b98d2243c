#pragma once
// Packed DOS date and time (date in the high 16 bits, time in the low 16 bits), in
// local time, and the conversions from and to the host's seconds.
#include <cstdint>
#include <ctime>

namespace qbx {

struct DosDateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

uint32_t PackDosDateTime(const DosDateTime& t);
DosDateTime UnpackDosDateTime(uint32_t packed);
// Host seconds to packed local time; times before 1980 give 1 January 1980, after
// 2107 the last moment of 2107.
uint32_t PackHostTime(time_t t);
time_t HostTimeFromPacked(uint32_t packed);

}  // namespace qbx
