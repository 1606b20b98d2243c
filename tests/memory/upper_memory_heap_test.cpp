/*
 * Runs the collection of upper memory blocks for the heap against a scripted memory manager. The
 * fake hands out blocks from two lists, one for XMS and one for DOS, and records the allocation
 * settings, the blocks added to the heap and the segments freed. Each table row gets a fresh fake,
 * calls StartUp and then ExtendHeapToUmb, and runs the exit actions last, so that what is given
 * back can be held against what was added.
 */
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/program_end.h"
#include "memory/upper_memory_heap.h"

namespace qbx {
namespace {

// Offers free blocks through XMS or DOS, the largest first, as a memory manager does.
class FakeUpperMemory final : public UpperMemory {
public:
    bool xms = true;
    std::vector<std::pair<uint16_t, uint16_t>> xmsBlocks, dosBlocks;  // segment, paragraphs
    std::vector<uint16_t> freed;
    std::vector<std::pair<uint16_t, uint16_t>> heap;
    // Strategy and link start at the values the test expects to find again once the heap has been
    // extended.
    uint16_t strategy = 2;
    uint8_t link = 0;
    std::vector<uint8_t> linkCalls;

    bool XmsInstalled() override { return xms; }
    UmbAnswer XmsRequestUmb(uint16_t paragraphs) override { return Take(xmsBlocks, paragraphs); }
    uint16_t GetStrategy() override { return strategy; }
    void SetStrategy(uint16_t s) override { strategy = s; }
    uint8_t GetUmbLink() override { return link; }
    void SetUmbLink(uint8_t l) override {
        link = l;
        linkCalls.push_back(l);
    }
    UmbAnswer DosAllocate(uint16_t paragraphs) override { return Take(dosBlocks, paragraphs); }
    void DosFree(uint16_t segment) override { freed.push_back(segment); }
    void AddToHeap(const std::vector<std::pair<uint16_t, uint16_t>>& blocks) override { heap = blocks; }

private:
    // Gives out the largest block whole, even when less was asked for. A request that is too big
    // fails but reports the largest size: with 0x800 and 0x400 paragraphs left, asking for 0x900
    // answers 0x800, and asking for 0x800 then takes that block.
    static UmbAnswer Take(std::vector<std::pair<uint16_t, uint16_t>>& blocks, uint16_t paragraphs) {
        auto largest = std::max_element(blocks.begin(), blocks.end(),
                                        [](auto& a, auto& b) { return a.second < b.second; });
        if (largest == blocks.end()) return {false, 0, 0};
        if (paragraphs > largest->second) return {false, 0, largest->second};
        // The answer is copied before the erase, which makes the iterator invalid.
        UmbAnswer a{true, largest->first, largest->second};
        blocks.erase(largest);
        return a;
    }
};

TEST(UpperMemoryHeapTest, CollectsUpToFourLargeHighBlocksSortedByAddress) {
    struct Case {
        const char* name;
        bool xms;
        std::vector<std::pair<uint16_t, uint16_t>> xmsBlocks, dosBlocks;
        std::vector<std::pair<uint16_t, uint16_t>> heap;
    } cases[] = {
        {"xms, largest first then sorted", true, {{0xD000, 0x800}, {0xC800, 0x400}}, {},
         {{0xC800, 0x400}, {0xD000, 0x800}}},
        {"no xms driver: dos is not tried", false, {}, {{0xD000, 0x800}}, {}},
        {"xms gives nothing: dos for every attempt", true, {}, {{0xE000, 0x300}, {0xC000, 0x200}},
         {{0xC000, 0x200}, {0xE000, 0x300}}},
        {"255 paragraphs are too few", true, {{0xD000, 255}}, {}, {}},
        {"at most four", true,
         {{0xC000, 300}, {0xC400, 400}, {0xC800, 500}, {0xCC00, 600}, {0xD000, 700}},
         {},
         {{0xC400, 400}, {0xC800, 500}, {0xCC00, 600}, {0xD000, 700}}},
        {"below A000h is not used", true, {{0x9000, 0x1000}, {0xD000, 0x800}}, {}, {}},
    };
    for (const Case& c : cases) {
        FakeUpperMemory mem;
        mem.xms = c.xms;
        mem.xmsBlocks = c.xmsBlocks;
        mem.dosBlocks = c.dosBlocks;
        UpperMemoryHeap umb(mem);
        ExitStack exits;
        umb.StartUp(exits);
        umb.ExtendHeapToUmb();
        EXPECT_EQ(mem.heap, c.heap) << c.name;
        EXPECT_EQ(mem.strategy, 2) << c.name;  // restored
        EXPECT_EQ(mem.link, 0) << c.name;
        int code = 0;
        std::optional<RuntimeError> err;
        RunExitActions(exits, code, err);
        // Blocks are expected back through DosFree in heap order, that is by rising segment,
        // including those that came from XMS.
        std::vector<uint16_t> expectFreed;
        for (auto& b : c.heap) expectFreed.push_back(b.first);
        EXPECT_EQ(mem.freed, expectFreed) << c.name;
    }
}

}  // namespace
}  // namespace qbx
