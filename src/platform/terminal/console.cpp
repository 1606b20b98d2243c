/*
 * Draws text into video memory at a cursor kept here, and copies messages to the output or error
 * stream while echoing is on. A message is first offered to the message row, which takes it only
 * when one is set and echoing is off; otherwise it goes to the screen and, with echoing, to a
 * stream. An echoed line may be left open by a part or a prompt, and open_ remembers which, so
 * that later output knows whether to end it.
 */
#include "platform/terminal/console.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/cp437.h"
#include "platform/terminal/terminal_presenter.h"

namespace qbx {

void Console::GotoXY(int x, int y) {
    // A position off the screen is ignored whole: the cursor stays where it was, in both
    // directions.
    if (x < 1 || x > VideoMemory::Cols || y < 1 || y > VideoMemory::Rows) return;
    video_.MarkDrawing();
    x_ = x;
    y_ = y;
    video_.SetCursorPosition(x_, y_);
}

void Console::ScrollUp() {
    auto& cells = video_.Cells();
    constexpr std::size_t row = VideoMemory::Cols * 2;
    // The rows overlap their new places, which memmove allows and memcpy does not. The last row
    // still holds its old text until the loop below blanks it in the current colours.
    std::memmove(cells.data(), cells.data() + row, cells.size() - row);
    for (int x = 1; x <= VideoMemory::Cols; ++x) video_.Put(x, VideoMemory::Rows, ' ', attr_);
}

void Console::NewLine() {
    x_ = 1;
    if (y_ == VideoMemory::Rows)
        ScrollUp();
    else
        ++y_;
}

void Console::PutChar(char c) {
    switch (c) {
        case '\r': x_ = 1; return;
        case '\n':
            // A line feed moves down and keeps the column; only NewLine also returns to column 1.
            if (y_ == VideoMemory::Rows) ScrollUp(); else ++y_;
            return;
        case '\b':
            if (x_ > 1) --x_;
            return;
        case '\a': return;
        default: break;
    }
    video_.Put(x_, y_, static_cast<uint8_t>(c), attr_);
    // The cursor wraps as soon as the last column is filled, so WriteLn of a full row from column
    // 1 moves down twice and leaves an empty row.
    if (x_ == VideoMemory::Cols)
        NewLine();
    else
        ++x_;
}

void Console::PutText(std::string_view text) {
    // Text that ends before the last column and holds none of the characters that move
    // the cursor goes straight into the row: the same cells, without a call per cell.
    const bool plain = text.size() <= static_cast<std::size_t>(VideoMemory::Cols - x_) &&
                       std::none_of(text.begin(), text.end(),
                                    [](char c) { return c == '\r' || c == '\n' || c == '\b' || c == '\a'; });
    if (!plain) {
        for (char c : text) PutChar(c);
        return;
    }
    auto& cells = video_.Cells();
    std::size_t o = VideoMemory::Offset(x_, y_);
    for (char c : text) {
        cells[o] = static_cast<uint8_t>(c);
        cells[o + 1] = attr_;
        o += 2;
    }
    // The length test above keeps this at the last column or before it, so no wrap is needed: with
    // 80 columns, two characters at column 78 end at 80.
    x_ += static_cast<int>(text.size());
}

void Console::Write(std::string_view text) {
    PutText(text);
    // PutText moves only x_ and y_; the screen's cursor follows once, after the whole text.
    video_.SetCursorPosition(x_, y_);
    video_.Changed();
}

void Console::WriteLn(std::string_view text) {
    PutText(text);
    NewLine();
    video_.SetCursorPosition(x_, y_);
    video_.Changed();
}

void Console::ClrScr() {
    video_.MarkDrawing();
    video_.Clear(attr_);
    x_ = 1;
    y_ = 1;
    video_.SetCursorPosition(x_, y_);
    video_.Changed();
}

void Console::ClrEol() {
    for (int x = x_; x <= VideoMemory::Cols; ++x) video_.Put(x, y_, ' ', attr_);
    video_.Changed();
}

void Console::TextColor(uint8_t colour) {
    // The low four bits are the text colour, the next three the background, and the top bit is set
    // by a colour above 15: 07h with colour 20 becomes 84h.
    attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void Console::TextBackground(uint8_t colour) {
    // The text colour and the top bit stay: 07h with background 1 becomes 17h.
    attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

std::string Console::EchoText(std::string_view text) const {
    std::string out = Cp437ToText(text, glyphs_);
    // A terminal shows a message in its colours; the usual light grey on black stays
    // the terminal's own plain text.
    if (lineMode_ || !colouredEcho_ || attr_ == 0x07 || out.empty()) return out;
    // The closing reset keeps the colours from running on into whatever the terminal shows next.
    return TerminalPresenter::SgrChange(-1, attr_) + out + "\x1b[0m";
}

void Console::ShowOnRow(const MessageRow& row, std::string_view text) {
    const int first = std::max(row.first, 1), last = std::min(row.last, VideoMemory::Cols);
    for (int x = first; x <= last; ++x) {
        const auto i = static_cast<std::size_t>(x - first);
        // Spaces after the text wipe the rest of a longer message before it, and text past the
        // row's end is cut: in columns 10 to 14, "abc" is followed by two spaces.
        video_.Put(x, row.row, i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '}, row.attr);
    }
    video_.Changed();
}

bool Console::OnMessageRow(std::string_view line, bool error, std::string_view told) {
    if (!messageRow_ || Echoing()) return false;
    // The kept form is told, which may carry a prefix that the row does not show. It is kept
    // before the test for an empty line, so an empty one is kept too.
    if (error && messageRow_->keepErrors) keptErrors_.emplace_back(told);
    // An empty line (a report's spacing) would only wipe the line before it.
    if (!line.empty()) {
        ShowOnRow(*messageRow_, line);
        ++messageRowWrites_;
    }
    return true;
}

void Console::AddedError(std::string_view line) {
    // With echoing, the prefixed text goes everywhere, the screen included; without it, the screen
    // or row shows the bare line and only lastError_ and the kept errors have the prefix.
    const std::string told = std::string(kMessagePrefix).append(line);
    if (Echoing()) {
        ErrorMessage(told);
        return;
    }
    if (!line.empty()) lastError_ = told;
    if (OnMessageRow(line, true, told)) return;
    WriteLn(line);
}

void Console::WriteKeptErrors() {
    for (const std::string& line : keptErrors_) err_.Write(Cp437ToText(line, glyphs_) + "\n");
    keptErrors_.clear();
}

void Console::Message(std::string_view line) {
    if (OnMessageRow(line, false, line)) return;
    bool echo = Echoing();
    WriteLn(line);
    if (echo) {
        // Only a line left open by MessagePart is ended here; after a prompt the message follows
        // without an extra line break.
        std::string out = open_ == OpenLine::Part ? "\n" : "";
        out += EchoText(line);
        out += '\n';
        out_.Write(out);
        open_ = OpenLine::None;
    }
}

void Console::ErrorMessage(std::string_view line) {
    // An empty line, used for spacing, does not displace the last real error.
    if (!line.empty()) lastError_.assign(line);
    if (OnMessageRow(line, true, line)) return;
    bool echo = Echoing();
    WriteLn(line);
    if (!echo) return;
    // A line left open ends first, so the two never run together.
    FinishMessages();
    // When both streams are the same object the error is coloured like other messages; a separate
    // error stream gets it without colour codes.
    if (&err_ == &out_) {
        out_.Write(EchoText(line) + "\n");
        return;
    }
    err_.Write(Cp437ToText(line, glyphs_) + "\n");
}

// A part of a line goes out at once, so that a prompt is seen before its answer.
void Console::EchoPart(std::string_view text, OpenLine kind) {
    if (OnMessageRow(text, false, text)) return;
    bool echo = Echoing();
    Write(text);
    // An empty part leaves open_ as it was, since it adds nothing to the stream's line.
    if (echo && !text.empty()) {
        out_.Write(EchoText(text));
        open_ = kind;
    }
}

void Console::MessagePart(std::string_view text) { EchoPart(text, OpenLine::Part); }

void Console::Prompt(std::string_view text) { EchoPart(text, OpenLine::Prompt); }

void Console::FinishMessages() {
    // Unlike Message, this ends a line left open by a prompt as well, and calling it again writes
    // nothing.
    if (open_ == OpenLine::None) return;
    out_.Write("\n");
    open_ = OpenLine::None;
}

}  // namespace qbx
