/*
 * Builds the byte pieces that record files are made of, and carries out deliberate changes to
 * them. The patch makers only pair an offset with bytes; nothing changes until ApplyPatches copies
 * them, in list order, over an image the caller owns. Where patches overlap, the later one wins.
 */
#include "testkit/record_bytes.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/runtime/little_endian.h"

namespace qbx::testkit {

Bytes RecordHeaderBytes(uint16_t recordSize, int32_t dataStart, const HeaderOverride& override) {
    Bytes b(12);
    PutU16(&b[0], override.tag.value_or(RecordHeaderTag));
    PutU16(&b[2], override.recordSize.value_or(recordSize));
    PutI32(&b[4], override.dataStart.value_or(dataStart));
    PutI32(&b[8], override.firstFree.value_or(0));
    return b;
}

BytePatch PatchByte(std::size_t offset, uint8_t value) { return {offset, Bytes{value}}; }

BytePatch PatchI32(std::size_t offset, int32_t value) {
    Bytes b(4);
    PutI32(b.data(), value);
    return {offset, b};
}

BytePatch PatchRaw(std::size_t offset, std::string_view bytes) { return {offset, BytesOf(bytes)}; }

void ApplyPatches(uint8_t* image, std::size_t size, const std::vector<BytePatch>& patches) {
    for (const BytePatch& p : patches) {
        // Testing the offset first keeps size - p.offset from wrapping: with size 12, offset 13
        // stops here. Patches ahead of the bad one have already been written.
        if (p.offset > size || p.bytes.size() > size - p.offset)
            throw std::out_of_range("a byte patch reaches past the record");
        if (!p.bytes.empty()) std::memcpy(image + p.offset, p.bytes.data(), p.bytes.size());
    }
}

void PutText(uint8_t* field, std::size_t maxChars, std::string_view text, const char* fieldName) {
    if (text.size() > maxChars)
        throw std::invalid_argument(std::string(fieldName) + " holds at most " + std::to_string(maxChars) +
                                    " characters: \"" + std::string(text) + "\"");
    // The count is a single byte, so maxChars must not pass 255. With maxChars 8, "ABC" is stored
    // as 3, the letters and five zeros.
    field[0] = static_cast<uint8_t>(text.size());
    if (!text.empty()) std::memcpy(field + 1, text.data(), text.size());
    std::memset(field + 1 + text.size(), 0, maxChars - text.size());
}

}  // namespace qbx::testkit
