#pragma once
// The in-order walk (left subtree, record, right subtree) of a tree of records linked
// by the record numbers at offsets 1 (left) and 5 (right) of each record, as the area
// lists and the file lists keep their records. The walk is iterative and bounded:
// each record is visited at most once, so a tree whose links loop still ends, and a
// degenerate tree needs no deep stack. Every link other than 0 is read: one past the
// records counted when the walk began is read too, since another node may have
// appended since, and one that names no record of the file (negative, or past its end)
// gets the record layer's read report, which ends the run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/record_file.h"

namespace qbx {

struct TreeWalkOptions {
    // The records read on the way down are kept per depth, this many depths, so that a
    // record is read once; only a tree deeper than that reads some of them again. With
    // 1 only the last record read is kept (a record without a left subtree).
    std::size_t depthSlots = 1;
    // A record read again comes with the records around it, this many in one read: in a
    // deep left chain those are the ones wanted next.
    int32_t blockRecords = 1;
};

struct TreeVisitor {
    // Every record of the tree, in order: its number and its bytes (the record size of
    // the file, zeros after it up to the buffer size the walk was given).
    std::function<void(int32_t record, const uint8_t* bytes)> visit;
    // May be empty: called on the way down for every record read whose left link is
    // not 0, before its left subtree is looked at.
    std::function<void()> seekingLeft;
};

class TreeWalk {
public:
    explicit TreeWalk(RecordFiles& records) : records_(records) {}

    // Walks the tree of `file` from `root` (0: an empty tree). `recordBytes`, at least
    // the file's record size, is the buffer each record is read into.
    void Walk(RecordFile& file, std::size_t recordBytes, int32_t root, const TreeWalkOptions& options,
              const TreeVisitor& visitor);

private:
    bool ToRead(int32_t record);
    void Mark(int32_t record);
    uint8_t* Slot(std::size_t depth) { return &slots_[(depth % depthSlots_) * recordBytes_]; }
    void ReadAgain(int32_t record, uint8_t* into);

    RecordFiles& records_;
    // The walk's state, kept between walks so that a walk allocates only when it needs
    // more than the last one.
    RecordFile* file_ = nullptr;
    std::size_t recordBytes_ = 0;
    std::size_t depthSlots_ = 1;
    int32_t blockRecords_ = 1;
    int32_t known_ = 0;                   // records the file is known to hold
    std::vector<uint64_t> visited_;       // one bit per record number
    std::vector<int32_t> path_;           // the records above the one being looked at
    std::vector<uint8_t> slots_;          // the record read at each depth of the path
    std::vector<std::size_t> slotDepth_;  // depth + 1 of the record a slot holds, 0: none
    std::vector<uint8_t> block_;          // records read together for a deep path
    int32_t blockFirst_ = 0, blockCount_ = 0;
};

}  // namespace qbx
