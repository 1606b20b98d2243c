/*
 * Checks a stack of windows that save the screen area they are about to cover and put it back when
 * removed. OpenPopUp saves the rectangle, shadow included, in a node on top of the stack and draws
 * the box; RemovePopUp restores from the top node. Removal runs in reverse order of opening, since
 * a save may also hold parts of the windows below it. A window without width or height sets
 * WinAllocFailed, and a removal or free with nothing to work on prints a message and returns
 * false.
 */
#include "screen/popup_stack.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/runtime/program_exit.h"
#include "screen_fixture.h"
#include "support/program_end.h"

namespace qbx::test {
namespace {

struct PopUpStackTest : ScreenFixture {
    PopUpStackTest() { stack.StartUp(); }

    // direct and console come from the base class, so they are built before the stack that is
    // given them and destroyed after it.
    PopUpStack stack{direct, console};
};

TEST_F(PopUpStackTest, RandomStacksOfOverlappingWindowsRestoreTheScreenByteForByte) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The sequence of mt19937 is fixed by the C++ standard, so a failure can be repeated from
        // the seed in the trace.
        std::mt19937 rng(seed);
        FillPattern(seed);
        std::vector<Cells> before;
        const int depth = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < depth; ++i) {
            const bool shadow = rng() % 2 == 0;
            // Inside the screen together with the shadow.
            const int maxX2 = shadow ? 78 : 80, maxY2 = shadow ? 24 : 25;
            // The left edge runs from 1 to maxX2 - 1 and the right from x1 + 1 to maxX2, so a
            // window is at least two cells wide; the rows work the same way. With a shadow, 78 + 2
            // = 80 and 24 + 1 = 25 just fit.
            int x1 = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxX2 - 1));
            int y1 = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxY2 - 1));
            int x2 = x1 + 1 + static_cast<int>(rng() % static_cast<unsigned>(maxX2 - x1));
            int y2 = y1 + 1 + static_cast<int>(rng() % static_cast<unsigned>(maxY2 - y1));
            before.push_back(Snapshot());
            stack.OpenPopUp(static_cast<uint8_t>(x1), static_cast<uint8_t>(y1), static_cast<uint8_t>(x2),
                            static_cast<uint8_t>(y2), static_cast<uint8_t>(rng() % 6), 15, 1, shadow ? 1 : 0);
            ASSERT_FALSE(stack.WinAllocFailed);
            ASSERT_EQ(stack.PopUpCount, i + 1);
            EXPECT_NE(video.Cells(), before.back()) << "the window is drawn";
        }
        while (!before.empty()) {
            EXPECT_TRUE(stack.RemovePopUp());
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", window " << before.size());
            ASSERT_TRUE(ScreenIs(before.back()));
            before.pop_back();
        }
        EXPECT_EQ(stack.PopUpCount, 0);
        EXPECT_EQ(stack.PopUpTop(), nullptr);
    }
}

TEST_F(PopUpStackTest, SavedRectanglesAndBufferSizes) {
    struct Case {
        uint8_t x1, y1, x2, y2, shadow;
        int left, top, width, height, size;
    } cases[] = {
        {32, 2, 47, 24, 1, 32, 2, 18, 24, 864},
        {1, 3, 80, 13, 0, 1, 3, 80, 11, 1760},
        {2, 13, 78, 15, 1, 2, 13, 79, 4, 632},
        {5, 5, 6, 6, 0, 5, 5, 2, 2, 8},
        // A shadow past the right edge is cut to the screen.
        {70, 3, 80, 10, 1, 70, 3, 11, 9, 198},
    };
    // Size is width * height * 2, for a character and an attribute per cell. The first case has 16
    // + 2 columns and 23 + 1 rows, so 18 * 24 * 2 = 864; in the last, 11 + 2 columns are cut to
    // 11, giving 11 * 9 * 2 = 198.
    for (const Case& c : cases) {
        stack.OpenPopUp(c.x1, c.y1, c.x2, c.y2, 0, 15, 1, c.shadow);
        const PopUpNode* top = stack.PopUpTop();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->Left, c.left);
        EXPECT_EQ(top->Top, c.top);
        EXPECT_EQ(top->Width, c.width);
        EXPECT_EQ(top->Height, c.height);
        EXPECT_EQ(top->Size, c.size);
        EXPECT_NE(top->Buffer, nullptr);
    }
    EXPECT_EQ(stack.PopUpCount, 5);
    // The bottom window is the one opened first.
    const PopUpNode* n = stack.PopUpTop();
    for (int i = 0; i < 4; ++i) n = n->Next.get();
    EXPECT_EQ(n->Size, 864);
    EXPECT_EQ(n->Next, nullptr);
}

