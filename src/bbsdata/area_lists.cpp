#include "bbsdata/area_lists.h"

#include <algorithm>
#include <string>

#include "bbsconfig/string_helpers.h"
#include "platform/dos_errors.h"
#include "platform/text_file.h"

namespace qbx {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string AreaLists::FileName(AreaKind kind, bool index) const {
    std::string name = config_.Main.DataDir().Str();
    if (kind == MessageAreas)
        name += index ? "SUBBOARD.SQX" : "SUBBOARD.SL2";
    else
        name += index ? "FILEDIR.SQX" : "FILEDIR.SL2";
    return name;
}

void AreaLists::SetAreaCount(AreaKind kind, int32_t count) {
    (kind == MessageAreas ? MessageAreaCount : FileAreaCount) = count;
}

AreaIndexEntry AreaLists::GetEntry(AreaList& list, uint32_t position) {
    uint8_t raw[AreaIndexEntry::Size] = {};
    blocks_.GetBlockRecord(list.Index, raw, position, AreaIndexEntry::Size);
    return AreaIndexEntry::Decode(raw);
}

void AreaLists::PutEntry(AreaList& list, uint32_t position, const AreaIndexEntry& entry) {
    uint8_t raw[AreaIndexEntry::Size];
    entry.Encode(raw);
    blocks_.PutBlockRecord(list.Index, raw, position, AreaIndexEntry::Size);
}

bool AreaLists::ReadArea(AreaList& list, int32_t record, AreaRecord& into) {
    if (record < 1 || record > records_.RecordCount(list.List)) return false;
    AreaRecord r;
    records_.ReadRecord(list.List, record, r.Bytes.data());
    into = r;
    return true;
}

uint32_t AreaLists::TransferEntries() const {
    uint32_t largest = heap_.LargestFreeBlock();
    uint32_t bytes = largest > 4096 ? std::min<uint32_t>(largest - 4096, 65520) : 0;
    // With too little memory for even one entry the chunks still advance one by one.
    return std::max<uint32_t>(bytes / 16, 1);
}

bool AreaLists::LoadAreaList(AreaKind kind, const CountedString& orderFile) {
    if (!initialised_) {
        initialised_ = true;
        lists_[0] = AreaList{};
        lists_[1] = AreaList{};
        currentKind_ = 0;
        exits_.Register("CloseAreaLists", [this] {
            CloseAreaList(MessageAreas);
            CloseAreaList(FileAreas);
        });
    }
    CloseAreaList(kind);
    AreaList& list = ListOf(kind);
    records_.InitRecordFile(list.List);
    list.List.File.Name = FileName(kind, false);
    if (!records_.OpenRecordFile(list.List)) return false;
    // A record size the area record cannot hold, or records that would start before
    // the file does, make the list unusable.
    if (list.List.RecordSize == 0 || list.List.RecordSize > AreaRecord::Size || list.List.DataStart < 0) {
        records_.CloseRecordFile(list.List);
        return false;
    }
    list.Count = static_cast<uint16_t>(records_.HeaderExtensionThird(list.List.File) & 0xFFFF);
    list.Index = blocks_.NewBlock(static_cast<uint32_t>(list.Count) * AreaIndexEntry::Size);
    if (list.Index == 0) {
        records_.CloseRecordFile(list.List);
        list.Count = 0;
        return false;
    }
    SetAreaCount(kind, list.Count);

    uint32_t listTime = 0;
    files_.GetTime(list.List.File.Handle, listTime);
    FindData found;
    bool indexSeen = files_.FindFirst(FileName(kind, true), attr::ReadOnly | attr::Archive, found) == 0;
    if (!indexSeen || static_cast<int32_t>(listTime) > static_cast<int32_t>(found.Time)) {
        RebuildIndex(kind);
    } else if (!LoadIndexFile(kind)) {
        RebuildIndex(kind);  // seen, but it could not be opened
    }
    if (!orderFile.Empty()) Reorder(kind, orderFile);
    return true;
}

void AreaLists::RebuildIndex(AreaKind kind) {
    AreaList& list = ListOf(kind);
    console_.MessagePart("Please wait");
    int32_t known = records_.RecordCount(list.List);
    std::vector<bool> visited(static_cast<std::size_t>(std::max(known, 0)) + 1, false);
    // A link is followed once, and only to a record the file holds (records another
    // node appended since the open count too); so a damaged tree still ends.
    auto usable = [&](int32_t r) {
        if (r < 1) return false;
        if (r > known) {
            known = records_.RecordCount(list.List);
            visited.resize(static_cast<std::size_t>(std::max(known, 0)) + 1, false);
        }
        return r <= known && !visited[static_cast<std::size_t>(r)];
    };

    AreaRecord work;
    int32_t held = 0;  // the record the work buffer holds
    uint32_t counter = 0;
    std::vector<int32_t> path;
    int32_t current = records_.HeaderExtensionFirst(list.List.File);
    for (;;) {
        while (usable(current)) {
            visited[static_cast<std::size_t>(current)] = true;
            records_.ReadRecord(list.List, current, work.Bytes.data());
            held = current;
            path.push_back(current);
            current = work.Left();
        }
        if (path.empty()) break;
        int32_t r = path.back();
        path.pop_back();
        if (held != r) {
            records_.ReadRecord(list.List, r, work.Bytes.data());
            held = r;
        }
        ++counter;
        if (counter <= list.Count) {
            AreaIndexEntry e;
            e.RecordNumber = static_cast<uint16_t>(r & 0xFFFF);
            e.Name = work.Name();
            e.Attribute = work.Attribute();
            e.Flags = work.Flags();
            PutEntry(list, counter, e);
        }
        current = work.Right();
    }
    if (counter < list.Count) {
        // The tree holds fewer areas than the header counts (links lost or cut, a
        // count gone wrong): the index ends with the last area stored, so no position
        // shows what the block's space held before, and the file gets no such entries.
        auto stored = static_cast<uint16_t>(counter);
        if (stored == 0) {
            blocks_.FreeBlock(list.Index);
            list.Index = blocks_.NewBlock(0);
        } else {
            blocks_.ShrinkBlock(list.Index, static_cast<uint32_t>(list.Count - stored) * AreaIndexEntry::Size);
        }
        list.Count = stored;
        SetAreaCount(kind, stored);
    }
    WriteIndexFile(kind);
}

void AreaLists::WriteIndexFile(AreaKind kind) {
    AreaList& list = ListOf(kind);
    std::string name = FileName(kind, true);
    // The index is written whole under a name of its own and then put in place in one
    // step, so that an end of the program at any moment (a full disk, a kill) leaves
    // either the old index or the new one, never a part that looks current.
    std::string temporary = name;
    temporary.back() = '$';
    int fd = -1;
    if (files_.Create(temporary, fd) != 0) return;  // the index in memory is complete
    auto fail = [&](uint16_t code) {
        files_.Close(fd);
        files_.Delete(temporary);
        RunError(code, "WriteIndexFile");
    };
    uint32_t n = TransferEntries();
    std::vector<uint8_t> buffer(n * AreaIndexEntry::Size);
    for (uint32_t p = 1; p <= list.Count; p += n) {
        uint32_t k = std::min<uint32_t>(n, list.Count - p + 1);
        auto bytes = static_cast<uint16_t>(k * AreaIndexEntry::Size);
        blocks_.ReadBlock(list.Index, buffer.data(), static_cast<uint32_t>((p - 1) * AreaIndexEntry::Size + 1), bytes);
        if (uint16_t code = files_.WriteAt(fd, buffer.data(), (p - 1) * int64_t{16}, bytes); code != 0) fail(code);
    }
    files_.Commit(fd);
    files_.GetTime(fd, list.IndexFileTime);
    if (uint16_t code = files_.Close(fd); code != 0) {
        fd = -1;
        fail(code);
    }
    if (files_.Rename(temporary, name, false) != 0) files_.Delete(temporary);
}

bool AreaLists::LoadIndexFile(AreaKind kind) {
    AreaList& list = ListOf(kind);
    int fd = -1;
    if (files_.Open(FileName(kind, true), fd) != 0) return false;
    int64_t size = 0;
    if (uint16_t code = files_.Size(fd, size); code != 0) {
        files_.Close(fd);
        RunError(code, "LoadIndexFile");
    }
    auto count = static_cast<uint16_t>(std::min<int64_t>(size / 16, 0xFFFF));
    if (count != list.Count) {
        // The block must hold every entry the file brings, no more and no fewer.
        BlockHandle fitted = blocks_.NewBlock(static_cast<uint32_t>(count) * AreaIndexEntry::Size);
        if (fitted == 0) {
            files_.Close(fd);
            return false;
        }
        blocks_.FreeBlock(list.Index);
        list.Index = fitted;
        list.Count = count;
        SetAreaCount(kind, count);
    }
    uint32_t n = TransferEntries();
    std::vector<uint8_t> buffer(n * AreaIndexEntry::Size);
    for (uint32_t p = 1; p <= list.Count; p += n) {
        uint32_t k = std::min<uint32_t>(n, list.Count - p + 1);
        std::size_t bytes = k * AreaIndexEntry::Size;
        std::fill(buffer.begin(), buffer.end(), 0);
        std::size_t got = 0;
        if (uint16_t code = files_.ReadSome(fd, buffer.data(), (p - 1) * int64_t{16}, bytes, got); code != 0) {
            files_.Close(fd);
            RunError(code, "LoadIndexFile");
        }
        blocks_.WriteBlock(list.Index, buffer.data(), static_cast<uint32_t>((p - 1) * AreaIndexEntry::Size + 1),
                           static_cast<uint16_t>(bytes));
    }
    files_.GetTime(fd, list.IndexFileTime);
    CheckIo(files_.Close(fd), "LoadIndexFile");
    return true;
}

void AreaLists::CloseAreaList(AreaKind kind) {
    AreaList& list = ListOf(kind);
    if (list.List.IsOpen) {
        records_.CommitFile(list.List.File);
        uint32_t listTime = 0;
        files_.GetTime(list.List.File.Handle, listTime);
        records_.CloseRecordFile(list.List);
        if (static_cast<int32_t>(listTime) > static_cast<int32_t>(list.IndexFileTime) && !list.Dirty &&
            !list.Reordered) {
            int fd = -1;
            if (files_.Open(FileName(kind, true), fd) == 0) {
                files_.SetTime(fd, listTime);
                files_.Close(fd);
            }
        }
    }
    if (list.Dirty && !list.Reordered) WriteIndexFile(kind);
    if (list.Index != 0) blocks_.FreeBlock(list.Index);
    list.Index = 0;
    list.Count = 0;
    list.Dirty = false;
    list.Reordered = false;
    currentKind_ = 0;
}

uint16_t AreaLists::FindIndexPosition(const CountedString& name, AreaKind kind) {
    AreaList& list = ListOf(kind);
    if (list.Reordered) {
        for (uint32_t p = 1; p <= list.Count; ++p)
            if (CompareText(GetEntry(list, p).Name, name) == SortsEqual) return static_cast<uint16_t>(p);
        return 0;
    }
    int32_t lo = 1, hi = list.Count;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        uint8_t c = CompareText(GetEntry(list, static_cast<uint32_t>(mid)).Name, name);
        if (c == SortsBefore)
            lo = mid + 1;
        else if (c == SortsAfter)
            hi = mid - 1;
        else
            return static_cast<uint16_t>(mid);
    }
    return 0;
}

