/*
 * Borrows upper memory for the heap. CollectUpperBlocks fills UmbBlock and UmbSize, whose entries
 * 1 to UmbCount run in parallel; ExtendHeapToUmb hands them to the heap as pairs, and
 * ReleaseUpperBlocks, registered by StartUp as an exit action, walks the same entries at the end.
 */
#include "memory/upper_memory_heap.h"

#include <utility>
#include <vector>

namespace qbx {

void UpperMemoryHeap::StartUp(ExitStack& exits) {
    UmbCount = 0;
    exits.Register("ReleaseUpperBlocks", [this] { ReleaseUpperBlocks(); });
}

void UpperMemoryHeap::ExtendHeapToUmb() {
    if (!memory_.XmsInstalled()) return;
    CollectUpperBlocks();
    if (UmbCount == 0) return;
    std::vector<std::pair<uint16_t, uint16_t>> blocks;
    for (uint16_t i = 1; i <= UmbCount; ++i) blocks.emplace_back(UmbBlock[i], UmbSize[i]);
    memory_.AddToHeap(blocks);
}

void UpperMemoryHeap::CollectUpperBlocks() {
    UmbCount = 0;
    UmbBlock.fill(0);
    UmbSize.fill(0);
    // Allocation strategy and link state belong to DOS, not to this class, so both are saved here
    // and put back after the search.
    uint16_t strategy = memory_.GetStrategy();
    uint8_t link = memory_.GetUmbLink();
    memory_.SetStrategy(0);
    memory_.SetUmbLink(1);

    bool useXms = true;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        bool got = false;
        uint16_t segment = 0, size = 0;
        if (useXms) {
            // A request for FFFFh paragraphs is expected to fail and bring back the largest free
            // size, which the second request then asks for. Sizes are paragraphs of 16 bytes: 256
            // * 16 = 4096 bytes.
            UmbAnswer probe = memory_.XmsRequestUmb(0xFFFF);
            if (!probe.ok && probe.size >= 256) {
                UmbAnswer a = memory_.XmsRequestUmb(probe.size);
                if (a.ok && a.segment >= 0xA000) {
                    got = true;
                    segment = a.segment;
                    size = a.size;
                }
            }
            // Only a first attempt without a block switches to DOS, and it does so within that
            // same attempt, leaving DOS all four tries.
            if (attempt == 1 && !got) useXms = false;
        }
        if (!useXms) {
            UmbAnswer probe = memory_.DosAllocate(0xFFFF);
            if (!probe.ok && probe.size >= 256) {
                UmbAnswer a = memory_.DosAllocate(probe.size);
                if (a.ok && a.segment >= 0xA000) {
                    got = true;
                    segment = a.segment;
                    size = probe.size;
                }
            }
        }
        if (got) {
            ++UmbCount;
            UmbBlock[UmbCount] = segment;
            UmbSize[UmbCount] = size;
        }
    }
    for (uint16_t i = 1; i < UmbCount; ++i)
        for (uint16_t j = static_cast<uint16_t>(i + 1); j <= UmbCount; ++j)
            if (UmbBlock[i] > UmbBlock[j]) {
                // Segment and size move together, or a block would be paired with another's
                // length.
                std::swap(UmbBlock[i], UmbBlock[j]);
                std::swap(UmbSize[i], UmbSize[j]);
            }
    memory_.SetUmbLink(link);
    memory_.SetStrategy(strategy);
}

void UpperMemoryHeap::ReleaseUpperBlocks() {
    if (UmbCount == 0) return;
    memory_.SetUmbLink(0);
    for (uint16_t i = 1; i <= UmbCount; ++i)
        if (UmbBlock[i] != 0) memory_.DosFree(UmbBlock[i]);
}

}  // namespace qbx
