// The kit's tree shapes: the in-order walk of every shape but the cycle gives the
// sequence back, from the layout and from the bytes of a written file.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/little_endian.h"
#include "testkit/area_list_writer.h"
#include "testkit/file_bytes.h"
#include "testkit/file_list_writer.h"
#include "testkit/temp_dir.h"
#include "testkit/tree_layout.h"

namespace qbx::testkit {
namespace {

// In-order walk from `root`; nullopt when a record would be visited twice.
std::optional<std::vector<int32_t>> Walk(int32_t root, const std::function<TreeLinks(int32_t)>& linksOf) {
    // An explicit stack replaces recursion, so a chain of 4099 records, as deep as it is long,
    // cannot exhaust the call stack. Record number 0 means no child, which also makes an empty
    // tree, with root 0, return an empty order.
    std::vector<int32_t> order, stack;
    std::set<int32_t> seen;
    int32_t r = root;
    while (r != 0 || !stack.empty()) {
        while (r != 0) {
            // A record enters the set when it is first reached, not when it is put in the order,
            // so a link back to an ancestor still on the stack is caught too. Without this check a
            // cycle would never end.
            if (!seen.insert(r).second) return std::nullopt;
            stack.push_back(r);
            r = linksOf(r).left;
        }
        r = stack.back();
        stack.pop_back();
        order.push_back(r);
        r = linksOf(r).right;
    }
    return order;
}

// Cycle is left out of the instantiated cases because its walk gives no sequence to compare; it
// has a test of its own below.
struct ShapeCase {
    TreeShape shape;
    bool scatter;
};

class Shapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, WalkGivesTheSequenceBack) {
    // Size 0 needs a root of 0, or the walk would look up a record that does not exist. 7 fills
    // three levels of a balanced tree exactly, while 4, 10 and 64 leave the lowest level partly
    // filled.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 7u, 10u, 64u, 1000u, 4099u}) {
        SCOPED_TRACE(n);
        TreeLayout layout(n, GetParam().shape, GetParam().scatter);
        std::set<int32_t> records;
        for (std::size_t i = 0; i < n; ++i) {
            int32_t r = layout.RecordOf(i);
            ASSERT_GE(r, 1);
            ASSERT_LE(r, static_cast<int32_t>(n));
            // IndexAt must undo RecordOf, since the walk below knows only record numbers while
            // LinksOf takes a position in the sequence.
            ASSERT_EQ(layout.IndexAt(r), i);
            records.insert(r);
        }
        // With every number between 1 and n, n distinct values mean that each record is used
        // exactly once, scattered or not.
        ASSERT_EQ(records.size(), n);
        auto order = Walk(layout.Root(), [&](int32_t r) { return layout.LinksOf(layout.IndexAt(r)); });
        ASSERT_TRUE(order.has_value());
        ASSERT_EQ(order->size(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ((*order)[i], layout.RecordOf(i));
    }
}

INSTANTIATE_TEST_SUITE_P(All, Shapes,
                         testing::Values(ShapeCase{TreeShape::Balanced, false}, ShapeCase{TreeShape::Balanced, true},
                                         ShapeCase{TreeShape::LeftChain, false}, ShapeCase{TreeShape::LeftChain, true},
                                         ShapeCase{TreeShape::RightChain, false},
                                         ShapeCase{TreeShape::RightChain, true}));

TEST(TreeShapes, ChainsAndBalanceHaveTheirForm) {
    // Without scatter, position i lies in record i + 1. The last entry is the root and each left
    // link names the entry before: position 3 is record 4 and links to record 3.
    TreeLayout left(5, TreeShape::LeftChain);
    EXPECT_EQ(left.Root(), 5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(left.LinksOf(i).right, 0);
        EXPECT_EQ(left.LinksOf(i).left, i == 0 ? 0 : static_cast<int32_t>(i));
    }
    TreeLayout right(5, TreeShape::RightChain);
    EXPECT_EQ(right.Root(), 1);
    EXPECT_EQ(right.LinksOf(4).right, 0);
    EXPECT_EQ(right.LinksOf(0).right, 2);

    // A balanced tree of 1023 entries is 10 levels deep.
    TreeLayout balanced(1023, TreeShape::Balanced);
    // Depth counts records, not links. 1023 is 2^10 - 1, so ten full levels hold it exactly and no
    // binary tree of that size can be shallower.
    std::function<int(int32_t)> depth = [&](int32_t r) -> int {
        if (r == 0) return 0;
        TreeLinks l = balanced.LinksOf(balanced.IndexAt(r));
        return 1 + std::max(depth(l.left), depth(l.right));
    };
    EXPECT_EQ(depth(balanced.Root()), 10);
}

TEST(TreeShapes, CycleLeadsBackToTheRoot) {
    for (std::size_t n : {1u, 2u, 5u, 100u}) {
        SCOPED_TRACE(n);
        TreeLayout layout(n, TreeShape::Cycle, true);
        // The last entry in sequence has its right link set to the root, so the walk passes every
        // other link before it meets a record again. With n = 1 the single record links to itself.
        EXPECT_EQ(layout.LinksOf(n - 1).right, layout.Root());
        EXPECT_FALSE(Walk(layout.Root(), [&](int32_t r) { return layout.LinksOf(layout.IndexAt(r)); }).has_value());
    }
}

TEST(TreeShapes, ScatterSeparatesRecordOrderFromTreeOrder) {
    TreeLayout layout(100, TreeShape::Balanced, true);
    int inPlace = 0;
    // The comparison adds 1 for an entry whose record number is still its position plus one. A few
    // may stay there by chance, so the limit is below ten rather than zero.
    for (std::size_t i = 0; i < 100; ++i) inPlace += layout.RecordOf(i) == static_cast<int32_t>(i + 1);
    EXPECT_LT(inPlace, 10);
}

// The same walk over the written bytes, as a reader of the file would do it.
TEST(TreeShapes, WrittenFilesWalkInNameOrder) {
    TempDir dir;
    for (TreeShape shape : {TreeShape::Balanced, TreeShape::LeftChain, TreeShape::RightChain}) {
        std::vector<FileSpec> files;
        std::vector<AreaSpec> areas;
        // The zero-padded number makes text order equal to numeric order, so F0009 comes before
        // F0010 and the input vectors are already in name order. The first five characters serve
        // as the area name.
        for (int i = 0; i < 37; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%04d.ZIP", i);
            files.push_back({name, "", "", "", {}, {}, {}});
            areas.push_back({std::string(name).substr(0, 5), "", "", "", 0, 0, {}});
        }
        FileListOptions fo;
        fo.shape = shape;
        // Scattered records put the names out of order in the file, so only following the links
        // can give them back sorted.
        fo.scatter = true;
        WriteFileList(dir / "LIST.SL2", files, fo);
        Bytes list = ReadFileBytes(dir / "LIST.SL2");
        // Records count from 1: record 1 begins at the data start and record 3 begins 512 bytes
        // later. The root is at byte 12 of the header, the left link at byte 1 of a record and the
        // right link at byte 5.
        auto entry = [&](int32_t r) { return &list[static_cast<std::size_t>(FileListDataStart + (r - 1) * 256)]; };
        auto order = Walk(GetI32(&list[12]), [&](int32_t r) { return TreeLinks{GetI32(entry(r) + 1), GetI32(entry(r) + 5)}; });
        ASSERT_TRUE(order.has_value());
        ASSERT_EQ(order->size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(CountedString::FromField(entry((*order)[i]) + 17, 12).Str(), files[i].name);

        AreaListOptions ao;
        ao.shape = shape;
        ao.scatter = true;
        WriteAreaList(dir / "FILEDIR.SL2", areas, ao);
        Bytes alist = ReadFileBytes(dir / "FILEDIR.SL2");
        auto area = [&](int32_t r) { return &alist[static_cast<std::size_t>(140 + (r - 1) * 160)]; };
        auto aorder = Walk(GetI32(&alist[12]), [&](int32_t r) { return TreeLinks{GetI32(area(r) + 1), GetI32(area(r) + 5)}; });
        ASSERT_TRUE(aorder.has_value());
        ASSERT_EQ(aorder->size(), areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_EQ(CountedString::FromField(area((*aorder)[i]) + 17, 8).Str(), areas[i].name);
    }
}

}  // namespace
}  // namespace qbx::testkit