const AreaRecord* AreaLists::FindArea(const CountedString& name, AreaKind kind) {
    if (currentKind_ == kind && CurrentArea.Name() == name) return &CurrentArea;
    AreaList& list = ListOf(kind);
    uint32_t position = 0;
    if (!list.Reordered) position = FindIndexPosition(name, kind);
    if (position == 0) {
        for (uint32_t p = 1; p <= list.Count; ++p) {
            AreaIndexEntry e = GetEntry(list, p);
            if (e.RecordNumber == 0 || !StartsWith(e.Name.View(), name.View())) continue;
            if (position == 0) position = p;
            if (e.Name.Length() == name.Length()) {
                position = p;
                break;
            }
        }
    }
    if (position == 0) {
        for (uint32_t p = 1; p <= list.Count; ++p) {
            AreaIndexEntry e = GetEntry(list, p);
            if (e.RecordNumber != 0 && e.Name.View().find(name.View()) != std::string_view::npos) {
                position = p;
                break;
            }
        }
    }
    if (position == 0) return nullptr;
    AreaIndexEntry e = GetEntry(list, position);
    if (e.RecordNumber == 0 || !ReadArea(list, e.RecordNumber, CurrentArea)) return nullptr;
    currentKind_ = kind;
    currentPosition_ = position;
    return &CurrentArea;
}

