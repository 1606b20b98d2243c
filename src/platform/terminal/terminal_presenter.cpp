#include "platform/terminal/terminal_presenter.h"

#include <cstring>
#include <utility>

#include "platform/runtime/cp437.h"

namespace qbx {
namespace {

// DOS colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI's.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ForegroundCode(int fg) { return fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8]; }
int BackgroundCode(int bg) { return 40 + kAnsi[bg & 7]; }

void AppendNumber(std::string& s, int n) { s += std::to_string(n); }

std::string Csi(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) AppendNumber(s, n);
    s += final;
    return s;
}

}  // namespace

TerminalPresenter::TerminalPresenter(VideoMemory& video, OutputStream& out, TimeSource& time, ScreenModes* modes,
                                     const TerminalCaps& caps)
    : video_(video), out_(out), time_(time), modes_(modes), caps_(caps) {
    buf_.reserve(Rows * Cols * 8);
}

const std::string& TerminalPresenter::Glyph(uint8_t c) { return GlyphText(c, GlyphSet::Utf8); }

std::string TerminalPresenter::SgrChange(int from, uint8_t to, bool colour) {
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    std::string params;
    auto add = [&params](int code) {
        if (!params.empty()) params += ';';
        AppendNumber(params, code);
    };
    if (!colour) {
        // Dark text on light grey is what a colour screen uses for bars and the
        // highlighted item; shown reversed, they stay apart from the rest.
        auto reversed = [](int a) { return ((a >> 4) & 0x07) == 7 && (a & 0x0F) <= 8; };
        if (from < 0) {
            add(0);
            if (reversed(to)) add(7);
            if (blink) add(5);
        } else {
            if (reversed(from) != reversed(to)) add(reversed(to) ? 7 : 27);
            if (((from & 0x80) != 0) != blink) add(blink ? 5 : 25);
        }
    } else if (from < 0) {
        add(0);
        add(ForegroundCode(fg));
        add(BackgroundCode(bg));
        if (blink) add(5);
    } else {
        if ((from & 0x0F) != fg) add(ForegroundCode(fg));
        if (((from >> 4) & 0x07) != bg) add(BackgroundCode(bg));
        if (((from & 0x80) != 0) != blink) add(blink ? 5 : 25);
    }
    if (params.empty()) return {};
    return "\x1b[" + params + "m";
}

int64_t TerminalPresenter::Now() {
    return time_.Elapsed();
}

void TerminalPresenter::MoveTo(int x, int y) {
    if (curX_ == x && curY_ == y) return;
    std::string best = "\x1b[" + std::to_string(y);
    if (x != 1) best += ";" + std::to_string(x);
    best += 'H';
    auto consider = [&best](std::string s) {
        if (s.size() < best.size()) best = std::move(s);
    };
    const auto right = [](int n) { return n == 0 ? std::string() : Csi(n, 'C'); };
    if (curY_ == y) {
        if (curX_ != 0) {
            if (x > curX_) {
                consider(right(x - curX_));
                // Rewriting a short gap of unchanged cells in the colours in force can
                // be shorter than a move over it.
                std::string gap;
                int c = curX_;
                for (; c < x && gap.size() < best.size(); ++c) {
                    std::size_t o = VideoMemory::Offset(c, y);
                    if (shown_[o + 1] != attr_) break;
                    gap += GlyphText(shown_[o], caps_.glyphs);
                }
                if (c == x) consider(gap);
            } else {
                consider(Csi(curX_ - x, 'D'));
            }
        }
        consider("\r" + right(x - 1));
    } else if (curY_ != 0) {
        if (curX_ == x) consider(Csi(y > curY_ ? y - curY_ : curY_ - y, y > curY_ ? 'B' : 'A'));
        // The screen's last row is never left downwards, so a line feed cannot scroll.
        if (y == curY_ + 1) consider("\r\n" + right(x - 1));
    }
    buf_ += best;
    curX_ = x;
    curY_ = y;
}

int TerminalPresenter::ShownRows() const {
    // A window too small for the screen shows none of it; it will be drawn on one of
    // 24 rows at the least.
    return size_.rows > 0 && size_.rows < Rows ? ScreenSizeNeeded.rows : Rows;
}

void TerminalPresenter::Draw(bool everything) {
    const auto& cells = std::as_const(video_).Cells();
    // A row below the window would be drawn over its last row.
    const int rows = ShownRows();
    for (int y = 1; y <= rows; ++y) {
        std::size_t rowStart = VideoMemory::Offset(1, y);
        if (!everything && std::memcmp(&cells[rowStart], &shown_[rowStart], Cols * 2) == 0) continue;
        for (int x = 1; x <= Cols; ++x) {
            std::size_t o = rowStart + static_cast<std::size_t>(x - 1) * 2;
            uint8_t ch = cells[o], attr = cells[o + 1];
            if (!everything && ch == shown_[o] && attr == shown_[o + 1]) continue;
            MoveTo(x, y);
            if (attr != attr_) {
                buf_ += SgrChange(attr_, attr, caps_.colour);
                attr_ = attr;
            }
            buf_ += GlyphText(ch, caps_.glyphs);
            shown_[o] = ch;
            shown_[o + 1] = attr;
            // Without autowrap the cursor stays in the last column of an 80-column
            // terminal but moves on in a wider one.
            curX_ = x == Cols ? 0 : x + 1;
        }
    }
    PlaceCursor();
    if (!buf_.empty()) out_.Write(buf_);
    buf_.clear();
}

