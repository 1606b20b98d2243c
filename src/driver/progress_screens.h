#pragma once
// The extraction modes' title screen and the four progress lines inside their pop-up:
// the clock with the directory's elapsed time (row 5), the directory count (row 7),
// the progress bar (row 9) and the status message (row 11). All of it goes through the
// text output, in the colours it sets; the progress lines stay left of the pop-up's
// right frame (column 80).
#include <array>
#include <cstdint>
#include <utility>

#include "platform/terminal/console.h"
#include "platform/runtime/counted_string.h"
#include "platform/runtime/dos_clock.h"
#include "screen/direct_video.h"

namespace qbx {

class ProgressScreens {
public:
    // The area being worked on, as the lines show it.
    struct AreaShown {
        CountedString name;        // on the directory count's line
        int32_t totalRecords = 0;  // the progress bar's whole
        DosTime startTime{0, 0, 0, 0};  // the clock's elapsed time counts from here
    };

    ProgressScreens(Console& console, DirectVideo& video, DosClock& clock)
        : console_(console), video_(video), clock_(clock) {}

    AreaShown& Area() { return area_; }

    void ShowTitleScreen();
    void ShowStatus(const CountedString& message) { ShowStatus(message.View()); }
    void ShowStatus(const char* message) { ShowStatus(std::string_view(message)); }
    void ShowStatus(std::string_view message);
    void ShowClock();
    // n entries of the area's records done.
    void ShowProgress(int32_t n);
    // A total of -1 shows as UNKNOWN.
    void ShowDirectoryCount(int32_t done, int32_t total);

    // Cells of the bar for n of total: n / total * 50, a half to the even neighbour.
    static int32_t BarLength(int32_t n, int32_t total);

    static constexpr const char* NodeAddress = "1:234/567";

private:
    // A progress line as it was last drawn. The walk redraws every line for every
    // entry, mostly with the same values: when the values and the colours in force
    // are those of the last drawing and the row still holds what it drew, drawing
    // again would change nothing, so only the cursor and colours it would leave are set.
    struct DrawnLine {
        bool valid = false;
        int64_t shown = 0;
        CountedString text;  // the message of the status line
        std::array<uint8_t, VideoMemory::Cols * 2> cells{};
        int x = 1, y = 1;
        uint8_t attr = 0;
        // The row before the drawing (the status line only).
        std::array<uint8_t, VideoMemory::Cols * 2> before{};
        // The video memory's count of writes when the row was last known to hold
        // `cells`: while the count stays, it does, and no comparison is needed.
        uint64_t generation = 0;
    };
    bool StillShown(DrawnLine& line, int row, int64_t shown, std::string_view text = {});
    void Remember(DrawnLine& line, int row, int64_t shown, std::string_view text = {});
    // The walk shows two messages in turn. A drawing is a matter of the row it is drawn
    // over, the colours in force and the message only, so a message drawn before over
    // the row as it stands now is put back as it came out then.
    bool DrawnBefore(DrawnLine& line, int row, int64_t shown, std::string_view text);
    // A progress line's drawing writes its own row only: the lines of the other rows
    // that were known to be on the screen before it still are.
    void CarryOver(uint64_t before, int row);
    const VideoMemory& Screen() const { return std::as_const(video_.Video()); }

    // Writes text up to column 79 of the cursor's row at most.
    void WriteInside(std::string_view text);

    Console& console_;
    DirectVideo& video_;
    DosClock& clock_;
    AreaShown area_;
    DrawnLine clockLine_, progressLine_;
    // The status line's last drawing and the one before it, which take turns.
    std::array<DrawnLine, 2> status_;
    std::size_t lastStatus_ = 0;
    // The console's count of message-row lines at the last status drawing.
    uint64_t messagesSeen_ = 0;
};

}  // namespace qbx
