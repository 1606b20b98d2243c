#pragma once
// The lists of message areas (SUBBOARD.SL2) and file areas (FILEDIR.SL2) with their
// sorted indexes (SUBBOARD.SQX, FILEDIR.SQX). One list of each kind is loaded at a
// time; the index lives in the block store, area records are read on demand into one
// shared buffer. The index file is rebuilt when it is missing, older than the list or
// does not match it (another count of entries, an entry naming no record of the
// list), and written back at close when an entry changed. A tree that links outside
// the list ends the run with the read report before any index is written.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_records.h"
#include "platform/terminal/console.h"
#include "platform/files/dos_files.h"
#include "platform/runtime/memory.h"
#include "platform/runtime/program_exit.h"
#include "memory/block_store.h"
#include "records/record_file.h"

namespace qbx {

struct AreaList {
    RecordFile List;
    BlockHandle Index = 0;
    uint16_t Count = 0;
    uint32_t IndexFileTime = 0;
    bool Dirty = false;
    bool Reordered = false;
    bool FileMatches = false;     // the index file holds what the block holds
    bool ToldNotRegular = false;  // the index file is not a regular file, and the run was told
    // The index lives in memory only: the run may not write it, or could not. It is
    // kept from load to load while the list stays as it was, so it is built once.
    bool InMemoryOnly = false;
    bool Unwritable = false;  // a write was refused: not tried again this run
    // The list as it was when the index was last loaded or built.
    uint32_t ListTime = 0;
    int64_t ListSize = 0;
    uint16_t ListCount = 0;
    // The index's names, ordered by their capitals, for lookups by name whatever the
    // index's own order (a rebuilt index follows the tree's, which need not be the
    // names'); made at the first lookup after the index changed.
    struct Named {
        std::array<char, 8> folded{};  // a to z as capitals
        uint8_t length = 0;
        uint16_t position = 0;
    };
    std::vector<Named> Names;
    bool NamesKnown = false;
};

class AreaLists {
public:
    AreaLists(RecordFiles& records, BlockStore& blocks, BbsConfig& config, DosFiles& files, Console& console,
              HeapInfo& heap, ExitStack& exits)
        : records_(records), blocks_(blocks), config_(config), files_(files), console_(console), heap_(heap),
          exits_(exits) {}

    // With an order file, the index is put in its order; a read of the order file that
    // fails stops there and leaves its run-time error in OrderFault, with which the
    // caller ends the run.
    bool LoadAreaList(AreaKind kind, const CountedString& orderFile);
    RuntimeError OrderFault;
    // Loads the list again in the course of a run, without an order file. One that can
    // no longer be loaded (it cannot be opened, its header has become unusable) ends
    // the run with its READ report, as a failed read of it does: an empty list in its
    // place would pass for a BBS without areas.
    void ReloadAreaList(AreaKind kind);
    // The same, only when the list's file is no longer the one loaded (another size or
    // time stamp, or not loaded at all): a run that looks areas up one after another
    // reads the list and its index once while the BBS leaves them alone.
    void RefreshAreaList(AreaKind kind);
    void CloseAreaList(AreaKind kind);
    // Writes the indexes built while the run could not write the BBS's files, now that
    // it may.
    void SaveIndexes();
    // The area at an index position (1 to the count), or none. The record stays valid
    // until the next query of either kind.
    const AreaRecord* AreaAt(int32_t position, AreaKind kind);
    // The area of that name, else the first whose name begins with it, else the first
    // whose name contains it.
    const AreaRecord* FindArea(const CountedString& name, AreaKind kind);
    // The first position whose name is that name without regard to the case of a to z;
    // 0 for none.
    uint16_t FindIndexPosition(const CountedString& name, AreaKind kind);
    // The position of the area of exactly that name, else of the first whose name
    // differs from it only in the case of a to z; 0 for none. Two areas whose names
    // differ only in case are told apart by the exact one.
    uint16_t FindNamedPosition(const CountedString& name, AreaKind kind);
    void RefreshIndexEntry(const CountedString& name, uint8_t attribute, uint32_t flags);
    // The same for the entry at a position (1 to the count).
    void RefreshIndexEntryAt(uint16_t position, uint8_t attribute, uint32_t flags);

    int32_t MessageAreaCount = 0;
    int32_t FileAreaCount = 0;
    AreaRecord CurrentArea;

    const AreaList& List(AreaKind kind) const { return lists_[kind == MessageAreas ? 0 : 1]; }
    uint16_t Count(AreaKind kind) const { return List(kind).Count; }

private:
    AreaList& ListOf(AreaKind kind) { return lists_[kind == MessageAreas ? 0 : 1]; }
    std::string FileName(AreaKind kind, bool index) const;
    void SetAreaCount(AreaKind kind, int32_t count);
    AreaIndexEntry GetEntry(AreaList& list, uint32_t position);
    void PutEntry(AreaList& list, uint32_t position, const AreaIndexEntry& entry);
    // Reads a record of the list into the buffer; false for a record number past the
    // end (the list has shrunk since its index was made), which is then passed over.
    bool ReadArea(AreaList& list, int32_t record, AreaRecord& into);
    // Whether the index file may be written: false when something other than a
    // regular file stands at its name (said once a run). Gives its host path.
    bool IndexWritable(AreaKind kind, std::string& hostPath);
    uint32_t TransferEntries() const;
    void RebuildIndex(AreaKind kind);
    void WriteIndexFile(AreaKind kind);
    // The index file cannot be written (the DOS code): said once, and the index is
    // kept in memory for the run.
    void KeepInMemory(AreaKind kind, uint16_t code);
    void FreeIndex(AreaList& list);
    // The index's names, made when they are not known.
    const std::vector<AreaList::Named>& NamesOf(AreaList& list);
    bool LoadIndexFile(AreaKind kind);
    RuntimeError Reorder(AreaKind kind, const CountedString& orderFile);
    void Place(AreaList& list, AreaKind kind, BlockHandle newIndex, uint16_t& placed, const CountedString& name);

    RecordFiles& records_;
    BlockStore& blocks_;
    BbsConfig& config_;
    DosFiles& files_;
    Console& console_;
    HeapInfo& heap_;
    ExitStack& exits_;

    bool initialised_ = false;
    AreaList lists_[2];
    uint8_t currentKind_ = 0;  // 0: the buffer holds nothing
    uint32_t currentPosition_ = 0;
};

}  // namespace qbx
