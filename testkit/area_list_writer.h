#pragma once
// The area lists FILEDIR.SL2 and SUBBOARD.SL2 (record file header; root at offset 12,
// area count at 20; 160-byte area records linked into a tree) and their indexes
// FILEDIR.SQX and SUBBOARD.SQX (16-byte entries in CompareText order).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testkit/record_bytes.h"
#include "testkit/tree_layout.h"

namespace qbx::testkit {

inline constexpr std::size_t AreaRecordSize = 160;
inline constexpr std::size_t AreaIndexEntrySize = 16;

struct AreaSpec {
    std::string name;       // up to 8 characters
    std::string dataPath;   // up to 40: where the area's NAME.SL2 and NAME.EDF lie
    std::string title;      // up to 40
    std::string filesPath;  // up to 45: where the area's files lie
    uint8_t attribute = 0;
    uint32_t flags = 0;
    std::vector<BytePatch> patches;  // over the 160-byte record, applied last
};

struct AreaListOptions {
    TreeShape shape = TreeShape::Balanced;
    bool scatter = false;            // see TreeLayout
    uint16_t recordSize = 160;       // the records' stride: a record cut short or padded
    int32_t dataStart = 140;         // 12 + the application header (at least 24)
    HeaderOverride header;
    std::optional<int32_t> root;       // written instead of the tree's root
    std::optional<int32_t> areaCount;  // written instead of the number of areas
};

// The 160-byte record of an area with the given links (not-interpreted bytes hold
// PatternByte(offset)).
Bytes AreaRecordBytes(const AreaSpec& area, TreeLinks links);

// Writes the list with the areas in their in-order sequence (normally name order)
// and gives the layout, which tells each area's record number.
TreeLayout WriteAreaList(const std::filesystem::path& path, const std::vector<AreaSpec>& areas,
                         const AreaListOptions& options = {});

// The index entries of the areas (record numbers from the layout), sorted by
// CompareText of the names; areas of equal names keep their order.
Bytes AreaIndexBytes(const std::vector<AreaSpec>& areas, const TreeLayout& layout);

enum class IndexKind {
    Fresh,      // every entry, as new as the list
    Stale,      // every entry but the sequence's last (an area added since), older than the list
    Outdated,   // every entry with another attribute byte (the areas changed since), older than the list
    Truncated,  // every entry, the last one cut by 9 bytes (a size not a multiple of 16)
    Missing,    // no index file (one of that name is removed)
    // Damaged, as new as the list (these need at least one area):
    ExtraEntry,        // every entry, and the last one again (more entries than the list counts)
    RecordZero,        // every entry, the first one naming record 0
    RecordPastTheEnd,  // every entry, the last one naming the record after the list's last
    Empty,             // a file of 0 bytes
};

struct IndexOptions {
    IndexKind kind = IndexKind::Fresh;
    // The index's time stamp in seconds after the list's (negative: older); by default
    // 0, or -3600 for a stale or outdated index. DOS time stamps count in 2-second steps: the
    // list's time is first set to a whole even second, so that any shift of at least a
    // second backwards, or two forwards, packs to a different DOS time.
    std::optional<int64_t> secondsAfterList;
};

void WriteAreaIndex(const std::filesystem::path& indexPath, const std::filesystem::path& listPath,
                    const std::vector<AreaSpec>& areas, const TreeLayout& layout, const IndexOptions& options = {});

}  // namespace qbx::testkit
