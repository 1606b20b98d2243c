#pragma once
// The run-time's text output: a cursor and a colour attribute over the video memory,
// with GotoXY, Write, WriteLn (wrapping at column 80, scrolling at row 25), ClrScr,
// ClrEol, TextColor and TextBackground.
//
// Two kinds of call: positioned drawing (screen only) and messages — what the program
// writes "as a line on the screen". Messages go to the screen too and are echoed to
// standard output as lines wherever the screen is not shown: always in line mode, and
// on a terminal until the first drawing call, there in their colours. Echoed text is
// UTF-8 or ASCII as the terminal's capabilities say, and never holds a control byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/display_choice.h"
#include "platform/files/output_stream.h"
#include "platform/terminal/video_memory.h"

namespace qbx {

// Every message the program adds on standard error starts with this; the texts the
// program has always written (and the reports that carry DOS codes) stay as they were.
inline constexpr std::string_view kMessagePrefix = "quillbox: ";

// A row of the screen that takes the messages while the screen is shown (the status
// row inside a progress box): each line replaces the one before it, cut at the last
// column and with the rest of the row blanked, so that no message moves the cursor,
// wraps, breaks a frame or scrolls the screen.
struct MessageRow {
    int row = 11;
    int first = 3, last = 79;  // the columns
    uint8_t attr = 0x1F;
    // The error messages shown there are written again, whole, on the error stream
    // once the screen is left (WriteKeptErrors), where they stay readable.
    bool keepErrors = false;
};

class Console {
public:
    Console(VideoMemory& video, OutputStream& out, bool lineMode)
        : video_(video), out_(out), err_(out), lineMode_(lineMode) {}
    // Error messages are echoed to `errors` (standard error) instead.
    Console(VideoMemory& video, OutputStream& out, OutputStream& errors, bool lineMode)
        : video_(video), out_(out), err_(errors), lineMode_(lineMode) {}
    // Line mode unless the display draws the screen; the glyphs of its terminal, and
    // colours only where standard output is that terminal and colours are wanted.
    Console(VideoMemory& video, OutputStream& out, OutputStream& errors, const DisplayChoice& display)
        : video_(video), out_(out), err_(errors), lineMode_(!display.terminal), glyphs_(display.caps.glyphs),
          colouredEcho_(display.outputIsTerminal && display.caps.colour) {}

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

    // A line of its own: one that MessagePart left open ends first, where it is echoed.
    void Message(std::string_view line);
    // A message that reports a failure: where messages are echoed, it goes to the
    // error stream, after any open line has ended.
    void ErrorMessage(std::string_view line);
    // The start of a line (a "Please wait") that the next message's line ends.
    void MessagePart(std::string_view text);
    // A question whose answer the next message writes on the same line.
    void Prompt(std::string_view text);
    // What only tells how the run goes (a start line, a per-directory line, a "Please
    // wait"): a message, or nothing at all in a quiet run.
    void Notice(std::string_view line) {
        if (!quiet_) Message(line);
    }
    void NoticePart(std::string_view text) {
        if (!quiet_) MessagePart(text);
    }
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    // The last line ErrorMessage was given: what a run that stops at once last said.
    const std::string& LastError() const { return lastError_; }
    bool Quiet() const { return quiet_; }
    // Ends a message line left open (at the end of the run).
    void FinishMessages();

    // From now on, while the screen is shown, messages go on this row; none: at the
    // cursor, as the run-time writes them.
    void SetMessageRow(std::optional<MessageRow> row) { messageRow_ = row; }
    const std::optional<MessageRow>& CurrentMessageRow() const { return messageRow_; }
    // Counts the lines drawn on a message row, so that what draws there in its own
    // way knows when a message came in between.
    uint64_t MessageRowWrites() const { return messageRowWrites_; }
    // Text on a row: cut at the last column, the rest of the row blanked, the cursor
    // and the colours in force left as they are.
    void ShowOnRow(const MessageRow& row, std::string_view text);
    // An error message the program adds: on standard error — in line mode, and when a
    // message row's line is told again after the screen — it starts with
    // kMessagePrefix; on the screen, where room is short, it does not.
    void AddedError(std::string_view line);
    // An error the screen shows in a form of its own, kept to be written whole on the
    // error stream once the screen is left (where messages are echoed, nothing).
    void KeepError(std::string_view line) {
        if (!Echoing()) keptErrors_.emplace_back(line);
    }
    // Writes the error messages kept on the error stream; called once the screen has
    // been left.
    void WriteKeptErrors();

    bool LineMode() const { return lineMode_; }
    VideoMemory& Video() { return video_; }
    // Shows the screen now, where a terminal shows it.
    void Flush() { video_.Flush(); }

private:
    enum class OpenLine { None, Part, Prompt };

    bool Echoing() const { return lineMode_ || !video_.DrawingStarted(); }
    // A message the screen shows on its message row; false when there is none. An
    // error is kept as `told`.
    bool OnMessageRow(std::string_view line, bool error, std::string_view told);
    std::string EchoText(std::string_view text) const;
    void EchoPart(std::string_view text, OpenLine kind);
    void PutChar(char c);
    void PutText(std::string_view text);
    void NewLine();
    void ScrollUp();

    VideoMemory& video_;
    OutputStream& out_;
    OutputStream& err_;
    bool lineMode_;
    GlyphSet glyphs_ = GlyphSet::Utf8;
    bool colouredEcho_ = true;  // on a terminal, echoed messages keep their colours
    bool quiet_ = false;
    std::string lastError_;
    int x_ = 1, y_ = 1;
    uint8_t attr_ = 0x07;
    OpenLine open_ = OpenLine::None;  // an echoed message line still waits for its end
    std::optional<MessageRow> messageRow_;
    uint64_t messageRowWrites_ = 0;
    std::vector<std::string> keptErrors_;
};

}  // namespace qbx
