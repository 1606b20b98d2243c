/*
 * Checks the block store on small cases with known layouts: where blocks are placed, how transfers
 * are cut off, what shrinking and freeing give back, and when a block is refused. Most tests do a
 * few operations and then compare the chains, the free list and the number of pages held with
 * values worked out by hand. Space is expected from EMS first and from the temporary file when EMS
 * has none to give. The fixture starts a rig with ample EMS, while tests that need another pool
 * size or a fresh store for each case build their own. The last tests make system calls fail and
 * follow the program to its end.
 */
#include "memory/block_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <vector>

#include "memory/block_store_rig.h"
#include "support/program_end.h"

namespace qbx {
namespace {

using test::Kind;
using test::SpaceIsAccountedFor;
using test::StoreRig;
using test::View;

// The term i * 7 alone repeats every 256 bytes, so all pages would look alike. Adding i / 251
// shifts it: byte 16384 differs from byte 0 by 65, and swapped pages show up.
std::vector<uint8_t> Pattern(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

class BlockStoreTest : public ::testing::Test {
protected:
    // The store is started here, so every test of the fixture may use it at once. A derived
    // fixture passes another pool size.
    explicit BlockStoreTest(uint16_t emsPages = 2048) : rig(emsPages) { rig.Start(); }
    StoreRig rig;
    BlockStore& store = rig.store;
};

TEST_F(BlockStoreTest, SpaceComesInGranulesFromTheFrontOfTheFreeList) {
    BlockHandle a = store.NewBlock(20);
    BlockHandle b = store.NewBlock(20);
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    uint16_t page = store.Chain(a)[0].Page;
    // Chains show the 20 bytes in use, while each block owns 32. That puts the second block at 33
    // and leaves 16384 - 64 = 16320 bytes free from 65 on.
    EXPECT_EQ(store.Chain(a), (std::vector<View>{{Kind::Ems, page, 1, 20}}));
    EXPECT_EQ(store.Chain(b), (std::vector<View>{{Kind::Ems, page, 33, 20}}));
    EXPECT_EQ(store.FreeList(), (std::vector<View>{{Kind::Ems, page, 65, 16320}}));
    // A block of 16 takes one granule exactly; the next one starts right after it.
    BlockHandle c = store.NewBlock(16);
    BlockHandle d = store.NewBlock(1);
    EXPECT_EQ(store.Chain(c)[0].Offset, 65);
    EXPECT_EQ(store.Chain(d)[0].Offset, 81);
    EXPECT_TRUE(SpaceIsAccountedFor(rig, {a, b, c, d}));
}

TEST_F(BlockStoreTest, AnEmptyBlockTakesNoSpace) {
    BlockHandle h = store.NewBlock(0);
    ASSERT_NE(h, 0);
    // Even an empty block has a chain of one entry, with length 0.
    ASSERT_EQ(store.Chain(h).size(), 1u);
    EXPECT_EQ(store.Chain(h)[0].Length, 0);
    EXPECT_TRUE(store.FreeList().empty());
    // Pages are fetched when space is first needed, and nothing has needed any yet.
    EXPECT_EQ(rig.pool.AllocatedPages(), 0);
    EXPECT_FALSE(rig.TempFileExists());
    // The handle is taken, and freeing it gives nothing back.
    EXPECT_EQ(store.NewBlock(0), h + 1);
    store.FreeBlock(h);
    EXPECT_TRUE(store.FreeList().empty());
    EXPECT_EQ(store.NewBlock(5), h);
}

TEST_F(BlockStoreTest, FortyThousandBytesFillThreeEmsPages) {
    BlockHandle h = store.NewBlock(40000);
    std::vector<View> chain = store.Chain(h);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(rig.pool.AllocatedPages(), 3);
    // Two full pages leave 40000 - 32768 = 7232 bytes. That is exactly 452 granules, so the free
    // space starts right behind it at 7233.
    const uint16_t lengths[] = {16384, 16384, 7232};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chain[i].Kind, Kind::Ems);
        EXPECT_EQ(chain[i].Offset, 1);
        EXPECT_EQ(chain[i].Length, lengths[i]);
    }
    EXPECT_NE(chain[0].Page, chain[1].Page);
    EXPECT_NE(chain[1].Page, chain[2].Page);
    EXPECT_EQ(store.FreeList(), (std::vector<View>{{Kind::Ems, chain[2].Page, 7233, 9152}}));
    EXPECT_EQ(store.BlockSize(h), 40000u);

