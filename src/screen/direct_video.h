#pragma once
// Direct writes into the text screen's memory: cells, runs, centred texts, filled
// rectangles, shadows and framed boxes, plus the one fill that goes through the text
// output. Cells that fall outside the screen are not written, and a span that is
// empty or reversed (right edge left of the left edge) writes nothing.
#include <array>
#include <cstdint>

#include "platform/terminal/console.h"
#include "platform/runtime/counted_string.h"
#include "platform/runtime/dos_system.h"
#include "platform/terminal/video_memory.h"

namespace qbx {

// Top-left, top-right, bottom-left, bottom-right corner, horizontal line, vertical line.
inline constexpr std::array<std::array<uint8_t, 6>, 6> FrameStyles{{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // single
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // double
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // double horizontal, single vertical
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // single horizontal, double vertical
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // solid block
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank
}};

class DirectVideo {
public:
    DirectVideo(VideoMemory& video, Console& console, DosSystem& dos)
        : video_(video), console_(console), dos_(dos) {}

    // Module start-up, after the text output has started.
    void InitScreen();

    void VidWriteStr(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, const CountedString& s);
    void VidPutChar(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t ch);
    void VidHorizRun(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t ch, uint8_t count);
    void VidVertRun(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t ch, uint8_t count);
    void VidSetAttr(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t count);
    // A text longer than the span x1..x2 is cut to it and starts at x1.
    void VidWriteCentred(uint8_t x1, uint8_t y, uint8_t x2, uint8_t fg, uint8_t bg, const CountedString& s);
    void VidFillRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg, uint8_t ch);
    // Attribute 08h over the existing characters: two columns right of the box from
    // its second row to the row below it, and the row below it from two columns in.
    void VidShadow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
    void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style, uint8_t fg, uint8_t bg,
                 uint8_t shadow);
    // Through the text output, cell by cell; the text attribute is kept.
    void FillArea(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t fg, uint8_t bg, uint8_t ch);

    // bg * 16 + fg in 8 bits: a foreground of 16 or more carries into the background.
    static uint8_t Attribute(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>(bg * 16 + fg); }

    VideoMemory& Video() { return video_; }

    bool UnderDesqview = false;
    uint8_t StartMode = 3;
    bool ColourScreen = true;
    uint16_t ScreenMemory = 0xB800;
    uint8_t ScreenCols = VideoMemory::Cols;

private:
    void Run(int x, int y, int dx, int dy, uint8_t ch, uint8_t attr, int count);
    void AttrRun(int x, int y, uint8_t attr, int count);
    void Box(int x1, int y1, int x2, int y2, uint8_t style, uint8_t attr);
    void Shadow(int x1, int y1, int x2, int y2);
    // One operation done: the screen is drawn from now on and has changed.
    void Done();

    VideoMemory& video_;
    Console& console_;
    DosSystem& dos_;
    bool wrote_ = false;
};

}  // namespace qbx
