#pragma once
// The CONFIG.SL2 record: 6858 bytes, of which the program reads a few fields and
// carries every other byte through unchanged.
#include <array>
#include <cstdint>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/little_endian.h"

namespace qbx {

struct MainConfig {
    static constexpr std::size_t Size = 6858;
    std::array<uint8_t, Size> Bytes{};

    int16_t NodeNumber() const { return GetI16(&Bytes[57]); }
    int16_t NodeCount() const { return GetI16(&Bytes[59]); }
    int16_t ConfigVersion() const { return GetI16(&Bytes[61]); }
    CountedString DataDir() const { return CountedString::FromField(&Bytes[155], 45); }
    // The span holds up to 614 characters; only the first 85 are used.
    CountedString ChatDir() const {
        CountedString s = CountedString::FromField(&Bytes[201], 255);
        s.CutTo(85);
        return s;
    }
    uint8_t WaitMethod() const { return Bytes[816]; }
    CountedString MessageOrderFile() const { return CountedString::FromField(&Bytes[5800], 57); }
    CountedString FileOrderFile() const { return CountedString::FromField(&Bytes[5861], 60); }

    void SetNodeNumber(int16_t v) { PutI16(&Bytes[57], v); }
    void SetNodeCount(int16_t v) { PutI16(&Bytes[59], v); }
    void SetConfigVersion(int16_t v) { PutI16(&Bytes[61], v); }
    void SetDataDir(const CountedString& s) { s.ToField(&Bytes[155], 45); }
    void SetChatDir(const CountedString& s) { s.ToField(&Bytes[201], 85); }
    void SetWaitMethod(uint8_t v) { Bytes[816] = v; }
    void SetMessageOrderFile(const CountedString& s) { s.ToField(&Bytes[5800], 57); }
    void SetFileOrderFile(const CountedString& s) { s.ToField(&Bytes[5861], 60); }
};

}  // namespace qbx
