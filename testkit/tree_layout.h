#pragma once
// Where the entries of a sequence go in a record file and how their left and right
// links join them into a tree whose in-order walk gives the sequence back.
#include <cstddef>
#include <cstdint>

namespace qbx::testkit {

enum class TreeShape {
    Balanced,    // every subtree's middle entry at its top
    LeftChain,   // the last entry at the root, each left link to the entry before
    RightChain,  // the first entry at the root, each right link to the entry after
    Cycle,       // balanced, but the last entry's right link leads back to the root
};

struct TreeLinks {
    int32_t left = 0;   // record numbers, 0 = none
    int32_t right = 0;
};

// Entries are indexes 0 to count - 1 of the sequence; records are numbered from 1.
// Nothing is held per entry, so a layout of millions of entries costs nothing.
class TreeLayout {
public:
    // With `scatter` the entries are spread over the records in a fixed shuffled order
    // (so record order and tree order differ); without it entry i is record i + 1.
    TreeLayout(std::size_t count, TreeShape shape = TreeShape::Balanced, bool scatter = false);

    std::size_t Count() const { return count_; }
    TreeShape Shape() const { return shape_; }
    int32_t Root() const;  // 0 when there are no entries
    int32_t RecordOf(std::size_t index) const;
    std::size_t IndexAt(int32_t record) const;  // record 1 to Count()
    TreeLinks LinksOf(std::size_t index) const;

private:
    std::size_t count_;
    TreeShape shape_;
    uint64_t step_ = 1, stepInverse_ = 1, offset_ = 0;
};

}  // namespace qbx::testkit
