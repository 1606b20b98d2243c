/*
 * Gives typed access to raw file bytes: an area record keeps its bytes as read and decodes a field
 * at each call, while an index entry is unpacked into members by Decode and packed again by
 * Encode, so those two must agree on every offset.
 */
#pragma once
// The records of the area lists: the 160-byte area record of FILEDIR.SL2 and
// SUBBOARD.SL2, and the 16-byte entry of their index files.
#include <array>
#include <cstdint>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/little_endian.h"

namespace qbx {

enum AreaKind : uint8_t { MessageAreas = 1, FileAreas = 2 };

struct AreaRecord {
    static constexpr std::size_t Size = 160;
    std::array<uint8_t, Size> Bytes{};

    int32_t Left() const { return GetI32(&Bytes[1]); }
    int32_t Right() const { return GetI32(&Bytes[5]); }
    // A text field takes one byte more than its maximum length: 17 + 1 + 8 = 26, where the data
    // path begins, and 114 + 1 + 45 = 160, the record's end.
    CountedString Name() const { return CountedString::FromField(&Bytes[17], 8); }
    CountedString DataPath() const { return CountedString::FromField(&Bytes[26], 40); }
    CountedString Title() const { return CountedString::FromField(&Bytes[67], 40); }
    uint8_t Attribute() const { return Bytes[108]; }
    uint32_t Flags() const { return GetU32(&Bytes[110]); }
    CountedString FilesPath() const { return CountedString::FromField(&Bytes[114], 45); }
};

struct AreaIndexEntry {
    static constexpr std::size_t Size = 16;
    uint16_t RecordNumber = 0;
    CountedString Name;  // at most 8 characters
    uint8_t Attribute = 0;
    uint32_t Flags = 0;

    static AreaIndexEntry Decode(const uint8_t* p) {
        AreaIndexEntry e;
        e.RecordNumber = GetU16(p);
        e.Name = CountedString::FromField(p + 2, 8);
        e.Attribute = p[11];
        e.Flags = GetU32(p + 12);
        return e;
    }
    // The caller provides all 16 bytes; the name field fills 2 to 10, ending just before the
    // attribute.
    void Encode(uint8_t* p) const {
        PutU16(p, RecordNumber);
        Name.ToField(p + 2, 8);
        p[11] = Attribute;
        PutU32(p + 12, Flags);
    }
};

}  // namespace qbx