TEST_F(PopUpStackTest, WindowsOfNoWidthOrHeightOpenNothing) {
    struct Case {
        uint8_t x1, y1, x2, y2, shadow;
        bool titleWritten;  // the title area has a width
    } cases[] = {
        {5, 3, 4, 10, 0, false},  {30, 3, 10, 10, 0, false}, {81, 3, 85, 10, 0, false},
        {5, 10, 20, 9, 0, true}, {5, 20, 9, 10, 0, true},
    };
    for (const Case& c : cases) {
        FillPattern(c.x1);
        Cells want = Snapshot();
        // The flag stays set until a window opens, so it is reset here to show that this very call
        // sets it.
        stack.WinAllocFailed = false;
        stack.OpenPopUp(c.x1, c.y1, c.x2, c.y2, 0, 15, 1, c.shadow);
        EXPECT_TRUE(stack.WinAllocFailed);
        EXPECT_EQ(stack.PopUpCount, 0);
        EXPECT_EQ(stack.PopUpTop(), nullptr);
        EXPECT_TRUE(ScreenIs(want)) << "nothing drawn";
        // A titled one writes its title all the same.
        stack.OpenTitledPopUp(CountedString("Title"), c.x1, c.y1, c.x2, c.y2, 0, 15, 1, c.shadow);
        EXPECT_EQ(stack.PopUpCount, 0);
        if (c.titleWritten) {
            // Half the width less 2, which is half of the five letters rounded down: between 5 and
            // 20 the title starts at 5 + 16 / 2 - 2 = 11.
            const int start = c.x1 + ((c.x2 - c.x1 + 1) / 2 - 2);
            for (int i = 0; i < 5; ++i) Set(want, start + i, c.y1, static_cast<uint8_t>("Title"[i]), 0x1F);
        }
        EXPECT_TRUE(ScreenIs(want));
    }

    stack.OpenPopUp(5, 3, 8, 10, 0, 15, 1, 0);
    EXPECT_FALSE(stack.WinAllocFailed) << "cleared by the next window that opens";
    EXPECT_EQ(stack.PopUpCount, 1);
}

TEST_F(PopUpStackTest, TitledWindowCentresItsTitleOnTheTopFrame) {
    Cells want = Snapshot();
    stack.OpenTitledPopUp(CountedString("SL File Decription Manual-Extraction"), 1, 3, 80, 13, 1, 15, 1, 0);
    // substr counts from 0, so 22 is column 23. The cells on either side of the title, at 22 and
    // 59, still show the frame line.
    EXPECT_EQ(video.RowText(3).substr(22, 36), "SL File Decription Manual-Extraction");
    EXPECT_EQ(video.Attr(23, 3), 0x1F);
    EXPECT_EQ(video.Char(22, 3), 0xCD);
    EXPECT_EQ(video.Char(59, 3), 0xCD);
    EXPECT_TRUE(stack.RemovePopUp());
    EXPECT_TRUE(ScreenIs(want)) << "the title lies inside the saved rectangle";
}

TEST_F(PopUpStackTest, NarrowWindowStaysInsideWhatItSaved) {
    // One column wide: the corners share the column, and no edge runs off to the right.
    Cells want = Snapshot();
    // Only column 40 is saved, so a frame line drawn past it would survive the removal and show in
    // the comparison.
    stack.OpenPopUp(40, 5, 40, 9, 1, 15, 1, 0);
    ASSERT_EQ(stack.PopUpCount, 1);
    EXPECT_TRUE(stack.RemovePopUp());
    EXPECT_TRUE(ScreenIs(want));
}

TEST_F(PopUpStackTest, RemovingWithNoWindowOpenStops) {
    EXPECT_FALSE(stack.RemovePopUp());
    EXPECT_EQ(out.text, "RemovePopUp: No pop-up boxes to remove!\n");

    out.text.clear();
    stack.OpenPopUp(1, 1, 10, 5, 0, 15, 1, 1);
    EXPECT_TRUE(stack.RemovePopUp());
    EXPECT_FALSE(stack.RemovePopUp());
    EXPECT_EQ(out.text, "RemovePopUp: No pop-up boxes to remove!\n");
}

TEST_F(PopUpStackTest, FreeingASaveWithoutABufferStops) {
    ScreenSave save;
    EXPECT_FALSE(stack.WinFree(save));
    EXPECT_EQ(out.text, "WinFree: Attempted deallocation of a null pointer.\n");

    out.text.clear();
    stack.SaveArea(save, 1, 1, 4, 4);
    ASSERT_NE(save.Buffer, nullptr);
    EXPECT_TRUE(stack.WinFree(save));
    // WinFree sets Buffer to null, so a second call fails just like one on a save that was never
    // filled.
    EXPECT_EQ(save.Buffer, nullptr);
    EXPECT_FALSE(stack.WinFree(save)) << "a second free of the same save";
}

TEST_F(PopUpStackTest, SaveAndRestoreLeaveTheTextOutputAlone) {
    console.GotoXY(12, 7);
    console.SetTextAttr(0x2C);
    // The window covers the cursor at column 12, row 7 and draws in another colour, so a save or
    // restore that went through the console would show in the checks below.
    stack.OpenPopUp(1, 1, 60, 20, 2, 15, 1, 1);
    EXPECT_TRUE(stack.RemovePopUp());
    EXPECT_EQ(console.WhereX(), 12);
    EXPECT_EQ(console.WhereY(), 7);
    EXPECT_EQ(console.TextAttr(), 0x2C);
}

}  // namespace
}  // namespace qbx::test
