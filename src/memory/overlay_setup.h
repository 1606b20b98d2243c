#pragma once
// The overlay start-up step. Every routine is ordinary code in the program file, so
// there is no overlay file to connect and nothing to show; the step only extends the
// heap into upper memory.
#include "memory/upper_memory_heap.h"

namespace qbx {

class OverlaySetUp {
public:
    explicit OverlaySetUp(UpperMemoryHeap& upper) : upper_(upper) {}
    void Run() { upper_.ExtendHeapToUmb(); }

private:
    UpperMemoryHeap& upper_;
};

}  // namespace qbx
