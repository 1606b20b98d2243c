#pragma once
// The in-order walk (left subtree, record, right subtree) of a tree of records linked
// by the record numbers at offsets 1 (left) and 5 (right) of each record, as the area
// lists and the file lists keep their records. The walk is iterative and bounded:
// each record is visited at most once, so a tree whose links loop still ends, and a
// degenerate tree needs no deep stack. Every link other than 0 is read: one past the
// records counted when the walk began is read too, since another node may have
// appended since, and one that names no record of the file (negative, or past its end)
// gets the record layer's read report, which ends the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime/little_endian.h"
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
              const TreeVisitor& visitor) {
        auto visit = [&](int32_t record, const uint8_t* bytes) { visitor.visit(record, bytes); };
        auto seekingLeft = [&] {
            if (visitor.seekingLeft) visitor.seekingLeft();
        };
        Walk(file, recordBytes, root, options, visit, seekingLeft);
    }
    // The same with the visitor's two calls given as callables (`visit` as TreeVisitor's
    // visit, `seekingLeft` called where that one is), made in the walk itself: a list's
    // walk reads a record and looks up a file for every entry, and every frame between
    // the walk and those system calls costs a return made after each of them.
    template <class Visit, class SeekingLeft>
    void Walk(RecordFile& file, std::size_t recordBytes, int32_t root, const TreeWalkOptions& options, Visit&& visit,
              SeekingLeft&& seekingLeft);

private:
    void Begin(RecordFile& file, std::size_t recordBytes, const TreeWalkOptions& options);
    bool ToRead(int32_t record) {
        if (record == 0) return false;
        if (record > 0) {
            const auto word = static_cast<std::size_t>(record) / 64;
            if (word < visited_.size() && ((visited_[word] >> (record % 64)) & 1) != 0) return false;
        }
        // Past the records known: another node may have appended them since.
        if (record > known_) known_ = std::max(known_, records_.RecordCount(*file_));
        return true;
    }
    void Mark(int32_t record) {
        // A record read is one the file holds, so the set grows only as far as the file.
        const auto word = static_cast<std::size_t>(record) / 64;
        if (word >= visited_.size()) visited_.resize(word + 1, 0);
        visited_[word] |= uint64_t{1} << (record % 64);
    }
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

template <class Visit, class SeekingLeft>
void TreeWalk::Walk(RecordFile& file, std::size_t recordBytes, int32_t root, const TreeWalkOptions& options,
                    Visit&& visit, SeekingLeft&& seekingLeft) {
    Begin(file, recordBytes, options);
    int32_t current = root;
    for (;;) {
        while (ToRead(current)) {
            const std::size_t depth = path_.size();
            uint8_t* slot = Slot(depth);
            std::fill_n(slot, recordBytes_, 0);
            records_.ReadRecord(file, current, slot);
            Mark(current);
            slotDepth_[depth % depthSlots_] = depth + 1;
            path_.push_back(current);
            current = GetI32(slot + 1);
            if (current != 0) seekingLeft();
        }
        if (path_.empty()) break;
        const int32_t record = path_.back();
        path_.pop_back();
        const std::size_t depth = path_.size();
        uint8_t* slot = Slot(depth);
        if (slotDepth_[depth % depthSlots_] != depth + 1) {
            ReadAgain(record, slot);
            slotDepth_[depth % depthSlots_] = depth + 1;
        }
        visit(record, static_cast<const uint8_t*>(slot));
        current = GetI32(slot + 5);
    }
}

}  // namespace qbx