    std::vector<uint8_t> data = Pattern(40000, 3);
    store.WriteBlock(h, data.data(), 1, 40000);
    std::vector<uint8_t> back(40000);
    store.ReadWholeBlock(h, back.data(), back.size());
    EXPECT_EQ(back, data);
    // A read that starts in one page and ends in the next.
    std::vector<uint8_t> middle(100);
    // Position 16335 is index 16334 in data. The read takes the last 50 bytes of the first page
    // and the first 50 of the second.
    store.ReadBlock(h, middle.data(), 16384 - 49, 100);
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), data.begin() + 16384 - 50));
}

TEST_F(BlockStoreTest, AChunkThatDoesNotFitContinuesInTheNextFreeExtent) {
    BlockHandle a = store.NewBlock(16000);
    BlockHandle b = store.NewBlock(1000);  // 384 bytes left in the first page
    std::vector<View> chain = store.Chain(b);
    // The block is split rather than moved to a fresh page: 384 bytes use up the first page and
    // the other 616 open the next one.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], (View{Kind::Ems, store.Chain(a)[0].Page, 16001, 384}));
    EXPECT_EQ(chain[1].Offset, 1);
    EXPECT_EQ(chain[1].Length, 616);
    EXPECT_NE(chain[1].Page, chain[0].Page);
    std::vector<uint8_t> data = Pattern(1000, 9);
    store.WriteBlock(b, data.data(), 1, 1000);
    std::vector<uint8_t> back(1000);
    store.ReadBlock(b, back.data(), 1, 1000);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(SpaceIsAccountedFor(rig, {a, b}));
}

TEST_F(BlockStoreTest, TransfersStopAtTheBlocksEnd) {
    BlockHandle h = store.NewBlock(60);
    BlockHandle next = store.NewBlock(16);  // the granules right after the 64 that h owns
    std::vector<uint8_t> guard(16, 0x77);
    store.WriteBlock(next, guard.data(), 1, 16);

    std::vector<uint8_t> data = Pattern(100, 1);
    // Asks for 100 bytes of a block of 60. The last 40 must be dropped, or they would run over the
    // granules of the neighbour.
    store.WriteBlock(h, data.data(), 1, 100);
    std::vector<uint8_t> back(100, 0xEE);
    store.ReadBlock(h, back.data(), 1, 100);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 60, data.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + 60, back.end(), [](uint8_t c) { return c == 0xEE; }));
    std::vector<uint8_t> g(16);
    store.ReadBlock(next, g.data(), 1, 16);
    EXPECT_EQ(g, guard);

    struct Case {
        uint32_t position;
        uint16_t count;
        std::size_t copied;
    };
    // From position 50 the bytes 50 to 60 remain, which makes 11. Position 60 is the last byte,
    // and 61, 1000 and 0 lie outside.
    const Case cases[] = {{50, 20, 11}, {60, 5, 1}, {61, 5, 0}, {1000, 5, 0}, {0, 5, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        // One byte more than asked for, so the search below meets a filler even when the whole
        // count was copied.
        std::vector<uint8_t> out(c.count + 1, 0xEE);
        store.ReadBlock(h, out.data(), c.position, c.count);
        // The first filler marks the end of the copy. This works because the first 100 bytes of
        // this pattern do not contain 0xEE; with another seed they might.
        std::size_t changed = static_cast<std::size_t>(
            std::find(out.begin(), out.end(), 0xEE) - out.begin());
        EXPECT_EQ(changed, c.copied) << "position " << c.position;
        for (std::size_t i = 0; i < c.copied; ++i) EXPECT_EQ(out[i], data[c.position - 1 + i]);
    }
}

