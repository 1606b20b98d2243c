#include "testkit/tree_layout.h"

#include <numeric>
#include <stdexcept>

namespace qbx::testkit {

namespace {

// The inverse of a modulo n, for a and n without a common factor.
uint64_t InverseModulo(uint64_t a, uint64_t n) {
    int64_t r0 = static_cast<int64_t>(n), r1 = static_cast<int64_t>(a % n);
    int64_t t0 = 0, t1 = 1;
    while (r1 != 0) {
        int64_t q = r0 / r1;
        int64_t r2 = r0 - q * r1;
        r0 = r1;
        r1 = r2;
        int64_t t2 = t0 - q * t1;
        t0 = t1;
        t1 = t2;
    }
    int64_t m = static_cast<int64_t>(n);
    return static_cast<uint64_t>(((t0 % m) + m) % m);
}

}  // namespace

TreeLayout::TreeLayout(std::size_t count, TreeShape shape, bool scatter) : count_(count), shape_(shape) {
    if (count > 0x7FFFFFFF) throw std::invalid_argument("a record file holds at most 2^31 - 1 records");
    if (scatter && count > 2) {
        // An affine map i -> (step * i + offset) mod n is a permutation when step and n
        // share no factor; a step near n times the golden ratio spreads neighbours far.
        uint64_t n = count;
        uint64_t step = n * 618 / 1000;
        if (step < 2) step = 2;
        while (std::gcd(step, n) != 1) ++step;
        step_ = step % n;
        stepInverse_ = InverseModulo(step_, n);
        offset_ = n / 3;
    }
}

int32_t TreeLayout::RecordOf(std::size_t index) const {
    if (index >= count_) throw std::out_of_range("no such entry in the tree layout");
    uint64_t n = count_;
    return static_cast<int32_t>((step_ * index + offset_) % n + 1);
}

std::size_t TreeLayout::IndexAt(int32_t record) const {
    if (record < 1 || static_cast<std::size_t>(record) > count_)
        throw std::out_of_range("no such record in the tree layout");
    uint64_t n = count_;
    uint64_t p = (static_cast<uint64_t>(record) - 1 + n - offset_ % n) % n;
    return static_cast<std::size_t>(stepInverse_ * p % n);
}

int32_t TreeLayout::Root() const {
    if (count_ == 0) return 0;
    switch (shape_) {
        case TreeShape::LeftChain: return RecordOf(count_ - 1);
        case TreeShape::RightChain: return RecordOf(0);
        case TreeShape::Balanced:
        case TreeShape::Cycle: break;
    }
    return RecordOf(count_ / 2);
}

TreeLinks TreeLayout::LinksOf(std::size_t index) const {
    if (index >= count_) throw std::out_of_range("no such entry in the tree layout");
    TreeLinks links;
    switch (shape_) {
        case TreeShape::LeftChain:
            if (index > 0) links.left = RecordOf(index - 1);
            return links;
        case TreeShape::RightChain:
            if (index + 1 < count_) links.right = RecordOf(index + 1);
            return links;
        case TreeShape::Balanced:
        case TreeShape::Cycle: break;
    }
    // Descend from the whole range to the subrange whose middle is this entry.
    std::size_t lo = 0, hi = count_, mid = count_ / 2;
    while (mid != index) {
        if (index < mid)
            hi = mid;
        else
            lo = mid + 1;
        mid = lo + (hi - lo) / 2;
    }
    if (lo < mid) links.left = RecordOf(lo + (mid - lo) / 2);
    if (mid + 1 < hi) links.right = RecordOf(mid + 1 + (hi - mid - 1) / 2);
    if (shape_ == TreeShape::Cycle && index + 1 == count_) links.right = Root();
    return links;
}

}  // namespace qbx::testkit
