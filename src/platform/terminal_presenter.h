#pragma once
// Shows the video memory on a terminal, in place on its normal screen: the first
// drawing call clears the terminal and draws all 25 rows (so the messages written
// before stand in the top rows); after that only changed cells are written, with
// short cursor moves and only the colour changes, at most every 40 ms and on every
// Flush. Characters go out as the UTF-8 of their code page 437 glyphs, control codes
// included, so no cell ever sends a control byte. At the end the last screen stays
// and the cursor is put on the line below it. The terminal's cursor is shown only
// while the video memory's cursor is visible, and then stands where that one is.
#include <array>
#include <cstdint>
#include <string>

#include "platform/output_stream.h"
#include "platform/time_source.h"
#include "platform/video_memory.h"

namespace qbx {

// The terminal modes that drawing needs (no autowrap, no visible cursor), set and put
// back by whoever owns the terminal.
class ScreenModes {
public:
    virtual ~ScreenModes() = default;
    // Before the first drawing.
    virtual void EnterScreen() = 0;
    // After the cursor was put below the screen, at the end.
    virtual void LeaveScreen() = 0;
    // True once after the program was stopped and continued: the terminal may show
    // anything by now, so the screen is drawn anew.
    virtual bool TakeResumed() = 0;
    // Called on every change of the screen: may end the program in order (an
    // interrupt noted by the owner of the terminal).
    virtual void CheckInterrupt() {}
};

class TerminalPresenter final : public Presenter {
public:
    static constexpr int64_t IntervalNanos = 40'000'000;

    TerminalPresenter(VideoMemory& video, OutputStream& out, TimeSource& time, ScreenModes* modes = nullptr);

    void Changed() override;
    void Flush() override;
    // The end of the run: what is pending is drawn, colours are reset and the cursor
    // goes to the start of the line below the screen. Nothing is drawn afterwards.
    void Finish();

    bool TakenOver() const { return taken_; }

    // The SGR sequence that turns the colours of DOS attribute `from` into those of
    // `to`; from -1 (not known) sets all of them. Empty when nothing changes.
    static std::string SgrChange(int from, uint8_t to);
    // The UTF-8 of a code page 437 byte's glyph.
    static const std::string& Glyph(uint8_t c);

private:
    static constexpr int Rows = VideoMemory::Rows;
    static constexpr int Cols = VideoMemory::Cols;

    void TakeOver();
    void Draw(bool everything);
    void MoveTo(int x, int y);
    void PlaceCursor();
    int64_t Now();

    VideoMemory& video_;
    OutputStream& out_;
    TimeSource& time_;
    ScreenModes* modes_;
    std::array<uint8_t, Rows * Cols * 2> shown_{};
    std::string buf_;
    int curX_ = 0, curY_ = 0;  // the terminal's cursor; 0 when not known
    int attr_ = -1;            // the colours in force on the terminal; -1 when not known
    bool taken_ = false;
    bool finished_ = false;
    bool cursorShown_ = false;
    int64_t lastDraw_ = 0;
};

}  // namespace qbx
