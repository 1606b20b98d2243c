#include <windows.h>

#include "platform/files/win32/file_times.h"
#include "platform/runtime/dos_time.h"
#include "platform/runtime/win32/local_offset.h"

namespace qbx {

uint32_t PackHostTime(int64_t seconds) {
    return win32::PackedDosTimeFromFileTime(win32::FileTimeOfUnix(seconds), win32::LocalOffsetAt(seconds));
}

struct HostTimePacker::Rules {
    std::vector<win32::ZoneRules> years;
};
HostTimePacker::HostTimePacker() : rules_(std::make_unique<Rules>()) {}
HostTimePacker::~HostTimePacker() = default;
uint32_t HostTimePacker::Pack(int64_t seconds) {
    return win32::PackedDosTimeFromFileTime(win32::FileTimeOfUnix(seconds), win32::LocalOffsetAt(seconds, rules_->years));
}

int64_t HostTimeFromPacked(uint32_t packed) {
    // The offset is the one in force at the moment meant: found from the time read as
    // UTC, then once more from the moment that gives, which settles it but within an
    // hour that a change of the clocks repeats or skips.
    const int64_t asUtc = win32::UnixOfFileTime(win32::FileTimeFromPackedDosTime(packed, 0));
    const int64_t guess = asUtc - win32::LocalOffsetAt(asUtc);
    return win32::UnixOfFileTime(win32::FileTimeFromPackedDosTime(packed, win32::LocalOffsetAt(guess)));
}

}  // namespace qbx