const AreaRecord* AreaLists::AreaAt(int32_t position, AreaKind kind) {
    if (currentKind_ == kind && currentPosition_ == static_cast<uint32_t>(position) && position > 0)
        return &CurrentArea;
    AreaList& list = ListOf(kind);
    if (position < 1 || position > list.Count) return nullptr;
    AreaIndexEntry e = GetEntry(list, static_cast<uint32_t>(position));
    if (e.RecordNumber == 0 || !ReadArea(list, e.RecordNumber, CurrentArea)) return nullptr;
    currentKind_ = kind;
    currentPosition_ = static_cast<uint32_t>(position);
    return &CurrentArea;
}

void AreaLists::RefreshIndexEntry(const CountedString& name, uint8_t attribute, uint32_t flags) {
    AreaList& list = ListOf(FileAreas);
    uint16_t position = FindIndexPosition(name, FileAreas);
    if (position == 0) return;
    // Only the two attributes change; every other byte of the entry stays as it is.
    uint8_t raw[AreaIndexEntry::Size] = {};
    blocks_.GetBlockRecord(list.Index, raw, position, AreaIndexEntry::Size);
    bool changed = raw[11] != attribute || GetU32(&raw[12]) != flags;
    raw[11] = attribute;
    PutU32(&raw[12], flags);
    if (currentKind_ == FileAreas && currentPosition_ == position) currentKind_ = 0;
    if (changed) {
        list.Dirty = true;
        blocks_.PutBlockRecord(list.Index, raw, position, AreaIndexEntry::Size);
    }
}

