#pragma once
// The heap's largest free block, and the upper-memory services (XMS and the DOS
// memory chain). Linux has no XMS driver, so the heap extension finds nothing there.
#include <cstdint>
#include <vector>

namespace qbx {

class HeapInfo {
public:
    explicit HeapInfo(uint32_t largestFreeBlock = 655360) : largest_(largestFreeBlock) {}
    uint32_t LargestFreeBlock() const { return largest_; }
    void SetLargestFreeBlock(uint32_t bytes) { largest_ = bytes; }

private:
    uint32_t largest_;
};

struct UmbAnswer {
    bool ok;
    uint16_t segment;  // when ok
    uint16_t size;     // paragraphs granted, or the largest available block on failure
};

class UpperMemory {
public:
    virtual ~UpperMemory() = default;
    virtual bool XmsInstalled() = 0;                       // INT 2Fh AX=4300h
    virtual UmbAnswer XmsRequestUmb(uint16_t paragraphs) = 0;  // XMS function 10h
    virtual uint16_t GetStrategy() = 0;                    // DOS 5800h
    virtual void SetStrategy(uint16_t strategy) = 0;       // DOS 5801h
    virtual uint8_t GetUmbLink() = 0;                      // DOS 5802h
    virtual void SetUmbLink(uint8_t link) = 0;             // DOS 5803h
    virtual UmbAnswer DosAllocate(uint16_t paragraphs) = 0;  // DOS 48h
    virtual void DosFree(uint16_t segment) = 0;            // DOS 49h
    // Threads blocks (segment, paragraphs) into the heap's free list.
    virtual void AddToHeap(const std::vector<std::pair<uint16_t, uint16_t>>& blocks) = 0;
};

class HostUpperMemory final : public UpperMemory {
public:
    bool XmsInstalled() override { return false; }
    UmbAnswer XmsRequestUmb(uint16_t) override { return {false, 0, 0}; }
    uint16_t GetStrategy() override { return 0; }
    void SetStrategy(uint16_t) override {}
    uint8_t GetUmbLink() override { return 0; }
    void SetUmbLink(uint8_t) override {}
    UmbAnswer DosAllocate(uint16_t) override { return {false, 0, 0}; }
    void DosFree(uint16_t) override {}
    void AddToHeap(const std::vector<std::pair<uint16_t, uint16_t>>&) override {}
};

}  // namespace qbx
