#pragma once
// The stack of open pop-up windows. Opening one saves the screen cells under it (and
// under its shadow) on the heap and draws its box; removing the top one puts the saved
// cells back. The text output's cursor and colours are neither used nor changed.
#include <cstdint>
#include <memory>

#include "platform/terminal/console.h"
#include "platform/runtime/counted_string.h"
#include "screen/direct_video.h"

namespace qbx {

// One saved rectangle: Width x Height cells, row after row, character then attribute.
struct ScreenSave {
    uint8_t Left = 0;
    uint8_t Top = 0;
    uint8_t Height = 0;
    uint8_t Width = 0;
    uint16_t Size = 0;
    std::unique_ptr<uint8_t[]> Buffer;  // null when no buffer is held
};

struct PopUpNode : ScreenSave {
    std::unique_ptr<PopUpNode> Next;  // the window opened before this one
};

class PopUpStack {
public:
    PopUpStack(DirectVideo& video, Console& console) : video_(video), console_(console) {}
    ~PopUpStack();
    PopUpStack(const PopUpStack&) = delete;
    PopUpStack& operator=(const PopUpStack&) = delete;

    // Module start-up: no window open, WinAllocFailed clear.
    void StartUp();

    // Corners (x1, y1) and (x2, y2); the shadow takes two more columns and one more row.
    // The saved rectangle is cut to the screen; one of no width or height (a right or
    // bottom edge before the left or top one) opens nothing and sets WinAllocFailed.
    void OpenPopUp(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style, uint8_t fg, uint8_t bg,
                   uint8_t shadow);
    // The title goes on the top frame row whether or not the window could be opened.
    void OpenTitledPopUp(const CountedString& title, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                         uint8_t fg, uint8_t bg, uint8_t shadow);
    // False, with the message told, when no pop-up is open: the caller cannot go on.
    [[nodiscard]] bool RemovePopUp();

    // The window-memory routines.
    void SaveArea(ScreenSave& node, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
    void RestoreArea(const ScreenSave& node);
    // False, with the message told, for a save that holds nothing (freed before).
    [[nodiscard]] bool WinFree(ScreenSave& node);

    uint16_t PopUpCount = 0;
    bool WinAllocFailed = false;
    const PopUpNode* PopUpTop() const { return top_.get(); }

private:
    DirectVideo& video_;
    Console& console_;
    std::unique_ptr<PopUpNode> top_;
};

}  // namespace qbx
