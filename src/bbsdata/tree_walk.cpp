#include "bbsdata/tree_walk.h"

#include <algorithm>

#include "platform/little_endian.h"

namespace qbx {

void TreeWalk::Walk(RecordFile& file, std::size_t recordBytes, int32_t root, const TreeWalkOptions& options,
                    const TreeVisitor& visitor) {
    file_ = &file;
    recordBytes_ = recordBytes;
    depthSlots_ = std::max<std::size_t>(options.depthSlots, 1);
    // A block is one transfer, whose count is 16 bits.
    const int32_t blockLimit = 65535 / std::max<int32_t>(file.RecordSize(), 1);
    blockRecords_ = std::clamp(options.blockRecords, 1, std::max(blockLimit, 1));
    known_ = records_.RecordCount(file);
    visited_.assign(static_cast<std::size_t>(std::max(known_, 0)) / 64 + 1, 0);
    slots_.resize(depthSlots_ * recordBytes_);
    slotDepth_.assign(depthSlots_, 0);
    blockFirst_ = blockCount_ = 0;
    path_.clear();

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
            if (current != 0 && visitor.seekingLeft) visitor.seekingLeft();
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
        visitor.visit(record, slot);
        current = GetI32(slot + 5);
    }
}

bool TreeWalk::ToRead(int32_t record) {
    if (record == 0) return false;
    if (record > 0) {
        const auto word = static_cast<std::size_t>(record) / 64;
        if (word < visited_.size() && ((visited_[word] >> (record % 64)) & 1) != 0) return false;
    }
    // Past the records known: another node may have appended them since.
    if (record > known_) known_ = std::max(known_, records_.RecordCount(*file_));
    return true;
}

void TreeWalk::Mark(int32_t record) {
    // A record read is one the file holds, so the set grows only as far as the file.
    const auto word = static_cast<std::size_t>(record) / 64;
    if (word >= visited_.size()) visited_.resize(word + 1, 0);
    visited_[word] |= uint64_t{1} << (record % 64);
}

void TreeWalk::ReadAgain(int32_t record, uint8_t* into) {
    std::fill_n(into, recordBytes_, 0);
    if (blockRecords_ == 1) {
        records_.ReadRecord(*file_, record, into);
        return;
    }
    const std::size_t size = file_->RecordSize();
    if (record < blockFirst_ || record - blockFirst_ >= blockCount_) {
        // The block is aligned, so a chain walked upwards meets each block once; it
        // ends with the records known, or with the record wanted.
        const int32_t first = record - (record - 1) % blockRecords_;
        const auto last = static_cast<int32_t>(
            std::max<int64_t>(record, std::min<int64_t>(int64_t{first} + blockRecords_ - 1, known_)));
        const int32_t count = last - first + 1;
        block_.resize(static_cast<std::size_t>(blockRecords_) * size);
        records_.ReadAt(file_->File, block_.data(), records_.RecordOffset(*file_, first),
                        static_cast<uint16_t>(static_cast<std::size_t>(count) * size));
        blockFirst_ = first;
        blockCount_ = count;
    }
    std::copy_n(&block_[static_cast<std::size_t>(record - blockFirst_) * size], size, into);
}

}  // namespace qbx
