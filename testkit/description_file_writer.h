#pragma once
// An extended description file (NAME.EDF): the record file header (RecordSize 256,
// DataStart 140, 128 zero bytes of application header) and chains of 256-byte text
// records, each a chunk of up to 250 characters at offset 1 and the next record's
// number at offset 252. Written front to back, so any number of chains costs only a
// buffer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/record_bytes.h"
#include "testkit/stream_file.h"

namespace qbx::testkit {

inline constexpr std::size_t TextRecordSize = 256;
inline constexpr int32_t DescriptionDataStart = 140;
inline constexpr std::size_t MaxChunk = 250;
// A record number beyond the end of every file the kit writes.
inline constexpr int32_t FarPastEnd = 1'000'000'000;

enum class ChainEnd {
    Normal,       // the last record's next field is 0
    LoopsToFirst, // the last record's next field is the chain's first record
    NextPastEnd,  // the last record's next field is FarPastEnd
};

struct ExtendedDescription {
    // Plain lines, stored through EncodeDescriptionLine, each ended by 0Dh.
    std::vector<std::string> lines;
    // Instead of the lines: the stored text exactly as given, carriage returns included.
    std::optional<std::string> storedText;
    // Characters per record, 1 to 250 (a line may go on in the next record).
    std::size_t chunkSize = MaxChunk;
    // false: the last line has no carriage return (so it is not part of the text).
    bool finalReturn = true;
    ChainEnd end = ChainEnd::Normal;
    // Patches over the records of the chain: (position in the chain from 0, patch over
    // the 256-byte record), such as PatchByte(1, 255) for a chunk length above 250.
    std::vector<std::pair<std::size_t, BytePatch>> recordPatches;

    bool Empty() const { return lines.empty() && !storedText; }
    // The stored text: the lines coded and joined, or storedText.
    std::string StoredText() const;
};

class DescriptionFileWriter {
public:
    explicit DescriptionFileWriter(const std::filesystem::path& path, const HeaderOverride& header = {});
    DescriptionFileWriter(const DescriptionFileWriter&) = delete;
    DescriptionFileWriter& operator=(const DescriptionFileWriter&) = delete;

    // Writes the chain and gives its first record number; 0 (nothing written) for an
    // empty description. A stored text of no characters still takes one record.
    int32_t Add(const ExtendedDescription& description);
    // Records written so far.
    int32_t RecordCount() const { return records_; }
    void Close() { file_.Close(); }

private:
    StreamFile file_;
    int32_t records_ = 0;
};

// A whole file in one call; gives the first record number of each description (0 for
// an empty one).
std::vector<int32_t> WriteDescriptionFile(const std::filesystem::path& path,
                                          const std::vector<ExtendedDescription>& descriptions,
                                          const HeaderOverride& header = {});

}  // namespace qbx::testkit
