/*
 * Keeps a linked stack of saved screen rectangles, newest first, and draws a window over each.
 * Opening copies the cells into a new node before the box is drawn, so the copy holds what lay
 * underneath; removing unlinks the top node, copies its cells back and frees them. Windows
 * therefore come off in the reverse of their opening order, since a saved copy may itself contain
 * parts of the windows below it.
 */
#include "screen/popup_stack.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qbx {

PopUpStack::~PopUpStack() {
    // Unlinked one by one, so no chain of destructors recurses.
    while (top_) top_ = std::move(top_->Next);
}

// Drops the saved windows without putting their cells back, so whatever they drew stays on the
// screen.
void PopUpStack::StartUp() {
    PopUpCount = 0;
    WinAllocFailed = false;
    while (top_) top_ = std::move(top_->Next);
}

void PopUpStack::OpenPopUp(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style, uint8_t fg, uint8_t bg,
                           uint8_t shadow) {
    WinAllocFailed = false;
    auto node = std::make_unique<PopUpNode>();
    if (shadow != 0)
        SaveArea(*node, x1, y1, static_cast<uint8_t>(x2 + 2), static_cast<uint8_t>(y2 + 1));
    else
        SaveArea(*node, x1, y1, x2, y2);
    // A failed save leaves the stack, the count and the screen untouched; the unlinked node is
    // freed on return.
    if (WinAllocFailed) return;
    node->Next = std::move(top_);
    top_ = std::move(node);
    video_.DrawBox(x1, y1, x2, y2, style, fg, bg, shadow);
    ++PopUpCount;
}

void PopUpStack::OpenTitledPopUp(const CountedString& title, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                                 uint8_t style, uint8_t fg, uint8_t bg, uint8_t shadow) {
    OpenPopUp(x1, y1, x2, y2, style, fg, bg, shadow);
    video_.VidWriteCentred(x1, y1, x2, fg, bg, title);
}

void PopUpStack::SaveArea(ScreenSave& node, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    // Nothing off the screen is ever drawn, so the rectangle is cut to the screen.
    // Edges are taken as signed: a reversed rectangle is empty instead of wrapping
    // round to a width of some 250 columns.
    const int left = std::max<int>(x1, 1);
    const int top = std::max<int>(y1, 1);
    // Both edges are inclusive, hence the + 1. On a screen of 80 columns, x1 = 70 and x2 = 82 give
    // 80 + 1 - 70 = 11 columns.
    const int width = std::min<int>(x2, VideoMemory::Cols) + 1 - left;
    const int height = std::min<int>(y2, VideoMemory::Rows) + 1 - top;
    node.Buffer.reset();
    if (width <= 0 || height <= 0) {
        node.Left = x1;
        node.Top = y1;
        node.Width = node.Height = 0;
        node.Size = 0;
        WinAllocFailed = true;
        return;
    }
    node.Left = static_cast<uint8_t>(left);
    node.Top = static_cast<uint8_t>(top);
    node.Width = static_cast<uint8_t>(width);
    node.Height = static_cast<uint8_t>(height);
    // Two bytes a cell: a full screen of 80 by 25 takes 4000.
    node.Size = static_cast<uint16_t>(width * height * 2);
    node.Buffer = std::make_unique<uint8_t[]>(node.Size);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
    const uint8_t* cells = std::as_const(video_.Video()).Cells().data();
    uint8_t* out = node.Buffer.get();
    for (int r = top; r < top + height; ++r, out += rowBytes)
        std::memcpy(out, cells + VideoMemory::Offset(left, r), rowBytes);
    WinAllocFailed = false;
}

void PopUpStack::RestoreArea(const ScreenSave& node) {
    if (!node.Buffer) return;
    VideoMemory& screen = video_.Video();
    const std::size_t rowBytes = static_cast<std::size_t>(node.Width) * 2;
    const uint8_t* in = node.Buffer.get();
    for (int r = node.Top; r < node.Top + node.Height; ++r, in += rowBytes)
        std::memcpy(screen.Cells().data() + VideoMemory::Offset(node.Left, r), in, rowBytes);
    screen.MarkDrawing();
    screen.Changed();
}

bool PopUpStack::WinFree(ScreenSave& node) {
    if (!node.Buffer) {
        console_.ErrorMessage("WinFree: Attempted deallocation of a null pointer.");
        return false;
    }
    node.Buffer.reset();
    return true;
}

bool PopUpStack::RemovePopUp() {
    // PopUpCount is public and can be changed apart from the chain, so both are tested.
    if (PopUpCount == 0 || !top_) {
        console_.ErrorMessage("RemovePopUp: No pop-up boxes to remove!");
        return false;
    }
    // The node is taken out of top_ first, so that its Next can move into top_ while its buffer is
    // still needed for the restore.
    std::unique_ptr<PopUpNode> node = std::move(top_);
    top_ = std::move(node->Next);
    RestoreArea(*node);
    const bool freed = WinFree(*node);
    --PopUpCount;
    return freed;
}

}  // namespace qbx