TEST_F(BlockStoreTest, ReadWholeBlockNeverOverrunsTheBuffer) {
    BlockHandle h = store.NewBlock(20000);
    std::vector<uint8_t> data = Pattern(20000, 5);
    store.WriteBlock(h, data.data(), 1, 20000);
    // Ten bytes larger than the block: the copy has to stop at the block's end.
    std::vector<uint8_t> big(20010, 0xEE);
    store.ReadWholeBlock(h, big.data(), big.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), big.begin()));
    EXPECT_EQ(big[20000], 0xEE);
    // Smaller than the block: the copy has to stop 616 bytes into the second page, and the eight
    // spare bytes show whether it did.
    std::vector<uint8_t> small(17000 + 8, 0xEE);
    store.ReadWholeBlock(h, small.data(), 17000);
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + 17000, data.begin()));
    EXPECT_EQ(small[17000], 0xEE);
}

TEST_F(BlockStoreTest, RecordsArePlacedBySizeAndIndex) {
    // Records of 20 bytes: the 820th spans the end of the first page.
    const uint16_t size = 20;
    BlockHandle h = store.NewBlock(1000u * size);
    for (uint32_t i = 1; i <= 1000; ++i) {
        // The seed is the index modulo 256, so records 256 apart look the same. The five read back
        // below have different seeds: 1, 51, 52, 53 and 232.
        std::vector<uint8_t> rec = Pattern(size, static_cast<uint8_t>(i));
        store.PutBlockRecord(h, rec.data(), i, size);
    }
    // The first and last records, and those around the page boundary. Record 820 takes bytes 16381
    // to 16400, 4 in the first page and 16 in the second.
    for (uint32_t i : {1u, 819u, 820u, 821u, 1000u}) {
        std::vector<uint8_t> rec(size);
        store.GetBlockRecord(h, rec.data(), i, size);
        EXPECT_EQ(rec, Pattern(size, static_cast<uint8_t>(i))) << "record " << i;
    }
    std::vector<uint8_t> raw(size);
    // The same record by position: record i starts at (i - 1) * size + 1.
    store.ReadBlock(h, raw.data(), 819 * size + 1, size);
    EXPECT_EQ(raw, Pattern(size, static_cast<uint8_t>(820)));
    // Record 0 and records past the end are not transferred.
    std::vector<uint8_t> untouched(size, 0xEE);
    store.GetBlockRecord(h, untouched.data(), 0, size);
    store.GetBlockRecord(h, untouched.data(), 1001, size);
    EXPECT_EQ(untouched, std::vector<uint8_t>(size, 0xEE));
}

TEST_F(BlockStoreTest, HandlesThatAreNotInUseAreLeftAlone) {
    BlockHandle h = store.NewBlock(32);
    store.FreeBlock(h);
    // Zero, a handle already freed, one beyond the first 256 table entries, and the largest value
    // of the type.
    for (BlockHandle bad : {BlockHandle{0}, h, BlockHandle{300}, BlockHandle{65535}}) {
        std::vector<uint8_t> buffer(32, 0xEE);
        store.WriteBlock(bad, buffer.data(), 1, 32);
        store.ReadBlock(bad, buffer.data(), 1, 32);
        store.ReadWholeBlock(bad, buffer.data(), buffer.size());
        store.GetBlockRecord(bad, buffer.data(), 1, 16);
        store.PutBlockRecord(bad, buffer.data(), 1, 16);
        store.ShrinkBlock(bad, 8);
        // For h this is a second free. It must not put the same space in the free list again,
        // which the checks after the loop would show.
        store.FreeBlock(bad);
        EXPECT_EQ(buffer, std::vector<uint8_t>(32, 0xEE));
    }
    EXPECT_EQ(store.NextHandle(), 1);
    EXPECT_TRUE(store.FreeList().empty());
    EXPECT_EQ(rig.pool.AllocatedPages(), 0);
}

