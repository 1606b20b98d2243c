/*
 * Draws the title screen and the progress lines through the console, and avoids redrawing lines
 * that have not changed. The clock, progress and status lines take the same path: StillShown ends
 * the call early if the row is current; otherwise the line is drawn, Remember records the result
 * and CarryOver keeps the other rows' records valid. The status line also tries DrawnBefore, which
 * restores an earlier drawing. Callers set the area through Area() first, since the clock, the bar
 * and the directory count read it.
 */
#include "driver/progress_screens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace qbx {
namespace {

constexpr uint8_t Blue = 1, Red = 4, Magenta = 5, LightGrey = 7, LightCyan = 11, White = 15;
// The pop-up's right frame is in column 80; writing there would also wrap the cursor.
constexpr int LastInside = 79;

// Pads to two characters with a blank, not a zero: 7 gives " 7", while 123 stays as it is.
std::string RightAligned2(int v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
    return s;
}

}  // namespace

bool ProgressScreens::StillShown(DrawnLine& line, int row, int64_t shown, std::string_view text) {
    if (!line.valid || line.shown != shown || line.text.View() != text) return false;
    const VideoMemory& screen = Screen();
    // A changed count only says that something was written somewhere. The row's cells are then
    // compared, and if they are equal the new count is taken, so the next call can skip the
    // comparison.
    if (line.generation != screen.Generation()) {
        const std::size_t start = VideoMemory::Offset(1, row);
        if (std::memcmp(&screen.Cells()[start], line.cells.data(), line.cells.size()) != 0) return false;
        line.generation = screen.Generation();
    }
    console_.GotoXY(line.x, line.y);
    console_.SetTextAttr(line.attr);
    // The screen may still show an earlier change that waits for the presenter.
    video_.Video().Changed();
    return true;
}

bool ProgressScreens::DrawnBefore(DrawnLine& line, int row, int64_t shown, std::string_view text) {
    if (!line.valid || line.shown != shown || line.text.View() != text) return false;
    const std::size_t start = VideoMemory::Offset(1, row);
    // The row must be exactly what the earlier drawing started from, because that drawing may have
    // left some of its cells untouched.
    if (std::memcmp(&Screen().Cells()[start], line.before.data(), line.before.size()) != 0) return false;
    std::memcpy(&video_.Video().Cells()[start], line.cells.data(), line.cells.size());
    // Read after the copy, so that any change of the count made by the copy is included.
    line.generation = Screen().Generation();
    console_.GotoXY(line.x, line.y);
    console_.SetTextAttr(line.attr);
    video_.Video().Changed();
    return true;
}

// Call it right after drawing: it reads the row back from the screen and takes the cursor and
// colours the drawing left. `shown` must be worked out before drawing, because it holds the
// colours in force at the start.
void ProgressScreens::Remember(DrawnLine& line, int row, int64_t shown, std::string_view text) {
    std::memcpy(line.cells.data(), &Screen().Cells()[VideoMemory::Offset(1, row)], line.cells.size());
    line.generation = Screen().Generation();
    line.valid = true;
    line.shown = shown;
    line.text = text;
    line.x = console_.WhereX();
    line.y = console_.WhereY();
    line.attr = console_.TextAttr();
}

void ProgressScreens::CarryOver(uint64_t before, int row) {
    const uint64_t now = Screen().Generation();
    const std::pair<DrawnLine*, int> lines[] = {
        {&clockLine_, 5}, {&progressLine_, 9}, {&status_[0], 11}, {&status_[1], 11}};
    // Only a line that was current just before the drawing moves on. With a count going from 40 to
    // 47, a line at 40 becomes 47; one at 35 stays and has its cells compared next time.
    for (const auto& [line, at] : lines)
        if (at != row && line->generation == before) line->generation = now;
}

void ProgressScreens::WriteInside(std::string_view text) {
    // Counts the cursor's own column: at column 70 there is room for 10 characters, 70 to 79.
    const int room = LastInside + 1 - console_.WhereX();
    if (room <= 0) return;
    console_.Write(text.substr(0, static_cast<std::size_t>(room)));
}

void ProgressScreens::ShowTitleScreen() {
    console_.TextBackground(LightGrey);
    console_.ClrScr();
    video_.FillArea(2, 1, 24, 80, Blue, LightGrey, 0xB0);
    console_.GotoXY(22, 1);
    console_.SetTextAttr(0x74);
    console_.Write("SearchLight");
    console_.SetTextAttr(0x71);
    console_.Write(" File Description Extractor");
    console_.WriteLn();
    console_.GotoXY(27, 17);
    console_.SetTextAttr(0x74);
    console_.Write("By Orvanex");
    console_.WriteLn();
    // Ends before column 80: the last cell of row 25 would scroll the screen.
    console_.GotoXY(7, 25);
    console_.SetTextAttr(0x70);
    console_.Write(std::string("For the latest version of this program, freq QUILLBOX from ") + NodeAddress);
    console_.SetTextAttr(0x0F);
}

void ProgressScreens::ShowStatus(std::string_view message) {
    const int64_t shown = console_.TextAttr();
    if (StillShown(status_[lastStatus_], 11, shown, message)) return;
    // Either way the drawing before the last becomes the last.
    lastStatus_ ^= 1;
    DrawnLine& line = status_[lastStatus_];
    const uint64_t before = Screen().Generation();
    if (DrawnBefore(line, 11, shown, message)) {
        CarryOver(before, 11);
        return;
    }
    // Taken before the first write, since DrawnBefore later compares the row with this state.
    std::memcpy(line.before.data(), &Screen().Cells()[VideoMemory::Offset(1, 11)], line.before.size());
    console_.GotoXY(3, 11);
    console_.TextColor(Red);
    console_.Write("Status : ");
    console_.TextColor(White);
    WriteInside(message);
    // Blanks what a longer previous message left.
    WriteInside("                             ");
    // A problem or warning on the row since the last status may be longer still: the
    // status takes the row up to the frame.
    if (console_.MessageRowWrites() != messagesSeen_) {
        // From column 60 this writes 20 blanks, ending at column 79.
        const int rest = LastInside + 1 - console_.WhereX();
        if (rest > 0) console_.Write(std::string(static_cast<std::size_t>(rest), ' '));
    }
    messagesSeen_ = console_.MessageRowWrites();
    console_.WriteLn();
    Remember(line, 11, shown, message);
    CarryOver(before, 11);
}

