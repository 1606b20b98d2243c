/*
 * Writes area lists and their indexes for tests, damaged ones included. WriteAreaList arranges the
 * areas in a tree, writes the headers and records, and returns the layout. WriteAreaIndex needs
 * that layout for the record numbers and the same areas in the same sequence. The list file must
 * exist before an index is written, because the index's time stamp is derived from the list's.
 */
#include "testkit/area_list_writer.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "bbsconfig/string_helpers.h"
#include "platform/runtime/little_endian.h"
#include "testkit/file_bytes.h"
#include "testkit/stream_file.h"

namespace qbx::testkit {

// The pattern goes in first and the known fields over it, so the bytes between them stay
// recognisable; the patches come last and can override a field. Each text field takes one byte
// more than its capacity: 17 + 1 + 8 = 26, where the next one starts, and 114 + 1 + 45 = 160, the
// record's end.
Bytes AreaRecordBytes(const AreaSpec& area, TreeLinks links) {
    Bytes r(AreaRecordSize);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = PatternByte(i);
    PutI32(&r[1], links.left);
    PutI32(&r[5], links.right);
    PutText(&r[17], 8, area.name, "area name");
    PutText(&r[26], 40, area.dataPath, "area data path");
    PutText(&r[67], 40, area.title, "area title");
    r[108] = area.attribute;
    PutU32(&r[110], area.flags);
    PutText(&r[114], 45, area.filesPath, "area files path");
    ApplyPatches(r.data(), r.size(), area.patches);
    return r;
}

TreeLayout WriteAreaList(const std::filesystem::path& path, const std::vector<AreaSpec>& areas,
                         const AreaListOptions& options) {
    // The root at offset 12 and the four-byte count at offset 20 need the data to start at 24 or
    // later. Both checks run before the file is opened, so bad options do not touch an existing
    // list.
    if (options.dataStart < 24) throw std::invalid_argument("an area list's data start is at least 24");
    if (options.recordSize == 0) throw std::invalid_argument("an area list's records have at least one byte");
    TreeLayout layout(areas.size(), options.shape, options.scatter);
    StreamFile file(path);
    file.Write(RecordHeaderBytes(options.recordSize, options.dataStart, options.header));
    // app[0] is file offset 12, hence the 12 + i in the pattern, and app[8] is offset 20. The
    // default data start of 140 makes this part 128 bytes long.
    Bytes app(static_cast<std::size_t>(options.dataStart) - 12);
    for (std::size_t i = 0; i < app.size(); ++i) app[i] = PatternByte(12 + i);
    PutI32(&app[0], options.root.value_or(layout.Root()));
    PutI32(&app[8], options.areaCount.value_or(static_cast<int32_t>(areas.size())));
    file.Write(app);
    // Records are numbered from 1 and written in number order; the layout tells which area of the
    // sequence belongs at each number.
    for (int32_t record = 1; static_cast<std::size_t>(record) <= areas.size(); ++record) {
        std::size_t index = layout.IndexAt(record);
        Bytes r = AreaRecordBytes(areas[index], layout.LinksOf(index));
        // A stride above 160 is padded with the continued pattern. With a smaller one this loop
        // does nothing and the write below takes just the first recordSize bytes.
        for (std::size_t i = r.size(); i < options.recordSize; ++i) r.push_back(PatternByte(i));
        file.Write(r.data(), options.recordSize);
    }
    file.Close();
    return layout;
}

namespace {

// The entries in name order, leaving out the area at sequence position `skip`.
Bytes IndexBytes(const std::vector<AreaSpec>& areas, const TreeLayout& layout, std::size_t skip) {
    if (layout.Count() != areas.size()) throw std::invalid_argument("the layout is not the areas' layout");
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (i != skip) order.push_back(i);
    // Positions are sorted rather than the areas themselves, because RecordOf below needs the
    // place in the original sequence.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return CompareText(CountedString(areas[a].name), CountedString(areas[b].name)) == SortsBefore;
    });
    Bytes out(order.size() * AreaIndexEntrySize);
    for (std::size_t p = 0; p < order.size(); ++p) {
        const AreaSpec& area = areas[order[p]];
        uint8_t* e = &out[p * AreaIndexEntrySize];
        PutU16(&e[0], static_cast<uint16_t>(layout.RecordOf(order[p])));
        PutText(&e[2], 8, area.name, "area name");
        e[11] = area.attribute;
        PutU32(&e[12], area.flags);
    }
    return out;
}

}  // namespace

Bytes AreaIndexBytes(const std::vector<AreaSpec>& areas, const TreeLayout& layout) {
    // No area has the position areas.size(), so none is left out.
    return IndexBytes(areas, layout, areas.size());
}

void WriteAreaIndex(const std::filesystem::path& indexPath, const std::filesystem::path& listPath,
                    const std::vector<AreaSpec>& areas, const TreeLayout& layout, const IndexOptions& options) {
    Bytes bytes;
    switch (options.kind) {
        case IndexKind::Missing: {
            std::error_code ec;
            // The error code overload keeps a failed removal from throwing. Returning here also
            // leaves the list's time stamp as it is.
            std::filesystem::remove(indexPath, ec);
            return;
        }
        case IndexKind::Fresh: bytes = AreaIndexBytes(areas, layout); break;
        // Position 0 of an empty list skips nothing and avoids the wrap of size() - 1.
        case IndexKind::Stale: bytes = IndexBytes(areas, layout, areas.empty() ? 0 : areas.size() - 1); break;
        case IndexKind::Outdated:
            bytes = AreaIndexBytes(areas, layout);
            // Flipping all bits of the attribute at offset 11 makes it differ from the list's,
            // whatever value it had.
            for (std::size_t at = 0; at < bytes.size(); at += AreaIndexEntrySize) bytes[at + 11] ^= 0xFF;
            break;
        case IndexKind::ExtraEntry:
        case IndexKind::RecordZero:
        case IndexKind::RecordPastTheEnd: {
            // These kinds work on an existing entry, and the offset of the last one would wrap
            // without any. With three areas, last is 32 and the record past the end is 4.
            if (areas.empty()) throw std::invalid_argument("a damaged index needs an area");
            bytes = AreaIndexBytes(areas, layout);
            std::size_t last = bytes.size() - AreaIndexEntrySize;
            if (options.kind == IndexKind::ExtraEntry)
                bytes.insert(bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(last), bytes.end());
            else if (options.kind == IndexKind::RecordZero)
                PutU16(&bytes[0], 0);
            else
                PutU16(&bytes[last], static_cast<uint16_t>(areas.size() + 1));
            break;
        }
        case IndexKind::Empty: break;
        case IndexKind::Truncated:
            bytes = AreaIndexBytes(areas, layout);
            // Three entries are 48 bytes and become 39, two entries and 7 bytes. An index without
            // entries gets 7 pattern bytes instead, for the same remainder.
            if (bytes.size() >= 9) {
                bytes.resize(bytes.size() - 9);
            } else {
                for (std::size_t i = 0; i < 7; ++i) bytes.push_back(PatternByte(i));
            }
            break;
    }
    WriteFileBytes(indexPath, bytes);
    // The list's time has to be rounded before it is copied, or the shift would start from a time
    // that DOS stamps cannot hold.
    RoundFileTimeToDos(listPath);
    bool old = options.kind == IndexKind::Stale || options.kind == IndexKind::Outdated;
    int64_t shift = options.secondsAfterList.value_or(old ? -3600 : 0);
    CopyFileTime(listPath, indexPath, shift);
}

}  // namespace qbx::testkit