void AreaLists::Place(AreaList& list, AreaKind kind, BlockHandle newIndex, uint16_t& placed,
                      const CountedString& name) {
    if (placed >= list.Count) return;
    uint16_t position = FindIndexPosition(name, kind);
    if (position == 0) return;
    AreaIndexEntry e = GetEntry(list, position);
    if (e.RecordNumber == 0) return;  // placed already
    ++placed;
    uint8_t raw[AreaIndexEntry::Size];
    blocks_.GetBlockRecord(list.Index, raw, position, AreaIndexEntry::Size);
    blocks_.PutBlockRecord(newIndex, raw, placed, AreaIndexEntry::Size);
    PutU16(raw, 0);
    blocks_.PutBlockRecord(list.Index, raw, position, AreaIndexEntry::Size);
}

void AreaLists::Reorder(AreaKind kind, const CountedString& orderFile) {
    AreaList& list = ListOf(kind);
    TextFile order(files_);
    order.Assign(orderFile.View());
    if (order.Reset() != 0) return;
    BlockHandle newIndex = blocks_.NewBlock(static_cast<uint32_t>(list.Count) * AreaIndexEntry::Size);
    if (newIndex == 0) return;
    uint16_t placed = 0;
    if (kind == MessageAreas) {
        Place(list, kind, newIndex, placed, "MAIL");
        Place(list, kind, newIndex, placed, "BULLETIN");
    }
    for (;;) {
        bool eof = true;
        CheckIo(order.Eof(eof), "Reorder");
        if (eof) break;
        std::string line;
        CheckIo(order.ReadLine(255, line), "Reorder");
        CountedString name(line);
        TrimSpaces(name);
        if (!name.Empty() && name[0] != '#') Place(list, kind, newIndex, placed, name);
    }
    order.Close();
    if (placed > 0) {
        blocks_.FreeBlock(list.Index);
        list.Index = newIndex;
        if (placed < list.Count) {
            blocks_.ShrinkBlock(newIndex, static_cast<uint32_t>(list.Count - placed) * AreaIndexEntry::Size);
            list.Count = placed;
            SetAreaCount(kind, placed);
        }
        // Even when the file names every area, the index is now in its order, not in
        // name order: lookups must scan it, and it must not be written back.
        list.Reordered = true;
    } else {
        blocks_.FreeBlock(newIndex);
    }
    if (kind == MessageAreas)
        config_.Main.SetMessageOrderFile(orderFile);
    else
        config_.Main.SetFileOrderFile(orderFile);
    config_.SaveMainConfig();
}

}  // namespace qbx
