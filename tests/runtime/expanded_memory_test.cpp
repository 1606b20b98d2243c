/*
 * Checks a pool of memory pages that answers the calls of an expanded memory manager. A caller
 * allocates pages under a handle, maps one of them into a slot of the page frame and reads or
 * writes it through the pointer in that slot; freeing the handle empties the slot. Failures come
 * back as a status from the ems constants, and the knobs member overrides single answers.
 */
#include "platform/runtime/expanded_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace qbx {
namespace {

TEST(ExpandedMemoryPool, PageCountComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        uint16_t pages;
    };
    // A number that is too large is held at 65535, even one that overflows 64 bits, while text
    // that is not wholly digits, such as 12x or -5, falls back to the default of 2048. 0 is a
    // valid number and means no pages.
    const Case cases[] = {
        {std::nullopt, 2048}, {"0", 0}, {"20", 20}, {"65535", 65535}, {"70000", 65535},
        {"99999999999999999999", 65535}, {"", 2048}, {"abc", 2048}, {"12x", 2048}, {"-5", 2048},
    };
    for (const Case& c : cases) {
        FakeEnvironment env;
        if (c.value) env.variables["QUILLBOX_EMS_PAGES"] = *c.value;
        EXPECT_EQ(ExpandedMemoryPool::PagesFromEnvironment(env), c.pages) << c.value.value_or("(unset)");
    }
}

TEST(ExpandedMemoryPool, NoPagesMeansNoManager) {
    ExpandedMemoryPool none(0);
    EXPECT_FALSE(none.DriverNameFound());
    EXPECT_FALSE(none.OpenDevice().Opened);
    ExpandedMemoryPool some(1);
    EXPECT_TRUE(some.DriverNameFound());
    EXPECT_FALSE(some.OpenDevice().Opened);  // the stand-in is found by its name only
}

TEST(ExpandedMemoryPool, MappingShowsThePagesOwnBytes) {
    ExpandedMemoryPool pool(4);
    // The frame is asked for once. Later mappings show through the same pointer, so it need not be
    // fetched again.
    EmsFrameAnswer frame = pool.GetPageFrame();
    ASSERT_EQ(frame.Status, ems::Ok);
    ASSERT_NE(frame.Frame, nullptr);
    EXPECT_EQ(frame.Frame->Physical[0], nullptr);

    EmsHandleAnswer a = pool.AllocatePages(1);
    EmsHandleAnswer b = pool.AllocatePages(1);
    ASSERT_EQ(a.Status, ems::Ok);
    ASSERT_EQ(b.Status, ems::Ok);
    // 0 cannot be a handle, since a failed allocation returns it and mapping with it gives
    // InvalidHandle.
    EXPECT_NE(a.Handle, 0);
    EXPECT_NE(a.Handle, b.Handle);

    ASSERT_EQ(pool.MapHandlePage(0, 0, a.Handle), ems::Ok);
    uint8_t* pageA = frame.Frame->Physical[0];
    ASSERT_NE(pageA, nullptr);
    // The two pages get different bytes. If both handles shared storage, the 0xBB fill would show
    // up when the first page is mapped back.
    std::memset(pageA, 0xAA, ems::PageSize);
    ASSERT_EQ(pool.MapHandlePage(0, 0, b.Handle), ems::Ok);
    uint8_t* pageB = frame.Frame->Physical[0];
    EXPECT_NE(pageB, pageA);
    std::memset(pageB, 0xBB, ems::PageSize);
    ASSERT_EQ(pool.MapHandlePage(0, 0, a.Handle), ems::Ok);
    EXPECT_EQ(frame.Frame->Physical[0], pageA);  // the same bytes again, nothing copied
    EXPECT_EQ(pageA[0], 0xAA);
    EXPECT_EQ(pageA[ems::PageSize - 1], 0xAA);

    // A freed page no longer shows through the frame.
    EXPECT_EQ(pool.DeallocatePages(a.Handle), ems::Ok);
    EXPECT_EQ(frame.Frame->Physical[0], nullptr);
}

