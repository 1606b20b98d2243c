#include "bbsdata/tree_walk.h"

#include <algorithm>

#include "platform/runtime/little_endian.h"

namespace qbx {

void TreeWalk::Begin(RecordFile& file, std::size_t recordBytes, const TreeWalkOptions& options) {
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
