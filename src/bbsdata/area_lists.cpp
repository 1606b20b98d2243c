#include "bbsdata/area_lists.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bbsconfig/string_helpers.h"
#include "bbsdata/tree_walk.h"
#include "platform/files/dos_errors.h"
#include "platform/files/text_file.h"

namespace qbx {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A name in the index's order of names: its capitals (as CompareText folds a to z),
// then its length. False for a name too long for the index, which holds none.
bool Folded(std::string_view name, AreaList::Named& into) {
    if (name.size() > into.folded.size()) return false;
    into.folded.fill(0);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        into.folded[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
    into.length = static_cast<uint8_t>(name.size());
    return true;
}

bool NameBefore(const AreaList::Named& a, const AreaList::Named& b) {
    if (a.folded != b.folded) return a.folded < b.folded;
    if (a.length != b.length) return a.length < b.length;
    return a.position < b.position;
}

bool SameName(const AreaList::Named& a, const AreaList::Named& b) {
    return a.folded == b.folded && a.length == b.length;
}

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
    OrderFault = {};
    if (!initialised_) {
        initialised_ = true;
        lists_[0] = AreaList{};
        lists_[1] = AreaList{};
        currentKind_ = 0;
        exits_.Register("CloseAreaLists", [this] {
            CloseAreaList(MessageAreas);
            CloseAreaList(FileAreas);
            FreeIndex(lists_[0]);
            FreeIndex(lists_[1]);
        });
    }
    CloseAreaList(kind);
    AreaList& list = ListOf(kind);
    list.NamesKnown = false;
    // An index that lives in memory only is taken up again while the list is as it was.
    BlockHandle kept = 0;
    uint16_t keptCount = 0;
    if (list.InMemoryOnly) {
        kept = std::exchange(list.Index, 0);
        keptCount = std::exchange(list.Count, 0);
        list.InMemoryOnly = false;
    }
    auto refuse = [&] {
        if (kept != 0) blocks_.FreeBlock(kept);
        return false;
    };
    records_.InitRecordFile(list.List);
    list.List.File.Name = FileName(kind, false);
    if (!records_.OpenRecordFile(list.List)) return refuse();
    // A record size the area record cannot hold, or records that would start before
    // the file does, make the list unusable.
    if (list.List.RecordSize() == 0 || list.List.RecordSize() > AreaRecord::Size || list.List.DataStart() < 0) {
        records_.CloseRecordFile(list.List);
        return refuse();
    }
    const auto count = static_cast<uint16_t>(records_.HeaderExtensionThird(list.List.File) & 0xFFFF);
    uint32_t listTime = 0;
    int64_t listSize = 0;
    files_.GetTime(list.List.File.Handle, listTime);
    files_.Size(list.List.File.Handle, listSize);
    if (kept != 0) {
        if (count == list.ListCount && listTime == list.ListTime && listSize == list.ListSize) {
            list.Index = kept;
            list.Count = keptCount;
            list.InMemoryOnly = true;
            SetAreaCount(kind, keptCount);
            // One that another run was writing may be written now.
            WriteIndexFile(kind);
            if (!orderFile.Empty()) OrderFault = Reorder(kind, orderFile);
            return true;
        }
        blocks_.FreeBlock(kept);
    }
    list.ListCount = count;
    list.ListTime = listTime;
    list.ListSize = listSize;
    list.Count = count;
    list.Index = blocks_.NewBlock(static_cast<uint32_t>(list.Count) * AreaIndexEntry::Size);
    if (list.Index == 0) {
        records_.CloseRecordFile(list.List);
        list.Count = 0;
        return false;
    }
    SetAreaCount(kind, list.Count);

    std::string indexPath;
    FindData found;
    bool indexSeen = files_.FindFirst(FileName(kind, true), attr::ReadOnly | attr::Archive, found) == 0;
    if (!IndexWritable(kind, indexPath) || !indexSeen ||
        static_cast<int32_t>(listTime) > static_cast<int32_t>(found.Time)) {
        RebuildIndex(kind);
    } else if (!LoadIndexFile(kind)) {
        RebuildIndex(kind);  // it could not be opened, or it does not match the list
    }
    if (!orderFile.Empty()) OrderFault = Reorder(kind, orderFile);
    return true;
}

void AreaLists::ReloadAreaList(AreaKind kind) {
    if (LoadAreaList(kind, CountedString())) return;
    const uint16_t code = records_.LastIOError != 0 ? records_.LastIOError : dos::ReadPastEnd;
    records_.ReportFailure(ListOf(kind).List.File, ReportKind::Read, code);
}

void AreaLists::RefreshAreaList(AreaKind kind) {
    AreaList& list = ListOf(kind);
    if (list.List.IsOpen() && !list.Reordered) {
        FindData found;
        if (files_.FindFirst(FileName(kind, false), attr::ReadOnly | attr::Hidden | attr::System | attr::Archive,
                             found) == 0 &&
            static_cast<int64_t>(found.FullSize) == list.ListSize && found.Time == list.ListTime)
            return;
    }
    ReloadAreaList(kind);
}

void AreaLists::RebuildIndex(AreaKind kind) {
    AreaList& list = ListOf(kind);
    console_.NoticePart("Please wait");
    // A link that names no record of the list gives the read report and ends the run,
    // so a damaged tree never becomes an index that later runs trust.
    uint32_t counter = 0;
    TreeVisitor visitor;
    visitor.visit = [&](int32_t record, const uint8_t* bytes) {
        if (++counter > list.Count) return;
        AreaRecord area;
        std::copy_n(bytes, AreaRecord::Size, area.Bytes.begin());
        AreaIndexEntry e;
        e.RecordNumber = static_cast<uint16_t>(record & 0xFFFF);
        e.Name = area.Name();
        e.Attribute = area.Attribute();
        e.Flags = area.Flags();
        PutEntry(list, counter, e);
    };
    const int32_t root = records_.HeaderExtensionFirst(list.List.File);
    TreeWalk(records_).Walk(list.List, AreaRecord::Size, root, {}, visitor);
    if (counter < list.Count) {
        // The tree holds fewer areas than the header counts (a count gone wrong, a
        // cycle): the index ends with the last area stored, so no position shows what
        // the block's space held before, and the file gets no such entries.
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

bool AreaLists::IndexWritable(AreaKind kind, std::string& hostPath) {
    std::string name = FileName(kind, true);
    HostKind there = HostKind::Missing;
    if (files_.LocateHostFile(name, hostPath, there) != 0) return false;
    if (there != HostKind::Other) return true;
    // A directory or a FIFO is never replaced by an index, nor read as one.
    AreaList& list = ListOf(kind);
    if (!list.ToldNotRegular) {
        list.ToldNotRegular = true;
        console_.ErrorMessage(std::string(kMessagePrefix) + files_.DescribeHostPath(name) +
                         " is not a regular file: the area index is kept in memory only, not written");
    }
    return false;
}

namespace {

// An index file open for loading, closed however the load ends (a report ends the
// run by unwinding).
class OpenIndex {
public:
    OpenIndex(DosFiles& files, FileHandle fd) : files_(files), fd_(fd) {}
    OpenIndex(const OpenIndex&) = delete;
    OpenIndex& operator=(const OpenIndex&) = delete;
    ~OpenIndex() {
        if (fd_.Valid()) files_.Close(fd_);
    }
    FileHandle Release() { return std::exchange(fd_, FileHandle()); }

private:
    DosFiles& files_;
    FileHandle fd_;
};

// A new index under its temporary name, held until it is closed: removed (while still
// held) unless it was put in place.
class NewIndex {
public:
    NewIndex(DosFiles& files, FileHandle fd, std::string temporary)
        : files_(files), fd_(fd), temporary_(std::move(temporary)) {}
    NewIndex(const NewIndex&) = delete;
    NewIndex& operator=(const NewIndex&) = delete;
    ~NewIndex() {
        if (!placed_) files_.RemoveOwnTemporary(fd_, temporary_);
        files_.Close(fd_);
    }
    // Puts it in place while it is still held; the old index stays when that fails.
    // The code of a failure, else 0.
    uint16_t Place(const std::string& target) {
        const uint16_t code = files_.PlaceTemporary(fd_, temporary_, target, false);
        placed_ = code == 0;
        return code;
    }

private:
    DosFiles& files_;
    FileHandle fd_;
    std::string temporary_;
    bool placed_ = false;
};

}  // namespace

void AreaLists::KeepInMemory(AreaKind kind, uint16_t code) {
    AreaList& list = ListOf(kind);
    list.InMemoryOnly = true;
    if (list.Unwritable) return;
    list.Unwritable = true;
    std::string name = FileName(kind, true);
    console_.ErrorMessage(std::string(kMessagePrefix) + name + " (" + files_.DescribeHostPath(name) +
                          "): " + files_.Cause(name, code) +
                          "; the area index is kept in memory for this run, not written");
}

void AreaLists::SaveIndexes() {
    for (AreaKind kind : {MessageAreas, FileAreas}) {
        AreaList& list = ListOf(kind);
        if (list.InMemoryOnly && !list.Unwritable && !list.Reordered && list.Index != 0) WriteIndexFile(kind);
    }
}

void AreaLists::FreeIndex(AreaList& list) {
    if (list.Index != 0) blocks_.FreeBlock(list.Index);
    list.Index = 0;
    list.Count = 0;
    list.InMemoryOnly = false;
    list.NamesKnown = false;
}

const std::vector<AreaList::Named>& AreaLists::NamesOf(AreaList& list) {
    if (list.NamesKnown) return list.Names;
    list.Names.clear();
    list.Names.reserve(list.Count);
    const uint32_t n = TransferEntries();
    std::vector<uint8_t> buffer(n * AreaIndexEntry::Size);
    for (uint32_t p = 1; p <= list.Count; p += n) {
        const uint32_t k = std::min<uint32_t>(n, list.Count - p + 1);
        blocks_.ReadBlock(list.Index, buffer.data(), static_cast<uint32_t>((p - 1) * AreaIndexEntry::Size + 1),
                          static_cast<uint16_t>(k * AreaIndexEntry::Size));
        for (uint32_t i = 0; i < k; ++i) {
            const AreaIndexEntry e = AreaIndexEntry::Decode(&buffer[i * AreaIndexEntry::Size]);
            AreaList::Named named;
            if (!Folded(e.Name.View(), named)) continue;
            named.position = static_cast<uint16_t>(p + i);
            list.Names.push_back(named);
        }
    }
    std::sort(list.Names.begin(), list.Names.end(), NameBefore);
    list.NamesKnown = true;
    return list.Names;
}

void AreaLists::WriteIndexFile(AreaKind kind) {
    AreaList& list = ListOf(kind);
    list.FileMatches = false;
    // Held back (the run may not write the BBS's files, or not yet), or refused
    // before: the index the run has is complete, and it is used from memory.
    if (!records_.WriteBbsFiles || list.Unwritable) {
        list.InMemoryOnly = true;
        return;
    }
    std::string target;
    if (!IndexWritable(kind, target)) {
        // What stands at its name was told of, or the name cannot be reached.
        list.InMemoryOnly = true;
        list.Unwritable = true;
        return;
    }
    // The index is written whole under a name of its own, on disk before it is put in
    // place in one step, so that an end of the program at any moment (a full disk, a
    // kill, a crash of the host) leaves either the old index or the new one, never a
    // part that looks current.
    std::string temporaryName = FileName(kind, true);
    temporaryName.back() = '$';
    std::string temporary;
    HostKind there = HostKind::Missing;
    FileHandle fd;
    // Without a temporary of its own (33: another run is writing the same index now)
    // the run keeps the index in memory; it is complete.
    if (uint16_t code = files_.LocateHostFile(temporaryName, temporary, there); code != 0) {
        KeepInMemory(kind, code);
        return;
    }
    if (uint16_t code = files_.CreateTemporary(temporary, NewFileAccess::Everyone, fd); code != 0) {
        if (code == dos::LockViolation)
            list.InMemoryOnly = true;
        else
            KeepInMemory(kind, code);
        return;
    }
    NewIndex made(files_, fd, temporary);
    // Failures are named as for every BBS file: the index, not its temporary, is
    // what the user knows.
    BoundFile out{FileName(kind, true), fd};
    uint32_t n = TransferEntries();
    std::vector<uint8_t> buffer(n * AreaIndexEntry::Size);
    for (uint32_t p = 1; p <= list.Count; p += n) {
        uint32_t k = std::min<uint32_t>(n, list.Count - p + 1);
        auto bytes = static_cast<uint16_t>(k * AreaIndexEntry::Size);
        blocks_.ReadBlock(list.Index, buffer.data(), static_cast<uint32_t>((p - 1) * AreaIndexEntry::Size + 1), bytes);
        records_.WriteAt(out, buffer.data(), (p - 1) * int64_t{16}, bytes);
    }
    if (uint16_t code = files_.CommitChecked(fd); code != 0) records_.ReportFailure(out, ReportKind::Write, code);
    uint32_t time = 0;
    files_.GetTime(fd, time);
    // The old index stays when it cannot be put in place.
    if (uint16_t code = made.Place(target); code != 0) {
        if (code == dos::LockViolation)
            list.InMemoryOnly = true;
        else
            KeepInMemory(kind, code);
        return;
    }
    list.IndexFileTime = time;
    list.FileMatches = true;
    list.InMemoryOnly = false;
}

bool AreaLists::LoadIndexFile(AreaKind kind) {
    AreaList& list = ListOf(kind);
    BoundFile in{FileName(kind, true), FileHandle()};
    bool writable = false;
    if (files_.OpenShared(in.Name, in.Handle, writable) != 0) return false;
    OpenIndex open(files_, in.Handle);
    int64_t size = 0;
    if (uint16_t code = files_.Size(in.Handle, size); code != 0) records_.ReportFailure(in, ReportKind::Read, code);
    // An index is taken only when it matches the list: one whole entry for each area
    // the header counts, each naming a record of the list. Any other is rebuilt,
    // however new it is, since every later run would trust it too.
    if (size % static_cast<int64_t>(AreaIndexEntry::Size) != 0 ||
        size / static_cast<int64_t>(AreaIndexEntry::Size) != list.Count)
        return false;
    int32_t records = records_.RecordCount(list.List);
    uint32_t n = TransferEntries();
    std::vector<uint8_t> buffer(n * AreaIndexEntry::Size);
    for (uint32_t p = 1; p <= list.Count; p += n) {
        uint32_t k = std::min<uint32_t>(n, list.Count - p + 1);
        auto bytes = static_cast<uint16_t>(k * AreaIndexEntry::Size);
        // Access denied and a locked region get the record files' retries.
        records_.ReadAt(in, buffer.data(), (p - 1) * int64_t{16}, bytes);
        for (uint32_t i = 0; i < k; ++i) {
            uint16_t record = GetU16(&buffer[i * AreaIndexEntry::Size]);
            if (record == 0 || record > records) return false;
        }
        blocks_.WriteBlock(list.Index, buffer.data(), static_cast<uint32_t>((p - 1) * AreaIndexEntry::Size + 1), bytes);
    }
    files_.GetTime(in.Handle, list.IndexFileTime);
    // Whatever call on the index fails, the report is the one a failed read gives.
    if (uint16_t code = files_.Close(open.Release()); code != 0) records_.ReportFailure(in, ReportKind::Read, code);
    list.FileMatches = true;
    return true;
}

void AreaLists::CloseAreaList(AreaKind kind) {
    AreaList& list = ListOf(kind);
    if (list.List.IsOpen()) {
        records_.CommitFile(list.List.File);
        uint32_t listTime = 0;
        files_.GetTime(list.List.File.Handle, listTime);
        records_.CloseRecordFile(list.List);
        // Only an index file that holds what the run held takes the list's time: a
        // damaged one, or one the run could not replace, must not look current.
        if (records_.WriteBbsFiles && list.FileMatches &&
            static_cast<int32_t>(listTime) > static_cast<int32_t>(list.IndexFileTime) && !list.Dirty &&
            !list.Reordered) {
            FileHandle fd;
            if (files_.Open(FileName(kind, true), fd) == 0) {
                files_.SetTime(fd, listTime);
                files_.Close(fd);
            }
        }
    }
    // Written once: a write that ends the program is not tried again by its exit actions.
    bool write = list.Dirty && !list.Reordered;
    list.Dirty = false;
    if (write) WriteIndexFile(kind);
    // An index that lives in memory only stays for the next load.
    if (!list.InMemoryOnly || list.Reordered) FreeIndex(list);
    list.Reordered = false;
    list.FileMatches = false;
    currentKind_ = 0;
}

uint16_t AreaLists::FindIndexPosition(const CountedString& name, AreaKind kind) {
    AreaList& list = ListOf(kind);
    AreaList::Named sought;
    if (!Folded(name.View(), sought)) return 0;
    const std::vector<AreaList::Named>& names = NamesOf(list);
    // The first of the names equal to it: they stand together, in index order.
    auto at = std::lower_bound(names.begin(), names.end(), sought, NameBefore);
    return at != names.end() && SameName(*at, sought) ? at->position : 0;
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

uint16_t AreaLists::FindNamedPosition(const CountedString& name, AreaKind kind) {
    AreaList& list = ListOf(kind);
    AreaList::Named sought;
    if (!Folded(name.View(), sought)) return 0;
    const std::vector<AreaList::Named>& names = NamesOf(list);
    uint16_t other = 0;
    // The names equal without regard to case stand together, in index order: the
    // exact one, else the first.
    for (auto at = std::lower_bound(names.begin(), names.end(), sought, NameBefore);
         at != names.end() && SameName(*at, sought); ++at) {
        const AreaIndexEntry e = GetEntry(list, at->position);
        if (e.RecordNumber == 0) continue;
        if (e.Name == name) return at->position;
        if (other == 0) other = at->position;
    }
    return other;
}

void AreaLists::RefreshIndexEntry(const CountedString& name, uint8_t attribute, uint32_t flags) {
    uint16_t position = FindIndexPosition(name, FileAreas);
    if (position != 0) RefreshIndexEntryAt(position, attribute, flags);
}

void AreaLists::RefreshIndexEntryAt(uint16_t position, uint8_t attribute, uint32_t flags) {
    AreaList& list = ListOf(FileAreas);
    if (position == 0 || position > list.Count) return;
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

RuntimeError AreaLists::Reorder(AreaKind kind, const CountedString& orderFile) {
    AreaList& list = ListOf(kind);
    TextFile order(files_);
    order.Assign(orderFile.View());
    if (order.Reset() != 0) return {};
    BlockHandle newIndex = blocks_.NewBlock(static_cast<uint32_t>(list.Count) * AreaIndexEntry::Size);
    if (newIndex == 0) return {};
    uint16_t placed = 0;
    if (kind == MessageAreas) {
        Place(list, kind, newIndex, placed, "MAIL");
        Place(list, kind, newIndex, placed, "BULLETIN");
    }
    for (;;) {
        bool eof = true;
        std::string line;
        uint16_t code = order.Eof(eof);
        if (code == 0 && !eof) code = order.ReadLine(255, line);
        if (code != 0) {
            blocks_.FreeBlock(newIndex);
            return {code, "Reorder"};
        }
        if (eof) break;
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
        // name order, and it must not be written back.
        list.Reordered = true;
        list.NamesKnown = false;
    } else {
        blocks_.FreeBlock(newIndex);
    }
    if (kind == MessageAreas)
        config_.Main.SetMessageOrderFile(orderFile);
    else
        config_.Main.SetFileOrderFile(orderFile);
    config_.SaveMainConfig();
    return {};
}

}  // namespace qbx
