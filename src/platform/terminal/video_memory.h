#pragma once
// The text screen's memory: 25 rows of 80 cells, each a character (code page 437)
// and its attribute, as at segment B800h. Cells outside the screen are not written.
// A presenter, when one is attached, is told of changes and shows them.
#include <array>
#include <cstdint>
#include <string>

namespace qbx {

class Presenter {
public:
    virtual ~Presenter() = default;
    // The screen changed; the presenter may show it now or later.
    virtual void Changed() = 0;
    // Show the screen as it is now (before a key read, a pause, the end).
    virtual void Flush() = 0;
    // The screen cannot be shown now (the window is too small for it): keys wait.
    virtual bool Held() const { return false; }
    // The rows of the screen the terminal shows, from the first; 0 for all of them.
    virtual int ShownRows() const { return 0; }
};

class VideoMemory {
public:
    static constexpr int Rows = 25;
    static constexpr int Cols = 80;

    VideoMemory() { Clear(0x07); }

    // The BIOS data area: 80 columns (0040:004Ah), video mode 3 (colour text). A test
    // may pose as a monochrome adapter (mode 7).
    uint8_t BiosColumns() const { return Cols; }
    uint8_t BiosMode() const { return mode_; }
    void SetBiosMode(uint8_t mode) { mode_ = mode; }

    // Byte offset ((y - 1) * 80 + (x - 1)) * 2 of the cell at column x, row y.
    void Put(int x, int y, uint8_t ch, uint8_t attr) {
        if (x < 1 || x > Cols || y < 1 || y > Rows) return;
        ++generation_;
        std::size_t o = Offset(x, y);
        cells_[o] = ch;
        cells_[o + 1] = attr;
    }
    void SetAttr(int x, int y, uint8_t attr) {
        if (x < 1 || x > Cols || y < 1 || y > Rows) return;
        ++generation_;
        cells_[Offset(x, y) + 1] = attr;
    }
    uint8_t Char(int x, int y) const { return InScreen(x, y) ? cells_[Offset(x, y)] : 0; }
    uint8_t Attr(int x, int y) const { return InScreen(x, y) ? cells_[Offset(x, y) + 1] : 0; }
    void Clear(uint8_t attr) {
        ++generation_;
        for (std::size_t i = 0; i < cells_.size(); i += 2) {
            cells_[i] = ' ';
            cells_[i + 1] = attr;
        }
    }
    const std::array<uint8_t, Rows * Cols * 2>& Cells() const { return cells_; }
    // For writing: the cells are written right after they are asked for, never through a
    // reference kept for later, so that the count below stays true.
    std::array<uint8_t, Rows * Cols * 2>& Cells() {
        ++generation_;
        return cells_;
    }
    // Counts every write and every handing out of the cells for writing: as long as it
    // stays the same, so do the cells.
    uint64_t Generation() const { return generation_; }
    // Row y as text (characters only), for tests and captures.
    std::string RowText(int y) const;

    // The first positioned drawing of the run (ClrScr, GotoXY, a direct write) turns
    // the screen on: from then on a terminal shows it, and messages are no longer
    // echoed as lines there.
    void MarkDrawing() { drawing_ = true; }
    bool DrawingStarted() const { return drawing_; }

    // The hardware cursor: where the text output stands, shown only when asked for
    // (an input field); hidden, a terminal shows no cursor at all.
    void SetCursorPosition(int x, int y) {
        cursorX_ = x;
        cursorY_ = y;
    }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
    bool CursorVisible() const { return cursorVisible_; }
    int CursorX() const { return cursorX_; }
    int CursorY() const { return cursorY_; }

    void SetPresenter(Presenter* p) { presenter_ = p; }
    void Changed() {
        if (presenter_ != nullptr) presenter_->Changed();
    }
    void Flush() {
        if (presenter_ != nullptr) presenter_->Flush();
    }
    bool ScreenHeld() const { return presenter_ != nullptr && presenter_->Held(); }
    // The rows from the first that can be seen: all 25, or 24 on a terminal of 24 rows.
    int ShownRows() const {
        const int shown = presenter_ != nullptr ? presenter_->ShownRows() : 0;
        return shown > 0 && shown < Rows ? shown : Rows;
    }

    static bool InScreen(int x, int y) { return x >= 1 && x <= Cols && y >= 1 && y <= Rows; }
    static std::size_t Offset(int x, int y) { return static_cast<std::size_t>(((y - 1) * Cols + (x - 1)) * 2); }

private:
    std::array<uint8_t, Rows * Cols * 2> cells_{};
    uint64_t generation_ = 0;
    uint8_t mode_ = 3;
    bool drawing_ = false;
    bool cursorVisible_ = false;
    int cursorX_ = 1, cursorY_ = 1;
    Presenter* presenter_ = nullptr;
};

}  // namespace qbx
