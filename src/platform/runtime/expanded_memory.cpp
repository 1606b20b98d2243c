/*
 * Hands out 16 KB pages under numbered handles and maps them into a four-page frame. Allocation
 * creates a handle's pages, mapping stores a pointer to one of them in the frame, and deallocation
 * clears such pointers before freeing the bytes. The handle table and the open flags share one
 * index and grow together, while the allocated count decides what is still free.
 */
#include "platform/runtime/expanded_memory.h"

#include <string>

namespace qbx {

ExpandedMemoryPool::ExpandedMemoryPool(uint16_t pages) : total_(pages) {
    // Slot 0 is filled but never opened, so handle 0 fails every HandleOpen check and allocation
    // starts at 1.
    handles_.resize(1);
    open_.resize(1, false);
}

uint16_t ExpandedMemoryPool::PagesFromEnvironment(const Environment& env) {
    std::optional<std::string> value = env.Get("QUILLBOX_EMS_PAGES");
    if (!value || value->empty()) return DefaultPages;
    uint32_t pages = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return DefaultPages;
        pages = pages * 10 + static_cast<uint32_t>(c - '0');
        // Clamping after each digit keeps the next multiplication within 32 bits: 70000 becomes
        // 65535, and a later non-digit still gives the default.
        if (pages > 0xFFFF) pages = 0xFFFF;
    }
    return static_cast<uint16_t>(pages);
}

void ExpandedMemoryPool::Count(uint8_t function) {
    if (function >= 0x41 && function <= 0x45) ++calls_[function - 0x41];
}

int ExpandedMemoryPool::Calls(uint8_t function) const {
    return function >= 0x41 && function <= 0x45 ? calls_[function - 0x41] : 0;
}

bool ExpandedMemoryPool::HandleOpen(uint16_t handle) const {
    return handle < open_.size() && open_[handle];
}

bool ExpandedMemoryPool::DriverNameFound() { return knobs.DriverName.value_or(total_ > 0); }

EmsDeviceAnswer ExpandedMemoryPool::OpenDevice() {
    // The stand-in has no device to open; the file system is never asked.
    return {knobs.DeviceOpens, knobs.DeviceCloseCode};
}

EmsFrameAnswer ExpandedMemoryPool::GetPageFrame() {
    // Counted before the knob is looked at, so refused calls show up in Calls too.
    Count(0x41);
    if (knobs.FrameStatus != ems::Ok) return {knobs.FrameStatus, nullptr};
    // The caller gets the live frame, so later mappings show through the same pointer.
    return {ems::Ok, &frame_};
}

EmsCountsAnswer ExpandedMemoryPool::GetPageCounts() {
    Count(0x42);
    if (knobs.CountsStatus != ems::Ok) return {knobs.CountsStatus, 0, 0};
    uint16_t unallocated = knobs.FreePagesShown.value_or(static_cast<uint16_t>(total_ - allocated_));
    return {ems::Ok, unallocated, total_};
}

EmsHandleAnswer ExpandedMemoryPool::AllocatePages(uint16_t count) {
    Count(0x43);
    if (knobs.AllocateStatus != ems::Ok) return {knobs.AllocateStatus, 0};
    if (count == 0) return {ems::ZeroPages, 0};
    // Tested before the free count, so a request the pool could never meet gets its own status:
    // with 10 pages and 4 allocated, 11 gives MoreThanTotal and 7 gives MoreThanFree.
    if (count > total_) return {ems::MoreThanTotal, 0};
    if (count > total_ - allocated_) return {ems::MoreThanFree, 0};
    uint16_t handle = 0;
    if (!reusable_.empty()) {
        // The queue yields the lowest closed handle first.
        handle = reusable_.top();
        reusable_.pop();
    } else {
        if (handles_.size() > 0xFFFF) return {ems::NoMoreHandles, 0};
        handle = static_cast<uint16_t>(handles_.size());
        handles_.emplace_back();
        open_.push_back(false);
    }
    auto& pages = handles_[handle];
    pages.clear();
    // Each page is its own zero-filled block, so growing the handle table leaves pointers in the
    // frame valid.
    for (uint16_t i = 0; i < count; ++i) pages.push_back(std::make_unique<uint8_t[]>(ems::PageSize));
    open_[handle] = true;
    allocated_ = static_cast<uint16_t>(allocated_ + count);
    return {ems::Ok, handle};
}

uint8_t ExpandedMemoryPool::MapHandlePage(uint8_t physical, uint16_t logical, uint16_t handle) {
    Count(0x44);
    if (!HandleOpen(handle)) return ems::InvalidHandle;
    if (physical >= ems::PhysicalPages) return ems::PhysicalPageOutOfRange;
    if (logical >= handles_[handle].size()) return ems::LogicalPageOutOfRange;
    // Replaces whatever the physical page showed; no bytes are copied, and the same logical page
    // may appear in several physical pages.
    frame_.Physical[physical] = handles_[handle][logical].get();
    mapped_[physical] = {handle, logical};
    return ems::Ok;
}

uint8_t ExpandedMemoryPool::DeallocatePages(uint16_t handle) {
    Count(0x45);
    if (!HandleOpen(handle)) return ems::InvalidHandle;
    // A frame page that showed this handle's memory must not point into freed bytes.
    for (int p = 0; p < ems::PhysicalPages; ++p) {
        if (frame_.Physical[p] != nullptr && mapped_[p].handle == handle) {
            frame_.Physical[p] = nullptr;
            mapped_[p] = {};
        }
    }
    // The page count comes from the vector, so this must precede the clear.
    allocated_ = static_cast<uint16_t>(allocated_ - handles_[handle].size());
    handles_[handle].clear();
    open_[handle] = false;
    reusable_.push(handle);
    return ems::Ok;
}

}  // namespace qbx