TEST_F(BlockStoreTest, NextHandleIsTheLowestFreedOne) {
    std::vector<BlockHandle> h;
    for (int i = 0; i < 6; ++i) h.push_back(store.NewBlock(10));
    EXPECT_EQ(h, (std::vector<BlockHandle>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(store.NextHandle(), 7);
    // The order of freeing plays no part: 2, 4 and 5 come back in ascending order, and then 7,
    // which was never used.
    store.FreeBlock(4);
    store.FreeBlock(2);
    store.FreeBlock(5);
    EXPECT_EQ(store.NextHandle(), 2);
    EXPECT_EQ(store.NewBlock(10), 2);
    EXPECT_EQ(store.NewBlock(10), 4);
    EXPECT_EQ(store.NewBlock(10), 5);
    EXPECT_EQ(store.NewBlock(10), 7);
}

TEST(BlockStore, ShrinkingCutsTheEndAndGivesBackWholeGranules) {
    struct Case {
        uint32_t size;
        uint32_t cut;
        std::vector<uint16_t> lengths;  // of the chain afterwards
        std::size_t emsPages;           // still held
    };
    // What remains decides the chain: 40000 - 20000 = 20000 is a full page and 3616 bytes. Where
    // the rest ends exactly on a page, as with 40000 - 23616 = 16384, no empty extent may stay
    // behind.
    const Case cases[] = {
        {100, 50, {50}, 1},                  // 112 owned, 64 kept
        {100, 4, {96}, 1},                   // the same 7 granules: nothing to give back
        {100, 99, {1}, 1},
        {40000, 20000, {16384, 3616}, 2},    // the third page is wholly free again
        {40000, 7232, {16384, 16384}, 2},    // the last extent goes exactly
        {40000, 23616, {16384}, 1},
        {40000, 39999, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " cut by " << c.cut);
        // A new store for each case, so the page count belongs to this one block.
        StoreRig r(2048);
        r.Start();
        BlockHandle h = r.store.NewBlock(c.size);
        std::vector<uint8_t> data = Pattern(c.size, 2);
        // The count is 16 bits wide; the limit keeps a size above 65535 from wrapping should one
        // be added to the table.
        r.store.WriteBlock(h, data.data(), 1, static_cast<uint16_t>(std::min<uint32_t>(c.size, 65535)));
        r.store.ShrinkBlock(h, c.cut);
        std::vector<uint16_t> lengths;
        for (const View& e : r.store.Chain(h)) lengths.push_back(e.Length);
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(r.store.BlockSize(h), c.size - c.cut);
        EXPECT_EQ(r.pool.AllocatedPages(), c.emsPages);
        EXPECT_TRUE(SpaceIsAccountedFor(r, {h}));
        // Has room for the original size, so bytes beyond the new end would be seen. Each cut is
        // at least 1, which keeps the index of the last check inside the buffer.
        std::vector<uint8_t> back(c.size, 0xEE);
        r.store.ReadWholeBlock(h, back.data(), back.size());
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + (c.size - c.cut), data.begin()));
        EXPECT_EQ(back[c.size - c.cut], 0xEE);
    }
}

TEST_F(BlockStoreTest, ShrinkingSplitsAnExtentInTheMiddleOfAPage) {
    BlockHandle a = store.NewBlock(100);
    BlockHandle b = store.NewBlock(10);
    uint16_t page = store.Chain(a)[0].Page;
    store.ShrinkBlock(a, 50);
    EXPECT_EQ(store.Chain(a), (std::vector<View>{{Kind::Ems, page, 1, 50}}));
    // The first block owned 112 bytes and keeps 64, which frees 48 at 65. The second block holds
    // 113 to 128, so the freed part cannot merge with the tail at 129.
    EXPECT_EQ(store.FreeList(), (std::vector<View>{{Kind::Ems, page, 65, 48}, {Kind::Ems, page, 129, 16256}}));
    // The freed granules are the first free space now.
    BlockHandle c = store.NewBlock(40);
    // 40 bytes need 48, exactly the gap, so the block goes there and not to the tail.
    EXPECT_EQ(store.Chain(c)[0].Offset, 65);
    EXPECT_TRUE(SpaceIsAccountedFor(rig, {a, b, c}));
}