void TerminalPresenter::PlaceCursor() {
    if (video_.CursorVisible() && VideoMemory::InScreen(video_.CursorX(), video_.CursorY()) &&
        video_.CursorY() <= ShownRows()) {
        MoveTo(video_.CursorX(), video_.CursorY());
        if (!cursorShown_) buf_ += "\x1b[?25h";
        cursorShown_ = true;
    } else if (cursorShown_) {
        buf_ += "\x1b[?25l";
        cursorShown_ = false;
    }
}

std::string TerminalPresenter::SizeRequest(TerminalSize size) {
    return "Please make the window at least " + std::to_string(ScreenSizeNeeded.cols) + " x " +
           std::to_string(ScreenSizeNeeded.rows) + " (it is " + std::to_string(size.cols) + " x " +
           std::to_string(size.rows) + ")";
}

void TerminalPresenter::TakeOver() {
    if (!taken_ && modes_ != nullptr) modes_->EnterScreen();
    taken_ = true;
    held_ = false;
    buf_.clear();
    // The screen modes hide the cursor at first; a cursor shown before a redraw is
    // hidden until the drawing places it again.
    if (cursorShown_) buf_ = "\x1b[?25l";
    cursorShown_ = false;
    buf_ += "\x1b[0m\x1b[H\x1b[2J";
    curX_ = curY_ = 1;
    attr_ = -1;
    Draw(true);
    lastDraw_ = Now();
}

void TerminalPresenter::AskForLargerWindow() {
    if (!taken_ && modes_ != nullptr) modes_->EnterScreen();
    taken_ = true;
    held_ = true;
    std::string line = SizeRequest(size_);
    const auto width = static_cast<std::size_t>(size_.cols);
    if (width > 0 && line.size() > width) line.resize(width);
    buf_ = cursorShown_ ? "\x1b[?25l" : "";
    cursorShown_ = false;
    buf_ += "\x1b[0m\x1b[H\x1b[2J" + line;
    out_.Write(buf_);
    buf_.clear();
    // Nothing of the screen is on the terminal any more.
    curX_ = curY_ = 0;
    attr_ = -1;
}

bool TerminalPresenter::Ready(bool& redraw) {
    const bool resized = modes_ != nullptr && modes_->TakeResized();
    const bool resumed = modes_ != nullptr && modes_->TakeResumed();
    if (modes_ != nullptr && (resized || resumed || !taken_)) size_ = modes_->Size();
    if (!Fits()) {
        // Asked again after every change, with the new size.
        if (!held_ || resized || resumed) AskForLargerWindow();
        return false;
    }
    redraw = !taken_ || held_ || resized || resumed;
    return true;
}

void TerminalPresenter::Changed() {
    if (finished_) return;
    if (modes_ != nullptr) modes_->CheckInterrupt();
    if (!video_.DrawingStarted()) return;
    bool redraw = false;
    if (!Ready(redraw)) return;
    if (redraw) {
        TakeOver();
        return;
    }
    // A walk tells of a change several times an entry. The coarse clock, never ahead
    // of the precise one and less than its resolution behind, shows at a tenth of the
    // price that the interval cannot have passed; only near its end is the precise
    // clock read. A monotonic clock is never set back, so nothing is held back longer.
    if (const int64_t res = time_.CoarseResolution(); res > 0 && res < IntervalNanos) {
        const int64_t since = time_.ElapsedCoarse() - lastDraw_;
        if (since >= -res && since <= IntervalNanos - res) return;
    }
    int64_t now = Now();
    // A clock set back counts as time gone by.
    if (now - lastDraw_ < IntervalNanos && now >= lastDraw_) return;
    Draw(false);
    lastDraw_ = now;
}

void TerminalPresenter::Flush() {
    if (finished_ || !video_.DrawingStarted()) return;
    bool redraw = false;
    if (!Ready(redraw)) return;
    if (redraw) {
        TakeOver();
        return;
    }
    Draw(false);
    lastDraw_ = Now();
}

void TerminalPresenter::Finish() {
    if (finished_) return;
    if (taken_) {
        Flush();
        buf_ = "\x1b[0m";
        attr_ = -1;
        if (held_) {
            buf_ += "\r\n";  // below the size request
        } else if (size_.rows > 0 && size_.rows <= Rows) {
            // No row below the screen: a line feed would scroll its first row away.
            MoveTo(1, ShownRows());
            buf_ += "\x1b[2K";
        } else {
            MoveTo(1, Rows);
            buf_ += "\r\n";
        }
        out_.Write(buf_);
        if (modes_ != nullptr) modes_->LeaveScreen();
    }
    finished_ = true;
}

}  // namespace qbx
