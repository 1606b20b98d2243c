#pragma once
// The records of an area's file list: the 256-byte directory header after the record
// file header, and the 256-byte file entries linked into a tree.
#include <array>
#include <cstdint>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/little_endian.h"

namespace qbx {

struct DirectoryHeader {
    static constexpr std::size_t Size = 256;
    std::array<uint8_t, Size> Bytes{};

    int32_t Root() const { return GetI32(&Bytes[0]); }
    uint8_t Attribute() const { return Bytes[12]; }
    uint32_t Flags() const { return GetU32(&Bytes[13]); }
    // A counted string that may reach to the end of the header, never past it.
    CountedString DirectoryPath() const { return CountedString::FromField(&Bytes[85], Size - 86); }
};

struct FileEntry {
    static constexpr std::size_t Size = 256;
    std::array<uint8_t, Size> Bytes{};

    int32_t Left() const { return GetI32(&Bytes[1]); }
    int32_t Right() const { return GetI32(&Bytes[5]); }
    CountedString FileName() const { return CountedString::FromField(&Bytes[17], 12); }
    CountedString Description() const { return CountedString::FromField(&Bytes[30], 40); }
    // The same fields in place, for the list writer's every entry.
    std::string_view FileNameView() const { return CountedString::FieldView(&Bytes[17], 12); }
    std::string_view DescriptionView() const { return CountedString::FieldView(&Bytes[30], 40); }
    std::string_view Line1View() const { return CountedString::FieldView(&Bytes[71], 60); }
    std::string_view Line2View() const { return CountedString::FieldView(&Bytes[132], 60); }
    CountedString Line1() const { return CountedString::FromField(&Bytes[71], 60); }
    CountedString Line2() const { return CountedString::FromField(&Bytes[132], 60); }
    int32_t ExtendedDescription() const { return GetI32(&Bytes[215]); }
    // The byte at entry offset 50: position 20 of the one-line description's field.
    uint8_t DescriptionByte20() const { return Bytes[50]; }
};

}  // namespace qbx