TEST_F(BlockStoreTest, ABlockCutToNothingKeepsItsHandle) {
    BlockHandle a = store.NewBlock(100);
    store.ShrinkBlock(a, 100);
    EXPECT_EQ(store.BlockSize(a), 0u);
    ASSERT_EQ(store.Chain(a).size(), 1u);
    EXPECT_EQ(store.NewBlock(10), a + 1);  // a is still taken
    EXPECT_EQ(rig.pool.AllocatedPages(), 1);
    // A cut far larger than the empty block must neither wrap its length nor release the handle;
    // freeing it afterwards still works.
    store.ShrinkBlock(a, 5000);
    store.FreeBlock(a);
    EXPECT_EQ(store.NextHandle(), a);
}

TEST(BlockStore, FreeingEveryBlockReturnsEveryEmsPage) {
    // Three EMS pages: the rest of the space comes from the temporary file.
    StoreRig r(3);
    r.Start();
    std::vector<BlockHandle> live;
    // Together 92852 bytes against 49152 in three EMS pages, so the file has to take part.
    for (uint32_t size : {9000u, 20000u, 100u, 16384u, 7u, 30000u, 5000u, 16u, 12345u}) {
        live.push_back(r.store.NewBlock(size));
        ASSERT_NE(live.back(), 0);
    }
    EXPECT_EQ(r.pool.AllocatedPages(), 3);
    ASSERT_TRUE(r.TempFileExists());
    uint16_t tempPages = r.TempPages();
    EXPECT_GT(tempPages, 0);
    EXPECT_TRUE(SpaceIsAccountedFor(r, live));
    // Each block once, in mixed order, so that freed extents have to merge with neighbours on
    // either side.
    for (std::size_t i : {4u, 1u, 7u, 0u, 8u, 2u, 6u, 3u, 5u}) r.store.FreeBlock(live[i]);
    EXPECT_EQ(r.pool.AllocatedPages(), 0);
    EXPECT_TRUE(std::all_of(r.ems.EmsHandleList.begin(), r.ems.EmsHandleList.end(), [](uint16_t h) { return h == 0; }));
    std::vector<View> expected;
    // One whole extent for each file page. Neighbouring pages are not joined, because an extent
    // lies within a single page.
    for (uint16_t p = 1; p <= tempPages; ++p) expected.push_back({Kind::TempFile, p, 1, 16384});
    EXPECT_EQ(r.store.FreeList(), expected);
    EXPECT_EQ(r.store.NextHandle(), 1);
}

TEST(BlockStore, EmsIsUsedAgainOnceItHasAPageFree) {
    StoreRig r(1);
    r.Start();
    BlockHandle a = r.store.NewBlock(16384);  // the only EMS page
    BlockHandle b = r.store.NewBlock(100);    // from the file
    EXPECT_EQ(r.store.Chain(b)[0].Kind, Kind::TempFile);
    r.store.FreeBlock(a);
    // The page went back to the pool as soon as its last block was freed.
    EXPECT_EQ(r.pool.AllocatedPages(), 0);
    // The file still has free space, but a free EMS page is taken first.
    BlockHandle c = r.store.NewBlock(100);
    EXPECT_EQ(r.store.Chain(c)[0].Kind, Kind::Ems);
    // The second small block did not add a page to the file either.
    EXPECT_EQ(r.TempPages(), 1);
}

