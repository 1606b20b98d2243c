// The block store against a plain model: each block a byte vector, handles the lowest
// free ones. Random operations; after each one the contents and the bookkeeping of
// every page are checked.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "memory/block_store_rig.h"

namespace qbx {
namespace {

using test::Kind;
using test::SpaceIsAccountedFor;
using test::StoreRig;

// Each case is one full run of the test. With emsPages at 0 the blocks live in the temporary file
// alone, and a small number forces a mix of both. The fixed seed makes a failing run repeatable.
struct ModelCase {
    const char* name;
    uint16_t emsPages;
    bool refuseAtTimes;  // the manager refuses some allocations
    unsigned seed;
};

class BlockStoreModel : public ::testing::TestWithParam<ModelCase> {};

// Random content may hold this value too, so reads are compared with a whole expected buffer
// rather than searched for the first filler byte.
constexpr uint8_t Untouched = 0xEE;

// What a read of [position, position + count) leaves in a buffer of `count` bytes.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& block, uint64_t position, std::size_t count) {
    // Positions count from 1 and 0 transfers nothing. For a block of 5 bytes, position 4 and count
    // 4 give bytes 4 and 5 followed by two fillers.
    std::vector<uint8_t> out(count, Untouched);
    if (position == 0) return out;
    for (std::size_t i = 0; i < count && position - 1 + i < block.size(); ++i) out[i] = block[position - 1 + i];
    return out;
}

// A write does not make a block longer: the bytes that would land past its end are dropped, as the
// store is expected to do.
void ApplyWrite(std::vector<uint8_t>& block, uint64_t position, const std::vector<uint8_t>& bytes) {
    if (position == 0) return;
    for (std::size_t i = 0; i < bytes.size() && position - 1 + i < block.size(); ++i) block[position - 1 + i] = bytes[i];
}

TEST_P(BlockStoreModel, AgreesWithPlainByteVectors) {
    const ModelCase& c = GetParam();
    StoreRig rig(c.emsPages);
    rig.Start();
    BlockStore& store = rig.store;
    std::mt19937 rng(c.seed);
    // Both bounds are inclusive. Every random choice draws from the one generator, so adding or
    // moving a draw changes all later steps of the run.
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    auto bytes = [&](std::size_t n) {
        std::vector<uint8_t> b(n);
        for (auto& x : b) x = static_cast<uint8_t>(pick(0, 255));
        return b;
    };

    std::map<BlockHandle, std::vector<uint8_t>> model;
    // The first gap in the keys, counted from 1. With handles 1, 2 and 4 live the answer is 3, and
    // with none live it is 1.
    auto lowestFree = [&] {
        BlockHandle h = 1;
        while (model.count(h) != 0) ++h;
        return h;
    };
    // Needs a model that is not empty, or size() - 1 would wrap. The first branch of the loop sees
    // to that by creating a block whenever there is none.
    auto anyLive = [&] {
        auto it = model.begin();
        std::advance(it, pick(0, static_cast<uint32_t>(model.size() - 1)));
        return it;
    };

    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Drawn afresh for each step, so about one step in four runs with the pool refusing pages.
        // New blocks must then find their space in the temporary file.
        if (c.refuseAtTimes) rig.pool.knobs.AllocateStatus = pick(0, 3) == 0 ? ems::NoMoreHandles : ems::Ok;
        uint32_t op = pick(0, 99);
        // An empty model creates a block whatever was drawn. At 80 blocks a draw below 25 falls
        // into the next branch and frees one, which bounds the population.
        if (model.empty() || (op < 25 && model.size() < 80)) {
            // One block in ten may be large, up to 40000 bytes or three pages. That limit also
            // keeps the 16-bit count of the write below from wrapping.
            uint32_t size = pick(0, 9) == 0 ? pick(0, 40000) : pick(0, 300);
            // Worked out before the call, while the model does not hold the new block yet.
            BlockHandle expected = lowestFree();
            BlockHandle h = store.NewBlock(size);
            ASSERT_EQ(h, expected);
            std::vector<uint8_t> content = bytes(size);
            store.WriteBlock(h, content.data(), 1, static_cast<uint16_t>(size));
            model[h] = content;
        } else if (op < 40) {
            auto it = anyLive();
            store.FreeBlock(it->first);
            model.erase(it);
        } else if (op < 50) {
            auto it = anyLive();
            std::vector<uint8_t>& block = it->second;
            // A block of 0 or 1 bytes cannot be cut and keep a byte, so three times in four the
            // step is dropped. The checks at the end of the loop are skipped too, but nothing has
            // changed since they last ran.
            if (block.size() < 2 && pick(0, 3) != 0) continue;
            // Callers leave at least a byte; now and then the whole block goes.
            uint32_t cut = block.size() >= 2 && pick(0, 7) != 0 ? pick(1, static_cast<uint32_t>(block.size() - 1))
                                                                : static_cast<uint32_t>(block.size()) + pick(0, 20);
            store.ShrinkBlock(it->first, cut);
            // A cut as large as the block or larger leaves an empty block instead of wrapping. The
            // entry stays in the model because the handle is still taken.
            block.resize(cut >= block.size() ? 0 : block.size() - cut);
        } else if (op < 70) {
            auto it = anyLive();
            std::vector<uint8_t>& block = it->second;
            // Runs from the ineffective 0 to 20 past the end, so writes begin inside, at the end
            // of and beyond the block.
            uint32_t position = pick(0, static_cast<uint32_t>(block.size()) + 20);
            std::vector<uint8_t> data = bytes(pick(0, 600));
            store.WriteBlock(it->first, data.data(), position, static_cast<uint16_t>(data.size()));
            ApplyWrite(block, position, data);
        } else if (op < 85) {
            auto it = anyLive();
            uint32_t position = pick(0, static_cast<uint32_t>(it->second.size()) + 20);
            // Up to 20000 bytes, more than a page of 16384, so that one read can cross from extent
            // to extent.
            std::vector<uint8_t> out(pick(0, 20000), Untouched);
            store.ReadBlock(it->first, out.data(), position, static_cast<uint16_t>(out.size()));
            ASSERT_EQ(out, Expected(it->second, position, out.size()));
        } else if (op < 92) {
            auto it = anyLive();
            uint16_t size = static_cast<uint16_t>(pick(1, 40));
            // Reaches past the last whole record. A block of 100 bytes with records of 30 gives 0
            // to 5: record 4 starts at byte 91 and is cut short, record 5 starts at 121 and lies
            // outside.
            uint32_t index = pick(0, static_cast<uint32_t>(it->second.size() / size) + 2);
            // Index 0 becomes position 0, which the model treats as no transfer; the general
            // formula would wrap below zero.
            uint64_t position = index == 0 ? 0 : (uint64_t{index} - 1) * size + 1;
            if (pick(0, 1) == 0) {
                std::vector<uint8_t> record = bytes(size);
                store.PutBlockRecord(it->first, record.data(), index, size);
                ApplyWrite(it->second, position, record);
            } else {
                std::vector<uint8_t> out(size, Untouched);
                store.GetBlockRecord(it->first, out.data(), index, size);
                ASSERT_EQ(out, Expected(it->second, position, size));
            }
        } else {
            auto it = anyLive();
            std::size_t bufferSize = pick(0, 1) == 0 ? it->second.size() : pick(0, 45000);
            // The eight bytes after the size told to the store are a guard that shows a copy
            // running over the buffer.
            std::vector<uint8_t> out(bufferSize + 8, Untouched);
            store.ReadWholeBlock(it->first, out.data(), bufferSize);
            std::vector<uint8_t> expected = Expected(it->second, 1, bufferSize);
            expected.resize(bufferSize + 8, Untouched);
            ASSERT_EQ(out, expected) << "buffer of " << bufferSize;
        }
        std::vector<BlockHandle> live;
        for (const auto& [h, block] : model) {
            live.push_back(h);
            ASSERT_EQ(store.BlockSize(h), block.size()) << "handle " << h;
        }
        ASSERT_TRUE(SpaceIsAccountedFor(rig, live));
    }