void ProgressScreens::ShowClock() {
    DosTime now = clock_.GetTime();
    const int hour = now.hour;
    const int minute = now.minute;
    // Whole minutes; the seconds are ignored. A start at 23:50 seen at 00:10 gives 10 - 1430 =
    // -1420, which the added day turns into 20.
    int elapsed = (hour * 60 + minute) - (area_.startTime.hour * 60 + area_.startTime.minute);
    // A directory that runs past midnight.
    if (elapsed < 0) elapsed += 24 * 60;
    // Packs everything the line depends on into one number. Elapsed stays below 1440, so it fits
    // under the factor 10000, and the colours take the low eight bits. At 14:05 with 65 minutes
    // elapsed, the part above the colours is 8450065.
    const int64_t shown = ((int64_t{hour} * 60 + minute) * 10000 + elapsed) << 8 | console_.TextAttr();
    if (StillShown(clockLine_, 5, shown)) return;
    const uint64_t before = Screen().Generation();
    console_.GotoXY(3, 5);
    console_.TextColor(LightGrey);
    console_.Write("Time :   ");
    console_.TextColor(White);
    // 15:04 shows as " 3 : 4 p.m."; hour 12 stays 12, and hour 0 shows as 0 with a.m.
    const int shownHour = hour > 12 ? hour - 12 : hour;
    console_.Write(RightAligned2(shownHour) + " :" + RightAligned2(minute) + (hour >= 12 ? " p.m." : " a.m."));
    console_.TextColor(LightGrey);
    console_.Write("      Elapsed :   ");
    console_.TextColor(White);
    console_.Write(RightAligned2(elapsed / 60) + ":" + RightAligned2(elapsed % 60));
    console_.WriteLn();
    Remember(clockLine_, 5, shown);
    CarryOver(before, 5);
}

// 1 of 4 is 12.5 and gives 12; 3 of 4 is 37.5 and gives 38. An empty area gives 0 instead of a
// division by zero.
int32_t ProgressScreens::BarLength(int32_t n, int32_t total) {
    if (total == 0) return 0;
    // The default rounding mode takes a half to the even neighbour.
    double k = std::nearbyint(static_cast<double>(n) / static_cast<double>(total) * 100.0 / 2.0);
    // A count far above a small total could pass the range of int32_t, where the cast is
    // undefined.
    k = std::clamp(k, -2.0e9, 2.0e9);
    return static_cast<int32_t>(k);
}

void ProgressScreens::ShowProgress(int32_t n) {
    const int32_t k = BarLength(n, area_.totalRecords);
    // Keyed on the bar's length, not on n, so entries that do not lengthen the bar cost no
    // drawing.
    const int64_t shown = int64_t{k} << 8 | console_.TextAttr();
    if (StillShown(progressLine_, 9, shown)) return;
    const uint64_t before = Screen().Generation();
    console_.GotoXY(3, 9);
    console_.TextColor(Magenta);
    console_.Write("Done : ");
    console_.TextColor(White);
    console_.TextBackground(White);
    // Twice the cells, so it moves in steps of two: 17 cells show 34%. The 64-bit product holds
    // even the clamped extremes.
    const std::string percent = "  " + std::to_string(2 * static_cast<int64_t>(k)) + "%  ";
    // A count above the total lengthens the bar past 50 cells; it stops where the
    // percentage would no longer fit inside the pop-up.
    const int room = LastInside + 1 - console_.WhereX() - static_cast<int>(percent.size());
    // The bar starts at column 10. With k = 70 the text "  140%  " takes 8 cells, so the bar stops
    // at 62 and the text ends at column 79.
    const int blocks = std::clamp<int>(k, 0, std::max(room, 0));
    console_.Write(std::string(static_cast<std::size_t>(blocks), '\xDB'));
    console_.TextBackground(Blue);
    // Fills the bar up to 50 cells: 17 done leave 33. A negative k draws no blocks and all 50 of
    // these.
    if (k < 50) console_.Write(std::string(static_cast<std::size_t>(50 - std::max(k, 0)), '\xB1'));
    WriteInside(percent);
    Remember(progressLine_, 9, shown);
    CarryOver(before, 9);
}

// Draws on every call and keeps no record. It does not call CarryOver either, so if its writes
// move the count, the other lines compare their cells at their next call.
void ProgressScreens::ShowDirectoryCount(int32_t done, int32_t total) {
    console_.TextBackground(Blue);
    console_.GotoXY(3, 7);
    console_.TextColor(LightCyan);
    console_.Write("Directories done : ");
    console_.TextColor(White);
    WriteInside(std::to_string(done) + (total == -1 ? std::string(" of UNKNOWN") : " of " + std::to_string(total)));
    console_.TextColor(LightCyan);
    WriteInside("  Present Dir : ");
    console_.TextColor(White);
    WriteInside(area_.name.View());
    // Blanks what a longer earlier name left, up to the frame.
    const int rest = LastInside + 1 - console_.WhereX();
    if (rest > 0) console_.Write(std::string(static_cast<std::size_t>(rest), ' '));
}

}  // namespace qbx