TEST_F(BlockStoreTest, Handle32768IsTheLast) {
    // Empty blocks need no pages, so the loop reaches the end of the handle table without using up
    // any space.
    for (uint32_t i = 1; i <= 32768; ++i) {
        BlockHandle h = store.NewBlock(0);
        ASSERT_EQ(h, i);
    }
    EXPECT_EQ(store.Capacity(), 32768u);
    // Even a block that needs no space is refused with 0 when there is no handle left.
    EXPECT_EQ(store.NewBlock(0), 0);
    EXPECT_EQ(store.NewBlock(10), 0);
    EXPECT_TRUE(store.FreeList().empty());  // nothing was carved for the refused block
    // A freed handle makes room for exactly one more block, after which the store is full again.
    store.FreeBlock(1000);
    EXPECT_EQ(store.NewBlock(10), 1000);
    EXPECT_EQ(store.NewBlock(10), 0);
}

TEST(BlockStore, TablePiecesNeedRoomOnTheHeap) {
    struct Case {
        uint32_t largestFree;
        BlockHandle first;
    };
    // The limit is strict: 1024 free bytes are too few and 1025 are enough for the first table
    // piece.
    for (const Case& c : {Case{1024, 0}, Case{1025, 1}, Case{0, 0}}) {
        StoreRig r(2048);
        r.Start();
        r.heap.SetLargestFreeBlock(c.largestFree);
        EXPECT_EQ(r.store.NewBlock(10), c.first) << c.largestFree;
        // A refusal for want of a handle must not leave a page behind.
        EXPECT_EQ(r.pool.AllocatedPages(), c.first == 0 ? 0 : 1);
    }
    // Once the heap has room again the next piece is made.
    StoreRig r(2048);
    r.Start();
    // Fills the first piece of 256 handles, so the next block cannot do without a second one.
    for (int i = 0; i < 256; ++i) ASSERT_NE(r.store.NewBlock(1), 0);
    r.heap.SetLargestFreeBlock(100);
    EXPECT_EQ(r.store.NewBlock(1), 0);
    EXPECT_EQ(r.store.NewBlock(1), 0);
    r.heap.SetLargestFreeBlock(65536);
    // The two refusals used up no handle, so numbering goes on at 257, and the capacity grows by
    // 256.
    EXPECT_EQ(r.store.NewBlock(1), 257);
    EXPECT_EQ(r.store.Capacity(), 512u);
}

// With no EMS pages at all, every block that needs space gets it from the file.
class TempFileStore : public BlockStoreTest {
protected:
    TempFileStore() : BlockStoreTest(0) {}
};

TEST_F(TempFileStore, WithoutEmsTheTemporaryFileHoldsTheBlocks) {
    EXPECT_FALSE(rig.ems.EmsPresent);
    // Starting the store does not create the file; the first block that needs space does.
    EXPECT_FALSE(rig.TempFileExists());
    BlockHandle h = store.NewBlock(100);
    ASSERT_NE(h, 0);
    ASSERT_TRUE(rig.TempFileExists());
    EXPECT_TRUE(store.TempOpen());
    EXPECT_EQ(rig.TempPages(), 1);
    // The file grows by a whole page even though the block has 100 bytes.
    EXPECT_EQ(std::filesystem::file_size(rig.dir.Path() / "TEMPF.$$$"), 16384u);
    struct stat st {};
    ASSERT_EQ(::stat((rig.dir.Path() / "TEMPF.$$$").c_str(), &st), 0);
    // Block contents may be private, so other users get no access to the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(store.Chain(h), (std::vector<View>{{Kind::TempFile, 1, 1, 100}}));

    // Chunks of 16384: the first fills page 1 and spills into page 2, where the
    // second one follows it.
    BlockHandle big = store.NewBlock(30000);
    EXPECT_EQ(rig.TempPages(), 2);
    // The small block owns 112 bytes, which leaves 16272 on page 1. The first chunk is split 16272
    // + 112, and the second holds the other 30000 - 16384 = 13616. The two extents on page 2 touch
    // but stay separate in the chain.
    EXPECT_EQ(store.Chain(big), (std::vector<View>{{Kind::TempFile, 1, 113, 16272},
                                                   {Kind::TempFile, 2, 1, 112},
                                                   {Kind::TempFile, 2, 113, 13616}}));
    std::vector<uint8_t> data = Pattern(30000, 4);
    store.WriteBlock(big, data.data(), 1, 30000);
    std::vector<uint8_t> small = Pattern(100, 8);
    store.WriteBlock(h, small.data(), 1, 100);
    std::vector<uint8_t> back(30000);
    store.ReadWholeBlock(big, back.data(), back.size());
    EXPECT_EQ(back, data);
    EXPECT_TRUE(SpaceIsAccountedFor(rig, {h, big}));

    // Pages of the file are never given back while the program runs.
    store.FreeBlock(big);
    store.FreeBlock(h);
    EXPECT_EQ(rig.TempPages(), 2);
    EXPECT_EQ(store.FreeList(), (std::vector<View>{{Kind::TempFile, 1, 1, 16384}, {Kind::TempFile, 2, 1, 16384}}));

    // Ending the program closes the file and removes it.
    EXPECT_EQ(rig.End(), nullptr);
    EXPECT_FALSE(rig.TempFileExists());
    EXPECT_FALSE(store.TempOpen());
}