    // Every block's content, then the end of the run.
    for (const auto& [h, block] : model) {
        std::vector<uint8_t> out(block.size());
        store.ReadWholeBlock(h, out.data(), out.size());
        ASSERT_EQ(out, block) << "handle " << h;
    }
    // The model itself is left as it is; what follows looks at the store alone.
    for (const auto& entry : model) store.FreeBlock(entry.first);
    EXPECT_EQ(rig.pool.AllocatedPages(), 0);
    // Whole EMS pages went back to the pool, so what is left free is the file's pages, each merged
    // again into one extent.
    for (const auto& f : store.FreeList()) {
        EXPECT_EQ(f.Kind, Kind::TempFile);
        EXPECT_EQ(f.Offset, 1);
        EXPECT_EQ(f.Length, BlockStore::PageSize);
    }
    // Holds as 0 == 0 in a run that never needed the file, since a missing file counts as no
    // pages.
    EXPECT_EQ(store.FreeList().size(), rig.TempPages());
    EXPECT_EQ(store.NextHandle(), 1);
    EXPECT_EQ(rig.End(), nullptr);
    EXPECT_FALSE(rig.TempFileExists());
}

// Plenty of EMS, none, three pages that soon run out, and six pages with refusals on top. The
// names become part of the test names, so they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Configurations, BlockStoreModel,
                         ::testing::Values(ModelCase{"EmsOn", 2048, false, 11}, ModelCase{"EmsOff", 0, false, 12},
                                           ModelCase{"EmsNearlyFull", 3, false, 13},
                                           ModelCase{"EmsRefusingAtTimes", 6, true, 14}),
                         [](const ::testing::TestParamInfo<ModelCase>& p) { return p.param.name; });

}  // namespace
}  // namespace qbx
