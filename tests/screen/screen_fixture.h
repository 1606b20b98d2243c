/*
 * Gives a screen test the video memory, what draws on it, and a way to judge the result. The
 * expected screen starts as a Snapshot, is edited with Set and SetAttr, and goes to ScreenIs once
 * the code under test has drawn. The presenter counts its notifications separately from the cells.
 */
#pragma once
// A screen full of distinct cells, and comparison cell for cell, so that any write
// outside the expected cells shows up.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "platform/terminal/console.h"
#include "platform/runtime/dos_system.h"
#include "platform/files/output_stream.h"
#include "platform/terminal/video_memory.h"
#include "screen/direct_video.h"

namespace qbx::test {

using Cells = std::array<uint8_t, VideoMemory::Rows * VideoMemory::Cols * 2>;

class CountingPresenter final : public Presenter {
public:
    void Changed() override { ++changes; }
    void Flush() override { ++flushes; }
    int changes = 0, flushes = 0;
};

struct ScreenFixture : ::testing::Test {
    ScreenFixture() {
        FillPattern(12345);
        // Attached after the fill, so both counts are still zero when a test body starts.
        video.SetPresenter(&presenter);
    }

    // Every cell gets a character and attribute unlike the ones the boxes draw.
    void FillPattern(unsigned seed) {
        // A fixed seed gives the same screen on each run. Characters fall in 'a' to 'z' and
        // attributes in 0x40 to 0x47.
        std::mt19937 rng(seed);
        for (std::size_t i = 0; i < video.Cells().size(); i += 2) {
            video.Cells()[i] = static_cast<uint8_t>('a' + rng() % 26);
            video.Cells()[i + 1] = static_cast<uint8_t>(0x40 + rng() % 8);
        }
    }

    // Returns a copy, so later drawing leaves it unchanged.
    Cells Snapshot() const { return video.Cells(); }

    static void Set(Cells& c, int x, int y, uint8_t ch, uint8_t attr) {
        c[VideoMemory::Offset(x, y)] = ch;
        c[VideoMemory::Offset(x, y) + 1] = attr;
    }
    static void SetAttr(Cells& c, int x, int y, uint8_t attr) { c[VideoMemory::Offset(x, y) + 1] = attr; }

    ::testing::AssertionResult ScreenIs(const Cells& expected) const {
        for (int y = 1; y <= VideoMemory::Rows; ++y)
            for (int x = 1; x <= VideoMemory::Cols; ++x) {
                std::size_t o = VideoMemory::Offset(x, y);
                const auto& got = video.Cells();
                if (got[o] != expected[o] || got[o + 1] != expected[o + 1]) {
                    std::ostringstream m;
                    // Coordinates print in decimal, cell values in hex; the int casts keep bytes
                    // from printing as characters.
                    m << "cell (" << x << ", " << y << "): got " << std::hex << int(got[o]) << "/" << int(got[o + 1])
                      << ", expected " << int(expected[o]) << "/" << int(expected[o + 1]);
                    return ::testing::AssertionFailure() << m.str();
                }
            }
        return ::testing::AssertionSuccess();
    }

    // Declaration order matters: console is built from video and out, direct from video, console
    // and dos.
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    FakeDosSystem dos;
    DirectVideo direct{video, console, dos};
    CountingPresenter presenter;
};

}  // namespace qbx::test
