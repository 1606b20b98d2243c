#pragma once
// Shows the video memory on a terminal, in place on its normal screen: the first
// drawing call clears the terminal and draws all 25 rows (so the messages written
// before stand in the top rows); after that only changed cells are written, with
// short cursor moves and only the colour changes, at most every 40 ms and on every
// Flush. Characters go out as their code page 437 glyphs, in UTF-8 or in ASCII as the
// terminal's capabilities say, never as control bytes; without colours only reverse
// video (for light grey backgrounds) and blinking are used. The terminal's cursor is
// shown only while the video memory's cursor is visible, and then stands where that
// one is.
//
// A window of 24 rows shows rows 1 to 24; row 25 is never drawn there. A change of
// the window's size draws everything anew; a window smaller than 80 x 24 shows one
// line asking for a larger one instead, and the screen is held (nothing drawn, no key
// read) until the window is large enough again. At the end the last screen stays,
// with the cursor on the line below it — or on the last row shown, cleared, where
// the terminal has no row below the screen (24 or 25 rows), so that nothing scrolls.
#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/display_choice.h"
#include "platform/files/output_stream.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/video_memory.h"

namespace qbx {

// The terminal modes that drawing needs (no autowrap, no visible cursor), set and put
// back by whoever owns the terminal, and what it knows of the window.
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
    // True once after the window's size changed.
    virtual bool TakeResized() { return false; }
    // The window's size; 0 x 0 when not known (then it counts as large enough).
    virtual TerminalSize Size() const { return {}; }
    // Called on every change of the screen: raises Interrupted (terminal_ends.h) for
    // an interrupt the owner of the terminal noted, so that the run ends in order.
    virtual void CheckInterrupt() {}
    // The run is ending (its exit actions run): from now on a check no longer ends the
    // program.
    virtual void StopInterruptChecks() {}
};

class TerminalPresenter final : public Presenter {
public:
    static constexpr int64_t IntervalNanos = 40'000'000;

    TerminalPresenter(VideoMemory& video, OutputStream& out, TimeSource& time, ScreenModes* modes = nullptr,
                      const TerminalCaps& caps = {});

    void Changed() override;
    void Flush() override;
    bool Held() const override { return held_; }
    int ShownRows() const override;
    // The end of the run: what is pending is drawn, colours are reset and the cursor
    // is put where nothing scrolls. Nothing is drawn afterwards.
    void Finish();

    bool TakenOver() const { return taken_; }

    // The SGR sequence that turns the rendition of DOS attribute `from` into that of
    // `to`; from -1 (not known) sets all of it. Empty when nothing changes. Without
    // colour only reverse video and blinking are rendered.
    static std::string SgrChange(int from, uint8_t to, bool colour = true);
    // The UTF-8 of a code page 437 byte's glyph.
    static const std::string& Glyph(uint8_t c);
    // The line shown while the window is too small.
    static std::string SizeRequest(TerminalSize size);

private:
    static constexpr int Rows = VideoMemory::Rows;
    static constexpr int Cols = VideoMemory::Cols;

    // The terminal's state looked at before drawing; true when the screen may be drawn.
    bool Ready(bool& redraw);
    void TakeOver();
    void AskForLargerWindow();
    void Draw(bool everything);
    void MoveTo(int x, int y);
    void PlaceCursor();
    int64_t Now();
    // A size the terminal does not tell counts as large enough.
    bool Fits() const { return size_.cols == 0 || size_.rows == 0 || ShowsScreen(size_); }

    VideoMemory& video_;
    OutputStream& out_;
    TimeSource& time_;
    ScreenModes* modes_;
    TerminalCaps caps_;
    std::array<uint8_t, Rows * Cols * 2> shown_{};
    std::string buf_;
    int curX_ = 0, curY_ = 0;  // the terminal's cursor; 0 when not known
    int attr_ = -1;            // the colours in force on the terminal; -1 when not known
    TerminalSize size_;
    bool taken_ = false;
    bool held_ = false;  // the window is too small: the size request is shown
    bool finished_ = false;
    bool cursorShown_ = false;
    int64_t lastDraw_ = 0;
};

}  // namespace qbx
