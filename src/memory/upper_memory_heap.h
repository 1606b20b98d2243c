#pragma once
// Extending the heap into upper memory blocks: up to four blocks of at least 4 KB at
// A000h or above, from the XMS driver or, when it gives nothing, from DOS with upper
// memory linked in; sorted by address, added to the heap, released at the end.
#include <array>
#include <cstdint>

#include "platform/runtime/memory.h"
#include "platform/runtime/program_exit.h"

namespace qbx {

class UpperMemoryHeap {
public:
    explicit UpperMemoryHeap(UpperMemory& memory) : memory_(memory) {}

    // Module start-up: nothing collected yet; the release runs at the end.
    void StartUp(ExitStack& exits);
    void ExtendHeapToUmb();
    void CollectUpperBlocks();
    void ReleaseUpperBlocks();

    uint16_t UmbCount = 0;
    std::array<uint16_t, 5> UmbBlock{};  // segments, entries 1 to 4
    std::array<uint16_t, 5> UmbSize{};   // paragraphs, entries 1 to 4

private:
    UpperMemory& memory_;
};

}  // namespace qbx