TEST(ExpandedMemoryPool, PagesAreCountedOnlyWhileAllocated) {
    ExpandedMemoryPool pool(3);
    EXPECT_EQ(pool.GetPageCounts().Unallocated, 3);
    EXPECT_EQ(pool.GetPageCounts().Total, 3);
    uint16_t h1 = pool.AllocatePages(1).Handle;
    uint16_t h2 = pool.AllocatePages(2).Handle;
    EXPECT_EQ(pool.AllocatedPages(), 3);
    EXPECT_EQ(pool.GetPageCounts().Unallocated, 0);
    EXPECT_EQ(pool.AllocatePages(1).Status, ems::MoreThanFree);
    EXPECT_EQ(pool.DeallocatePages(h1), ems::Ok);
    EXPECT_EQ(pool.GetPageCounts().Unallocated, 1);
    // The lowest free handle is handed out again.
    EXPECT_EQ(pool.AllocatePages(1).Handle, h1);
    EXPECT_TRUE(pool.HandleOpen(h2));
}

TEST(ExpandedMemoryPool, ErrorsAnswerWithTheManagersStatus) {
    ExpandedMemoryPool pool(2);
    uint16_t h = pool.AllocatePages(1).Handle;
    // One of the two pages is taken. A request for 3 is above both the total and the one free
    // page, so the total has to be checked first; 2 fits the total and fails only on the free
    // count.
    EXPECT_EQ(pool.AllocatePages(0).Status, ems::ZeroPages);
    EXPECT_EQ(pool.AllocatePages(3).Status, ems::MoreThanTotal);
    EXPECT_EQ(pool.AllocatePages(2).Status, ems::MoreThanFree);
    EXPECT_EQ(pool.AllocatePages(2).Handle, 0);
    EXPECT_EQ(pool.MapHandlePage(0, 0, 0), ems::InvalidHandle);
    EXPECT_EQ(pool.MapHandlePage(0, 0, 77), ems::InvalidHandle);
    EXPECT_EQ(pool.MapHandlePage(0, 1, h), ems::LogicalPageOutOfRange);
    EXPECT_EQ(pool.MapHandlePage(4, 0, h), ems::PhysicalPageOutOfRange);
    EXPECT_EQ(pool.DeallocatePages(h), ems::Ok);
    EXPECT_EQ(pool.DeallocatePages(h), ems::InvalidHandle);
    EXPECT_EQ(pool.MapHandlePage(0, 0, h), ems::InvalidHandle);
    EXPECT_EQ(pool.AllocatedPages(), 0);
}

TEST(ExpandedMemoryPool, KnobsChangeTheAnswers) {
    ExpandedMemoryPool pool(8);
    pool.knobs.FreePagesShown = 2;
    EXPECT_EQ(pool.GetPageCounts().Unallocated, 2);
    EXPECT_EQ(pool.GetPageCounts().Total, 8);
    pool.knobs.AllocateStatus = ems::NoMoreHandles;
    EXPECT_EQ(pool.AllocatePages(1).Status, ems::NoMoreHandles);
    EXPECT_EQ(pool.AllocatedPages(), 0);
    pool.knobs.FrameStatus = ems::HardwareFailure;
    EXPECT_EQ(pool.GetPageFrame().Status, ems::HardwareFailure);
    EXPECT_EQ(pool.GetPageFrame().Frame, nullptr);
    pool.knobs.CountsStatus = ems::InternalError;
    EXPECT_EQ(pool.GetPageCounts().Status, ems::InternalError);
    pool.knobs.DriverName = false;
    pool.knobs.DeviceOpens = true;
    EXPECT_FALSE(pool.DriverNameFound());
    EXPECT_TRUE(pool.OpenDevice().Opened);
    // The counters go by function number and include failed calls: GetPageCounts ran three times,
    // twice with a good status and once with InternalError, and the one refused allocation makes
    // the count for 0x43.
    EXPECT_EQ(pool.Calls(0x41), 2);
    EXPECT_EQ(pool.Calls(0x42), 3);
    EXPECT_EQ(pool.Calls(0x43), 1);
}

}  // namespace
}  // namespace qbx
