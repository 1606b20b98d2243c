#pragma once
// The run-time's text output: a cursor and a colour attribute over the video memory,
// with GotoXY, Write, WriteLn (wrapping at column 80, scrolling at row 25), ClrScr,
// ClrEol, TextColor and TextBackground.
//
// Two kinds of call: positioned drawing (screen only) and messages — what the program
// writes "as a line on the screen". Messages go to the screen too and are echoed to
// standard output as lines wherever the screen is not shown: always in line mode, and
// on a terminal until the first drawing call, there in their colours.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_stream.h"
#include "platform/video_memory.h"

namespace qbx {

class Console {
public:
    Console(VideoMemory& video, OutputStream& out, bool lineMode)
        : video_(video), out_(out), err_(out), lineMode_(lineMode) {}
    // Error messages are echoed to `errors` (standard error) instead.
    Console(VideoMemory& video, OutputStream& out, OutputStream& errors, bool lineMode)
        : video_(video), out_(out), err_(errors), lineMode_(lineMode) {}

    void GotoXY(int x, int y);
    int WhereX() const { return x_; }
    int WhereY() const { return y_; }
    void Write(std::string_view text);
    void WriteLn(std::string_view text = {});
    void ClrScr();
    void ClrEol();
    // A foreground above 15 is that colour mod 16, blinking; the background is kept.
    void TextColor(uint8_t colour);
    // A background above 7 counts as that colour minus 8; the foreground is kept.
    void TextBackground(uint8_t colour);
    uint8_t TextAttr() const { return attr_; }
    void SetTextAttr(uint8_t attr) { attr_ = attr; }

    void Message(std::string_view line);
    // A message that reports a failure: where messages are echoed, it goes to the
    // error stream.
    void ErrorMessage(std::string_view line);
    void MessagePart(std::string_view text);
    // Ends a message line left open (at the end of the run).
    void FinishMessages();

    bool LineMode() const { return lineMode_; }
    VideoMemory& Video() { return video_; }
    // Shows the screen now, where a terminal shows it.
    void Flush() { video_.Flush(); }

private:
    bool Echoing() const { return lineMode_ || !video_.DrawingStarted(); }
    std::string EchoText(std::string_view text) const;
    void PutChar(char c);
    void PutText(std::string_view text);
    void NewLine();
    void ScrollUp();

    VideoMemory& video_;
    OutputStream& out_;
    OutputStream& err_;
    bool lineMode_;
    int x_ = 1, y_ = 1;
    uint8_t attr_ = 0x07;
    bool lineOpen_ = false;  // an echoed message line still waits for its end
};

}  // namespace qbx
