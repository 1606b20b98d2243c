#include "driver/program_end.h"
#include "memory/ems_store.h"

#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace qbx {
namespace {

int Int67Calls(const ExpandedMemoryPool& pool) {
    int n = 0;
    for (uint8_t f = 0x41; f <= 0x45; ++f) n += pool.Calls(f);
    return n;
}

std::size_t Listed(const EmsStore& store) {
    return static_cast<std::size_t>(
        std::count_if(store.EmsHandleList.begin(), store.EmsHandleList.end(), [](uint16_t h) { return h != 0; }));
}

TEST(EmsDetect, FindsTheManagerTheWayItAnswers) {
    struct Case {
        const char* name;
        uint16_t pages;
        std::function<void(ExpandedMemoryPool::Knobs&)> knobs;
        bool present;
        std::size_t listSize;
        bool offersPages;
    };
    const Case cases[] = {
        {"no expanded memory", 0, [](auto&) {}, false, 0, false},
        {"found by its driver name", 20, [](auto&) {}, true, 20, true},
        {"found only as the device", 20, [](auto& k) { k.DriverName = false; k.DeviceOpens = true; }, true, 20, true},
        {"neither name nor device", 20, [](auto& k) { k.DriverName = false; }, false, 0, false},
        {"page frame error", 20, [](auto& k) { k.FrameStatus = ems::HardwareFailure; }, true, 0, false},
        {"page count error", 20, [](auto& k) { k.CountsStatus = ems::InternalError; }, true, 0, false},
        {"no page free at start", 20, [](auto& k) { k.FreePagesShown = 0; }, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpandedMemoryPool pool(c.pages);
        c.knobs(pool.knobs);
        EmsStore store(pool);
        ExitStack exits;
        store.EmsDetect(exits);
        EXPECT_EQ(store.EmsPresent, c.present);
        EXPECT_EQ(store.EmsHandleList.size(), c.listSize);
        EXPECT_FALSE(exits.Empty());  // EmsShutdown is registered in every case
        if (!c.present) {
            EXPECT_EQ(Int67Calls(pool), 0);
        }
        uint16_t h = store.EmsAllocatePage();
        EXPECT_EQ(h != 0, c.offersPages);
        if (c.offersPages) {
            // What is written through the frame is there when the page is mapped again.
            store.EmsMapPage(h);
            ASSERT_NE(store.EmsFrame(), nullptr);
            std::memset(store.EmsFrame(), 0x5A, ems::PageSize);
            uint16_t other = store.EmsAllocatePage();
            store.EmsMapPage(other);
            store.EmsFrame()[0] = 0;
            store.EmsMapPage(h);
            EXPECT_EQ(store.EmsFrame()[0], 0x5A);
        }
    }
}

// A page is mapped once for the copies that follow; a page given back and its handle
// given out again is a new page, which must be mapped anew.
TEST(EmsStore, AHandleGivenOutAgainShowsItsNewPage) {
    ExpandedMemoryPool pool(4);
    EmsStore store(pool);
    ExitStack exits;
    store.EmsDetect(exits);
    const uint16_t h = store.EmsAllocatePage();
    store.EmsMapPage(h);
    ASSERT_NE(store.EmsFrame(), nullptr);
    store.EmsFrame()[0] = 0x5A;
    store.EmsMapPage(h);
    EXPECT_EQ(store.EmsFrame()[0], 0x5A);
    store.EmsFreePage(h);
    ASSERT_EQ(store.EmsAllocatePage(), h);  // the lowest handle free is given out again
    store.EmsMapPage(h);
    ASSERT_NE(store.EmsFrame(), nullptr);
    EXPECT_EQ(store.EmsFrame()[0], 0);
    EXPECT_EQ(store.EmsStatus, ems::Ok);
}

TEST(EmsDetect, AFrameErrorOffersNoPagesAndNoFrame) {
    ExpandedMemoryPool pool(20);
    pool.knobs.FrameStatus = ems::HardwareFailure;
    EmsStore store(pool);
    ExitStack exits;
    store.EmsDetect(exits);
    EXPECT_EQ(store.EmsFreePages(), 0);
    EXPECT_EQ(store.EmsAllocatePage(), 0);
    EXPECT_EQ(store.EmsFrame(), nullptr);
    EXPECT_EQ(pool.Calls(0x43), 0);
    EXPECT_EQ(pool.AllocatedPages(), 0);
}

TEST(EmsDetect, ADeviceThatCannotBeClosedIsARunTimeError) {
    ExpandedMemoryPool pool(4);
    pool.knobs.DriverName = false;
    pool.knobs.DeviceOpens = true;
    pool.knobs.DeviceCloseCode = 6;
    EmsStore store(pool);
    ExitStack exits;
    const RuntimeError e = store.EmsDetect(exits);
    EXPECT_EQ(e.number, 6);
    EXPECT_EQ(e.place, "EmsDetect");
}

TEST(EmsStore, WithoutAManagerNothingReachesIt) {
    ExpandedMemoryPool pool(0);
    pool.knobs.DriverName = false;
    EmsStore store(pool);
    ExitStack exits;
    store.EmsDetect(exits);
    store.EmsStatus = 0x42;
    EXPECT_EQ(store.EmsFreePages(), 0);
    EXPECT_EQ(store.EmsAllocatePage(), 0);
    store.EmsMapPage(1);
    store.EmsFreePage(1);
    store.EmsShutdown();
    EXPECT_EQ(store.EmsStatus, 0x42);
    EXPECT_EQ(Int67Calls(pool), 0);
}

TEST(EmsStore, TwentyPagesAreListedAndAllReleasedAtTheEnd) {
    ExpandedMemoryPool pool(20);
    EmsStore store(pool);
    ExitStack exits;
    store.EmsDetect(exits);
    ASSERT_EQ(store.EmsHandleList.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_NE(store.EmsAllocatePage(), 0);
    EXPECT_EQ(Listed(store), 20u);
    EXPECT_EQ(store.EmsFreePages(), 0);
    EXPECT_EQ(store.EmsAllocatePage(), 0);  // the pool is empty
    EXPECT_NE(store.EmsStatus, 0);

    int code = 0;
    std::optional<RuntimeError> error;
    RunExitActions(exits, code, error);
    EXPECT_EQ(pool.Calls(0x45), 20);
    EXPECT_EQ(pool.AllocatedPages(), 0);
    EXPECT_TRUE(store.EmsHandleList.empty());
}

TEST(EmsStore, AFreedPageIsReleasedOnceOnly) {
    ExpandedMemoryPool pool(5);
    EmsStore store(pool);
    ExitStack exits;
    store.EmsDetect(exits);
    uint16_t a = store.EmsAllocatePage();
    uint16_t b = store.EmsAllocatePage();
    uint16_t c = store.EmsAllocatePage();
    store.EmsFreePage(b);
    EXPECT_FALSE(pool.HandleOpen(b));
    EXPECT_EQ(Listed(store), 2u);
    EXPECT_EQ(pool.Calls(0x45), 1);
    // The emptied entry takes the next page.
    uint16_t d = store.EmsAllocatePage();
    EXPECT_EQ(store.EmsHandleList[1], d);

    store.EmsShutdown();
    EXPECT_EQ(pool.Calls(0x45), 4);
    for (uint16_t h : {a, c, d}) EXPECT_FALSE(pool.HandleOpen(h));
}

TEST(EmsStore, ShutdownReleasesExactlyTheListedHandles) {
    // Two pages were free at start-up, so the list has two entries; the pool really
    // has more, as when another program freed pages after we started.
    ExpandedMemoryPool pool(6);
    pool.knobs.FreePagesShown = 2;
    EmsStore store(pool);
    ExitStack exits;
    store.EmsDetect(exits);
    pool.knobs.FreePagesShown.reset();
    ASSERT_EQ(store.EmsHandleList.size(), 2u);
    uint16_t a = store.EmsAllocatePage();
    uint16_t b = store.EmsAllocatePage();
    // A third page could not be listed, so it is not kept: it would outlive the run.
    EXPECT_EQ(store.EmsAllocatePage(), 0);
    EXPECT_EQ(pool.AllocatedPages(), 2);
    // A page someone else holds is none of our business.
    uint16_t foreign = pool.AllocatePages(1).Handle;

    store.EmsShutdown();
    EXPECT_FALSE(pool.HandleOpen(a));
    EXPECT_FALSE(pool.HandleOpen(b));
    EXPECT_TRUE(pool.HandleOpen(foreign));
    EXPECT_EQ(pool.AllocatedPages(), 1);
}

}  // namespace
}  // namespace qbx
