/*
 * Draws text, runs, boxes and shadows straight into character-cell video memory. The Vid calls and
 * DrawBox build an attribute where they need one, put cells through Run or AttrRun, and end with
 * Done, which announces the whole drawing once. wrote_ carries the news between them that a cell
 * was touched. Box and Shadow leave Done to their callers, so a box with its shadow is announced
 * together. FillArea goes through the console's text output instead.
 */
#include "screen/direct_video.h"

#include <string_view>

namespace qbx {

void DirectVideo::InitScreen() {
    UnderDesqview = dos_.DesqviewCheck() != 0xFF;
    StartMode = video_.BiosMode();
    // Mode 7 is the monochrome text mode, whose memory is at segment B000; colour text is at B800.
    // The segment has to be chosen first, because the DESQview call takes it as its argument.
    ColourScreen = StartMode != 7;
    ScreenMemory = ColourScreen ? 0xB800 : 0xB000;
    // Under DESQview direct writes must land in the program's own virtual screen.
    if (UnderDesqview) ScreenMemory = dos_.DesqviewVideoBuffer(ScreenMemory);
    ScreenCols = video_.BiosColumns();
}

// Cells off the screen are skipped but still use up count, so a clipped run keeps its shape
// instead of sliding along. A count of 0 or less draws nothing, which Box relies on when a frame
// has no room inside.
void DirectVideo::Run(int x, int y, int dx, int dy, uint8_t ch, uint8_t attr, int count) {
    for (int i = 0; i < count; ++i, x += dx, y += dy) {
        if (!VideoMemory::InScreen(x, y)) continue;
        video_.Put(x, y, ch, attr);
        wrote_ = true;
    }
}

// Recolours cells and leaves their characters, which is how text under a shadow stays readable.
void DirectVideo::AttrRun(int x, int y, uint8_t attr, int count) {
    for (int i = 0; i < count; ++i, ++x) {
        if (!VideoMemory::InScreen(x, y)) continue;
        video_.SetAttr(x, y, attr);
        wrote_ = true;
    }
}

void DirectVideo::Done() {
    // A drawing that fell wholly off the screen changed nothing, so nothing is announced.
    if (!wrote_) return;
    wrote_ = false;
    video_.MarkDrawing();
    video_.Changed();
}

void DirectVideo::VidWriteStr(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, const CountedString& s) {
    uint8_t attr = Attribute(fg, bg);
    for (std::size_t i = 0; i < s.Length(); ++i)
        Run(x + static_cast<int>(i), y, 1, 0, static_cast<uint8_t>(s[i]), attr, 1);
    Done();
}

void DirectVideo::VidPutChar(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t ch) {
    Run(x, y, 1, 0, ch, Attribute(fg, bg), 1);
    Done();
}

void DirectVideo::VidHorizRun(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t ch, uint8_t count) {
    Run(x, y, 1, 0, ch, Attribute(fg, bg), count);
    Done();
}

void DirectVideo::VidVertRun(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t ch, uint8_t count) {
    Run(x, y, 0, 1, ch, Attribute(fg, bg), count);
    Done();
}

void DirectVideo::VidSetAttr(uint8_t x, uint8_t y, uint8_t fg, uint8_t bg, uint8_t count) {
    AttrRun(x, y, Attribute(fg, bg), count);
    Done();
}

void DirectVideo::VidWriteCentred(uint8_t x1, uint8_t y, uint8_t x2, uint8_t fg, uint8_t bg,
                                  const CountedString& s) {
    // Both end columns belong to the field. For columns 10 to 19, w is 10 and a string of 3 starts
    // at 10 + (5 - 1) = 14; the halves are rounded separately, so (w - len) / 2 would give 13. A
    // string longer than the field is cut to its first w characters and starts at x1.
    int w = x2 - x1 + 1;
    if (w <= 0) return;
    int len = static_cast<int>(s.Length());
    int x = x1;
    if (len > w)
        len = w;
    else
        x = x1 + (w / 2 - len / 2);
    uint8_t attr = Attribute(fg, bg);
    for (int i = 0; i < len; ++i) Run(x + i, y, 1, 0, static_cast<uint8_t>(s[static_cast<std::size_t>(i)]), attr, 1);
    Done();
}

void DirectVideo::VidFillRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
                              uint8_t ch) {
    uint8_t attr = Attribute(fg, bg);
    // Both corners are included; if x2 is below x1 or y2 below y1, no cell is drawn.
    for (int row = y1; row <= y2; ++row) Run(x1, row, 1, 0, ch, attr, x2 - x1 + 1);
    Done();
}

// The shadow lies outside the box, two columns wide on the right and one row deep below. For a box
// from 10,5 to 20,8 it covers columns 21 and 22 on rows 6 to 9, and columns 12 to 22 on row 9.
void DirectVideo::Shadow(int x1, int y1, int x2, int y2) {
    constexpr uint8_t shadow = 0x08;
    for (int row = y1 + 1; row <= y2 + 1; ++row) AttrRun(x2 + 1, row, shadow, 2);
    AttrRun(x1 + 2, y2 + 1, shadow, x2 - x1 + 1);
}

void DirectVideo::VidShadow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    Shadow(x1, y1, x2, y2);
    Done();
}

// f holds the four corners (top left, top right, bottom left, bottom right), then the horizontal
// and the vertical edge. Edges run between the corners, hence the lengths less 1, and the inside
// is cleared to spaces.
void DirectVideo::Box(int x1, int y1, int x2, int y2, uint8_t style, uint8_t attr) {
    // A style the table does not have draws the single frame.
    const auto& f = FrameStyles[style < FrameStyles.size() ? style : 0];
    Run(x1, y1, 1, 0, f[0], attr, 1);
    Run(x2, y1, 1, 0, f[1], attr, 1);
    Run(x1, y2, 1, 0, f[2], attr, 1);
    Run(x2, y2, 1, 0, f[3], attr, 1);
    Run(x1 + 1, y1, 1, 0, f[4], attr, x2 - x1 - 1);
    Run(x1 + 1, y2, 1, 0, f[4], attr, x2 - x1 - 1);
    Run(x1, y1 + 1, 0, 1, f[5], attr, y2 - y1 - 1);
    Run(x2, y1 + 1, 0, 1, f[5], attr, y2 - y1 - 1);
    for (int row = y1 + 1; row <= y2 - 1; ++row) Run(x1 + 1, row, 1, 0, ' ', attr, x2 - x1 - 1);
}

void DirectVideo::DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style, uint8_t fg, uint8_t bg,
                          uint8_t shadow) {
    Box(x1, y1, x2, y2, style, Attribute(fg, bg));
    if (shadow != 0) Shadow(x1, y1, x2, y2);
    Done();
}

void DirectVideo::FillArea(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t fg, uint8_t bg,
                           uint8_t ch) {
    // The colour calls below change the console's current attribute, so it is kept here and put
    // back at the end for whatever is written next.
    uint8_t saved = console_.TextAttr();
    console_.TextColor(fg);
    console_.TextBackground(bg);
    const char c = static_cast<char>(ch);
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            // The text output ignores a move off the screen, and would then write
            // wherever its cursor was.
            if (!VideoMemory::InScreen(col, row)) continue;
            console_.GotoXY(col, row);
            console_.Write(std::string_view(&c, 1));
        }
    }
    console_.SetTextAttr(saved);
}

}  // namespace qbx
