#pragma once
// The EMS page store: finds the expanded memory manager at start-up and hands out
// single 16 KB pages, each its own EMS handle of one logical page, seen through
// physical page 0 of the frame. Every page still held is given back at the end.
#include <cstdint>
#include <vector>

#include "platform/runtime/expanded_memory.h"
#include "platform/runtime/program_exit.h"

namespace qbx {

class EmsStore {
public:
    explicit EmsStore(ExpandedMemory& manager) : manager_(manager) {}

    // Module start-up: looks for the manager, takes the frame and sizes the handle
    // list by the pages free now; registers EmsShutdown. A device that cannot be
    // closed is a run-time error, given back.
    RuntimeError EmsDetect(ExitStack& exits);
    // Unallocated pages; 0 without a manager, on an error, or without a frame.
    uint16_t EmsFreePages();
    // A new handle owning one page, listed for the end; 0 when none can be had.
    uint16_t EmsAllocatePage();
    void EmsFreePage(uint16_t handle);
    // Afterwards the handle's page is readable and writable at EmsFrame(). Only this
    // store maps the frame, so the page it mapped last is still what the frame shows:
    // mapping it again would change nothing.
    void EmsMapPage(uint16_t handle) {
        if (EmsPresent && handle != 0 && handle == mapped_) {
            EmsStatus = ems::Ok;
            return;
        }
        MapPage(handle);
    }
    // What physical page 0 shows now; null when there is no frame or nothing mapped.
    uint8_t* EmsFrame() const { return frame_ != nullptr ? frame_->Physical[0] : nullptr; }
    // Exit action: deallocates every listed handle and drops the list.
    void EmsShutdown();

    bool EmsPresent = false;
    uint8_t EmsStatus = 0;
    // One entry per page free at start-up; 0 = empty. Empty vector = no table.
    std::vector<uint16_t> EmsHandleList;

private:
    void MapPage(uint16_t handle);

    ExpandedMemory& manager_;
    const PageFrame* frame_ = nullptr;
    uint16_t mapped_ = 0;  // the page the frame shows since this store mapped it, 0: none
};

}  // namespace qbx