TEST_F(TempFileStore, AnOldFileOfThatNameIsReplaced) {
    {
        std::FILE* f = std::fopen("TEMPF.$$$", "wb");
        ASSERT_NE(f, nullptr);
        // More than three pages, so any old content that was kept would show in the page count
        // below.
        std::vector<uint8_t> junk(50000, 1);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    ASSERT_NE(store.NewBlock(10), 0);
    EXPECT_EQ(rig.TempPages(), 1);
    EXPECT_EQ(store.Chain(1)[0].Page, 1);
    rig.End();
    EXPECT_FALSE(rig.TempFileExists());
}

TEST_F(TempFileStore, NoPageAnywhereGivesNoBlock) {
    // The open has to go on failing through both calls below, which shows that the second attempt
    // is refused as cleanly as the first.
    rig.sys.Fail(Sys::Open, EACCES, 1, 0);
    EXPECT_EQ(store.NewBlock(100), 0);
    EXPECT_EQ(store.NewBlock(100), 0);
    EXPECT_FALSE(store.TempOpen());
    EXPECT_TRUE(store.FreeList().empty());
    // A refused block uses up no handle.
    EXPECT_EQ(store.NextHandle(), 1);
    BlockHandle empty = store.NewBlock(0);  // needs no space
    EXPECT_EQ(empty, 1);
    // The creation is tried again when space is next needed.
    rig.sys.ClearFaults();
    // Handle 1 belongs to the empty block, so this one gets 2.
    EXPECT_EQ(store.NewBlock(100), 2);
    EXPECT_TRUE(store.TempOpen());
}

TEST(BlockStore, ARefusedBlockGivesBackWhatItTook) {
    StoreRig r(2);
    r.Start();
    r.sys.Fail(Sys::Open, EACCES, 1, 0);
    BlockHandle small = r.store.NewBlock(100);
    ASSERT_EQ(small, 1);
    // Two EMS pages are not enough for 50000 bytes, and the file cannot be made.
    EXPECT_EQ(r.store.NewBlock(50000), 0);
    // The large block took the rest of page 1 and all of page 2 before it was refused. The second
    // page went back to the pool, and the first stays for the small block.
    EXPECT_EQ(r.pool.AllocatedPages(), 1);
    EXPECT_EQ(r.store.NextHandle(), 2);
    EXPECT_TRUE(SpaceIsAccountedFor(r, {small}));
    // The small block owns 112 bytes, so 16272 are free on its page. The new block fits there if
    // the refused one really returned its part.
    EXPECT_EQ(r.store.NewBlock(16000), 2);
    EXPECT_TRUE(SpaceIsAccountedFor(r, {small, 2}));
}

TEST(BlockStore, ARefusedEmsAllocationFallsBackToTheFile) {
    StoreRig r(8);
    r.Start();
    // The pool still has pages but refuses to hand them out, which differs from being full.
    r.pool.knobs.AllocateStatus = ems::NoMoreHandles;
    BlockHandle h = r.store.NewBlock(100);
    EXPECT_EQ(r.store.Chain(h)[0].Kind, Kind::TempFile);
    r.pool.knobs.AllocateStatus = ems::Ok;
    // The file has 16272 free bytes by now, yet EMS is asked again first, so one refusal does not
    // turn it off for good.
    BlockHandle e = r.store.NewBlock(100);
    EXPECT_EQ(r.store.Chain(e)[0].Kind, Kind::Ems);
    EXPECT_TRUE(SpaceIsAccountedFor(r, {h, e}));
}

TEST(BlockStore, TemporaryFileErrorsEndTheRunNamingTheFile) {
    struct Case {
        // The first letter of message chooses the write or read text, and the part after the space
        // is the expected reason. The action is a plain function pointer, so its lambda cannot
        // capture anything and gets the store and buffer as arguments.
        const char* name;
        Sys call;
        int err;
        const char* message;
        bool afterFirstPage;  // the failing call comes once the file has a page
        void (*action)(BlockStore&, std::vector<uint8_t>&);
    };
    const std::string written = "quillbox: the working file TEMPF.$$$ (in the current directory) could not be written: ";
    const std::string read = "quillbox: the working file TEMPF.$$$ (in the current directory) could not be read: ";
    const Case cases[] = {
        {"disk full on a new page", Sys::Pwrite, ENOSPC, "w disk full", false,
         [](BlockStore& s, std::vector<uint8_t>&) { s.NewBlock(64); }},
        {"write error", Sys::Pwrite, EIO, "w input/output error", true,
         [](BlockStore& s, std::vector<uint8_t>& b) { s.WriteBlock(1, b.data(), 1, 64); }},
        {"record write error", Sys::Pwrite, EIO, "w input/output error", true,
         [](BlockStore& s, std::vector<uint8_t>& b) { s.PutBlockRecord(1, b.data(), 2, 16); }},
        {"read error", Sys::Pread, EIO, "r input/output error", true,
         [](BlockStore& s, std::vector<uint8_t>& b) { s.ReadBlock(1, b.data(), 1, 64); }},
        {"whole read error", Sys::Pread, EIO, "r input/output error", true,
         [](BlockStore& s, std::vector<uint8_t>& b) { s.ReadWholeBlock(1, b.data(), b.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig r(0);
        r.Start();
        if (c.afterFirstPage) {
            ASSERT_EQ(r.store.NewBlock(64), 1);
        }
        // Set after the first block exists, so in those cases the fault hits the action and not
        // the creation of page 1.
        r.sys.Fail(c.call, c.err);
        std::vector<uint8_t> buffer(64, 1);
        // The failing action ends the program; the helper turns that into an exit code the test
        // can compare.
        EXPECT_EQ(test::ExitCodeOf([&] { c.action(r.store, buffer); }), 1);
        const std::string message = c.message;
        EXPECT_EQ(r.out.text, (message[0] == 'w' ? written : read) + message.substr(2) + "\n");
        // The end still runs normally after the failure and removes the file, also when writing
        // its very first page failed.
        EXPECT_EQ(r.End(), nullptr);
        EXPECT_FALSE(r.TempFileExists());
    }
}

TEST_F(TempFileStore, AFailedCloseEndsNothingAndTheFileStillGoes) {
    ASSERT_NE(store.NewBlock(10), 0);
    // The block above made the store open the file, so there is something to close. A failing
    // close must raise no error, print nothing and not keep the file from being removed.
    rig.sys.Fail(Sys::Close, EIO);
    EXPECT_EQ(rig.End(), nullptr);
    EXPECT_EQ(rig.out.text, "");
    EXPECT_FALSE(rig.TempFileExists());
}

}  // namespace
}  // namespace qbx
