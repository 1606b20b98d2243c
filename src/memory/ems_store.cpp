#include "memory/ems_store.h"

#include <algorithm>

namespace qbx {

RuntimeError EmsStore::EmsDetect(ExitStack& exits) {
    EmsPresent = false;
    EmsHandleList.clear();
    frame_ = nullptr;
    mapped_ = 0;
    if (manager_.DriverNameFound()) {
        EmsPresent = true;
    } else {
        EmsDeviceAnswer device = manager_.OpenDevice();
        if (device.Opened) {
            // The device is checked as the run-time checks I/O: a close that fails is
            // the run's run-time error.
            if (device.CloseCode != 0) return {device.CloseCode, "EmsDetect"};
            EmsPresent = true;
        }
    }
    if (EmsPresent) {
        EmsFrameAnswer answer = manager_.GetPageFrame();
        EmsStatus = answer.Status;
        if (EmsStatus == ems::Ok) frame_ = answer.Frame;
        uint16_t n = EmsFreePages();
        if (n > 0) EmsHandleList.assign(n, 0);
    }
    exits.Register("EmsShutdown", [this] { EmsShutdown(); });
    return {};
}

uint16_t EmsStore::EmsFreePages() {
    // Without a frame nothing could be copied in or out, so no page is offered.
    if (!EmsPresent || frame_ == nullptr) return 0;
    EmsCountsAnswer answer = manager_.GetPageCounts();
    EmsStatus = answer.Status;
    return EmsStatus == ems::Ok ? answer.Unallocated : 0;
}

uint16_t EmsStore::EmsAllocatePage() {
    if (!EmsPresent || frame_ == nullptr) return 0;
    EmsHandleAnswer answer = manager_.AllocatePages(1);
    EmsStatus = answer.Status;
    if (EmsStatus != ems::Ok || answer.Handle == 0) return 0;
    auto empty = std::find(EmsHandleList.begin(), EmsHandleList.end(), uint16_t{0});
    if (empty == EmsHandleList.end()) {
        // A handle the list cannot hold would outlive the program; give it back now
        // and let the caller take its space elsewhere.
        EmsStatus = manager_.DeallocatePages(answer.Handle);
        if (answer.Handle == mapped_) mapped_ = 0;
        return 0;
    }
    *empty = answer.Handle;
    return answer.Handle;
}

void EmsStore::EmsFreePage(uint16_t handle) {
    if (!EmsPresent) return;
    if (handle == mapped_) mapped_ = 0;
    EmsStatus = manager_.DeallocatePages(handle);
    auto entry = std::find(EmsHandleList.begin(), EmsHandleList.end(), handle);
    if (entry != EmsHandleList.end() && handle != 0) *entry = 0;
}

void EmsStore::MapPage(uint16_t handle) {
    if (!EmsPresent) return;
    EmsStatus = manager_.MapHandlePage(0, 0, handle);
    mapped_ = EmsStatus == ems::Ok ? handle : 0;
}

void EmsStore::EmsShutdown() {
    mapped_ = 0;
    if (!EmsPresent || EmsHandleList.empty()) return;
    for (uint16_t handle : EmsHandleList) {
        if (handle != 0) EmsStatus = manager_.DeallocatePages(handle);
    }
    EmsHandleList.clear();
    EmsHandleList.shrink_to_fit();
}

}  // namespace qbx
