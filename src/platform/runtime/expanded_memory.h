#pragma once
// The expanded memory manager (INT 67h) as the EMS store sees it, and its stand-in: an
// in-process pool of 16 KB pages. A page takes memory only while it is allocated, and
// mapping a page points the frame at that page's own bytes, so a copy through the
// frame is the only copy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "platform/runtime/environment.h"

namespace qbx {

namespace ems {
inline constexpr std::size_t PageSize = 16384;
inline constexpr int PhysicalPages = 4;

// Status bytes (AH) of the manager.
inline constexpr uint8_t Ok = 0x00;
inline constexpr uint8_t InternalError = 0x80;
inline constexpr uint8_t HardwareFailure = 0x81;
inline constexpr uint8_t InvalidHandle = 0x83;
inline constexpr uint8_t NoMoreHandles = 0x85;
inline constexpr uint8_t MoreThanTotal = 0x87;
inline constexpr uint8_t MoreThanFree = 0x88;
inline constexpr uint8_t ZeroPages = 0x89;
inline constexpr uint8_t LogicalPageOutOfRange = 0x8A;
inline constexpr uint8_t PhysicalPageOutOfRange = 0x8B;
}  // namespace ems

// The page frame: what each physical page shows now (null while nothing is mapped).
struct PageFrame {
    std::array<uint8_t*, ems::PhysicalPages> Physical{};
};

struct EmsFrameAnswer {
    uint8_t Status = ems::Ok;
    const PageFrame* Frame = nullptr;  // stands for the frame segment in BX
};

struct EmsCountsAnswer {
    uint8_t Status = ems::Ok;
    uint16_t Unallocated = 0;  // BX
    uint16_t Total = 0;        // DX
};

struct EmsHandleAnswer {
    uint8_t Status = ems::Ok;
    uint16_t Handle = 0;  // DX
};

// Opening the device "EMMXXXX0" as a file: whether it opened, and the DOS code of the
// close that follows an open.
struct EmsDeviceAnswer {
    bool Opened = false;
    uint16_t CloseCode = 0;
};

class ExpandedMemory {
public:
    virtual ~ExpandedMemory() = default;
    // INT 21h AX=3567h: the segment of the INT 67h vector holds a driver header whose
    // name (offset 10) is "EMMXXXX0".
    virtual bool DriverNameFound() = 0;
    virtual EmsDeviceAnswer OpenDevice() = 0;
    virtual EmsFrameAnswer GetPageFrame() = 0;                // 41h
    virtual EmsCountsAnswer GetPageCounts() = 0;              // 42h
    virtual EmsHandleAnswer AllocatePages(uint16_t count) = 0;  // 43h, BX = count
    // 44h: AL = physical page, BX = logical page, DX = handle.
    virtual uint8_t MapHandlePage(uint8_t physical, uint16_t logical, uint16_t handle) = 0;
    virtual uint8_t DeallocatePages(uint16_t handle) = 0;     // 45h, DX = handle
};

class ExpandedMemoryPool final : public ExpandedMemory {
public:
    static constexpr uint16_t DefaultPages = 2048;

    // A pool of `pages` pages; 0 is no expanded memory at all (no manager is found).
    explicit ExpandedMemoryPool(uint16_t pages);

    // QUILLBOX_EMS_PAGES: a decimal count (above 65535 counts as 65535); unset, empty
    // or not a number gives the default.
    static uint16_t PagesFromEnvironment(const Environment& env);

    bool DriverNameFound() override;
    EmsDeviceAnswer OpenDevice() override;
    EmsFrameAnswer GetPageFrame() override;
    EmsCountsAnswer GetPageCounts() override;
    EmsHandleAnswer AllocatePages(uint16_t count) override;
    uint8_t MapHandlePage(uint8_t physical, uint16_t logical, uint16_t handle) override;
    uint8_t DeallocatePages(uint16_t handle) override;

    // Knobs for tests: other answers than the pool's own.
    struct Knobs {
        std::optional<bool> DriverName;           // the driver-name check's answer
        bool DeviceOpens = false;                 // the device open's answer
        uint16_t DeviceCloseCode = 0;
        uint8_t FrameStatus = ems::Ok;            // 41h fails with this when not 0
        uint8_t CountsStatus = ems::Ok;           // 42h fails with this when not 0
        std::optional<uint16_t> FreePagesShown;   // 42h reports this as unallocated
        uint8_t AllocateStatus = ems::Ok;         // 43h refuses with this when not 0
    };
    Knobs knobs;

    // What the tests look at.
    uint16_t TotalPages() const { return total_; }
    uint16_t AllocatedPages() const { return allocated_; }
    bool HandleOpen(uint16_t handle) const;
    // INT 67h calls issued for function 41h to 45h.
    int Calls(uint8_t function) const;

private:
    struct Mapping {
        uint16_t handle = 0;
        uint16_t logical = 0;
    };
    void Count(uint8_t function);

    uint16_t total_;
    uint16_t allocated_ = 0;
    // Index = handle; a handle owns its logical pages. Handle 0 belongs to the system.
    std::vector<std::vector<std::unique_ptr<uint8_t[]>>> handles_;
    std::vector<bool> open_;
    std::priority_queue<uint16_t, std::vector<uint16_t>, std::greater<>> reusable_;
    PageFrame frame_;
    std::array<Mapping, ems::PhysicalPages> mapped_{};
    std::array<int, 5> calls_{};
};

}  // namespace qbx
