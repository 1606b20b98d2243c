#pragma once
// Pieces shared by the writers of record files: the 12-byte record file header, text
// fields and raw byte patches for damaged records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "testkit/file_bytes.h"

namespace qbx::testkit {

inline constexpr uint16_t RecordHeaderTag = 10;

// Values that replace the header's true ones, for writing damaged headers; the
// records are still laid out by the true values.
struct HeaderOverride {
    std::optional<uint16_t> tag;
    std::optional<uint16_t> recordSize;
    std::optional<int32_t> dataStart;
    std::optional<int32_t> firstFree;
};

// The header of a file whose records of `recordSize` bytes start at `dataStart`.
Bytes RecordHeaderBytes(uint16_t recordSize, int32_t dataStart, const HeaderOverride& override = {});

// Bytes written over a record image (or a header) after it is built.
struct BytePatch {
    std::size_t offset = 0;
    Bytes bytes;
};
BytePatch PatchByte(std::size_t offset, uint8_t value);
BytePatch PatchI32(std::size_t offset, int32_t value);
BytePatch PatchRaw(std::size_t offset, std::string_view bytes);
// Throws std::out_of_range when a patch reaches past the image.
void ApplyPatches(uint8_t* image, std::size_t size, const std::vector<BytePatch>& patches);

// A counted-string field of maxChars + 1 bytes: length byte, text, zero bytes. Throws
// std::invalid_argument when the text does not fit, naming the field.
void PutText(uint8_t* field, std::size_t maxChars, std::string_view text, const char* fieldName);

}  // namespace qbx::testkit
