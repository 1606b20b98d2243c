/*
 * Turns extended descriptions into chains of fixed-size records, appended in the order they are
 * added. The constructor writes everything up to the first record, each Add cuts one stored text
 * into chunks and links them, and WriteDescriptionFile runs the whole sequence through Close.
 * Record numbers start at 1 and run on across chains, so a chain's records are consecutive and
 * each link is known before the next record exists.
 */
#include "testkit/description_file_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/runtime/little_endian.h"
#include "testkit/description_encoder.h"

namespace qbx::testkit {

std::string ExtendedDescription::StoredText() const {
    if (storedText) return *storedText;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += EncodeDescriptionLine(lines[i]);
        if (finalReturn || i + 1 < lines.size()) text.push_back('\x0D');
    }
    return text;
}

DescriptionFileWriter::DescriptionFileWriter(const std::filesystem::path& path, const HeaderOverride& header)
    : file_(path) {
    file_.Write(RecordHeaderBytes(TextRecordSize, DescriptionDataStart, header));
    // The record header takes 12 bytes, so this fill ends at offset 140, where record 1 begins.
    file_.WriteFill(0, DescriptionDataStart - 12);
}

int32_t DescriptionFileWriter::Add(const ExtendedDescription& d) {
    if (d.Empty()) return 0;
    if (d.chunkSize == 0 || d.chunkSize > MaxChunk) throw std::invalid_argument("a text chunk holds 1 to 250 characters");
    const std::string text = d.StoredText();
    // Rounds up: 251 characters in chunks of 250 give (251 + 249) / 250 = 2 records.
    const std::size_t count = std::max<std::size_t>(1, (text.size() + d.chunkSize - 1) / d.chunkSize);
    // Keeps every real record number below FarPastEnd, so the 32-bit casts further down cannot
    // overflow.
    if (static_cast<uint64_t>(records_) + count >= static_cast<uint64_t>(FarPastEnd))
        throw std::length_error("too many text records");
    // Checked before any write, so a bad position leaves the file and records_ as they were.
    for (const auto& rp : d.recordPatches)
        if (rp.first >= count) throw std::out_of_range("a record patch names a record past the chain");
    const int32_t first = records_ + 1;
    for (std::size_t k = 0; k < count; ++k) {
        uint8_t record[TextRecordSize];
        record[0] = PatternByte(0);
        std::size_t at = k * d.chunkSize;
        std::size_t n = at < text.size() ? std::min(d.chunkSize, text.size() - at) : 0;
        record[1] = static_cast<uint8_t>(n);
        std::memset(record + 2, 0, MaxChunk);
        if (n != 0) std::memcpy(record + 2, text.data() + at, n);
        // With records_ at 4 and three chunks, the chain is records 5, 6 and 7, linked 6, 7, 0 for
        // a normal end.
        int32_t next = first + static_cast<int32_t>(k) + 1;
        if (k + 1 == count) {
            switch (d.end) {
                case ChainEnd::Normal: next = 0; break;
                case ChainEnd::LoopsToFirst: next = first; break;
                case ChainEnd::NextPastEnd: next = FarPastEnd; break;
            }
        }
        PutI32(record + 252, next);
        // Applied after the length and link are in place, so a patch can override either.
        for (const auto& [position, patch] : d.recordPatches)
            if (position == k) ApplyPatches(record, sizeof record, {patch});
        file_.Write(record, sizeof record);
    }
    records_ += static_cast<int32_t>(count);
    return first;
}

std::vector<int32_t> WriteDescriptionFile(const std::filesystem::path& path,
                                          const std::vector<ExtendedDescription>& descriptions,
                                          const HeaderOverride& header) {
    DescriptionFileWriter writer(path, header);
    std::vector<int32_t> firsts;
    firsts.reserve(descriptions.size());
    for (const ExtendedDescription& d : descriptions) firsts.push_back(writer.Add(d));
    writer.Close();
    return firsts;
}

}  // namespace qbx::testkit
