/*
 * Feed goes through the bytes once: escape sequences go to Escape, which passes private modes to
 * Private and colours to Sgr, and printable bytes go to Text. Escape, Private and Text return the
 * index after what they consumed, which is where Feed goes on. Cursor and colours carry over from
 * one Feed call to the next, but a sequence or UTF-8 character must be whole within one call, or
 * it is recorded as an error. Columns and rows count from 1.
 */
#pragma once
// A small terminal for tests: it runs what the presenter writes (cursor moves, SGR,
// erase display, CR, LF and UTF-8 text, without autowrap) onto a grid, and records
// anything else it is sent as an error, so a stray control byte or a scroll fails.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::test {

// The default value is also what an erased cell becomes: a space in the default colours (39 and
// 49), whatever colours are in force at the time.
struct VtCell {
    uint32_t cp = ' ';
    int fg = 39, bg = 49;  // SGR codes in force when written
    bool blink = false;
    bool reverse = false;
};

class VtScreen {
public:
    VtScreen(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

    void Feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            // char may be signed: without the cast a UTF-8 byte such as 0xE2 would be negative and
            // be taken for a control byte.
            auto b = static_cast<uint8_t>(bytes[i]);
            if (b == 0x1B) {
                i = Escape(bytes, i);
            } else if (b == '\r') {
                x_ = 1;
                ++i;
            } else if (b == '\n') {
                if (y_ == rows_) errors.push_back("line feed on the last row scrolls");
                else ++y_;
                ++i;
            } else if (b < 0x20 || b == 0x7F) {
                errors.push_back("control byte " + std::to_string(b));
                ++i;
            } else {
                i = Text(bytes, i);
            }
        }
    }

    // No bounds check: x and y must lie on the screen. With 80 columns, At(3, 2) reads index 1 *
    // 80 + 2 = 82.
    const VtCell& At(int x, int y) const { return cells_[static_cast<std::size_t>((y - 1) * cols_ + (x - 1))]; }
    int X() const { return x_; }
    int Y() const { return y_; }
    std::vector<std::string> errors;
    bool cursorVisible = true;

private:
    std::size_t Escape(std::string_view s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            errors.push_back("escape without [");
            return i + 1;
        }
        std::size_t j = i + 2;
        if (j < s.size() && s[j] == '?') return Private(s, j + 1);
        std::vector<int> params;
        // -1 marks a parameter left out, so that p can tell it from a written 0 and put in the
        // default. "ESC [ ; 5 H" gives {-1, 5}, which is row 1, column 5; "ESC [ m" gives {-1},
        // which resets the colours.
        int cur = -1;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
            if (s[j] == ';') {
                params.push_back(cur);
                cur = -1;
            } else {
                cur = (cur < 0 ? 0 : cur * 10) + (s[j] - '0');
            }
            ++j;
        }
        params.push_back(cur);
        if (j >= s.size()) {
            errors.push_back("unfinished sequence");
            return j;
        }
        auto p = [&](std::size_t k, int def) { return k < params.size() && params[k] >= 0 ? params[k] : def; };
        switch (s[j]) {
            case 'H': y_ = p(0, 1); x_ = p(1, 1); break;
            case 'A': y_ -= p(0, 1); break;
            case 'B': y_ += p(0, 1); break;
            case 'C': x_ += p(0, 1); break;
            case 'D': x_ -= p(0, 1); break;
            case 'J':
                if (p(0, 0) != 2) errors.push_back("erase other than the whole display");
                for (auto& c : cells_) c = VtCell{};
                break;
            case 'K':
                // The whole row, or from the cursor to its end.
                if (p(0, 0) != 2 && p(0, 0) != 0) errors.push_back("erase of the start of a row");
                for (int x = p(0, 0) == 2 ? 1 : x_; x <= cols_; ++x)
                    cells_[static_cast<std::size_t>((y_ - 1) * cols_ + (x - 1))] = VtCell{};
                break;
            case 'm':
                for (std::size_t k = 0; k < params.size(); ++k) Sgr(p(k, 0));
                break;
            default: errors.push_back(std::string("sequence ") + s[j]);
        }
        // Moves are not clamped, so a cursor sent off the screen stays there and is reported again
        // after each further sequence until one brings it back.
        if (x_ < 1 || x_ > cols_ || y_ < 1 || y_ > rows_) errors.push_back("cursor left the screen");
        return j + 1;
    }

    // Only the cursor's visibility: ESC [ ? 25 h and l.
    std::size_t Private(std::string_view s, std::size_t j) {
        // Any mode other than 25 is an error, so the autowrap switch ESC [ ? 7 l is recorded as
        // "private mode 7".
        int n = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') n = n * 10 + (s[j++] - '0');
        if (j >= s.size()) {
            errors.push_back("unfinished sequence");
            return j;
        }
        if (n == 25 && (s[j] == 'h' || s[j] == 'l'))
            cursorVisible = s[j] == 'h';
        else
            errors.push_back("private mode " + std::to_string(n));
        return j + 1;
    }

    // Changes only the state that later text is written with, not cells already on the grid. Codes
    // 39 and 49 are themselves errors here: the default colours come back only through code 0.
    void Sgr(int code) {
        if (code == 0) {
            fg_ = 39, bg_ = 49, blink_ = false, reverse_ = false;
        } else if (code == 7 || code == 27) {
            reverse_ = code == 7;
        } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
            fg_ = code;
        } else if (code >= 40 && code <= 47) {
            bg_ = code;
        } else if (code == 5) {
            blink_ = true;
        } else if (code == 25) {
            blink_ = false;
        } else {
            errors.push_back("SGR " + std::to_string(code));
        }
    }

    // Decodes one UTF-8 character into one cell. The lead byte gives the number of bytes to
    // follow, and each of those adds six bits: for E2 94 82, cp goes from 0x2 to 0x94 to 0x2502,
    // and the index returned is i + 3.
    std::size_t Text(std::string_view s, std::size_t i) {
        auto b = static_cast<uint8_t>(s[i]);
        uint32_t cp = b;
        int more = 0;
        if (b >= 0xF0) cp = b & 0x07, more = 3;
        else if (b >= 0xE0) cp = b & 0x0F, more = 2;
        else if (b >= 0xC0) cp = b & 0x1F, more = 1;
        else if (b >= 0x80) errors.push_back("stray UTF-8 continuation byte");
        for (int k = 1; k <= more; ++k) {
            if (i + static_cast<std::size_t>(k) >= s.size()) {
                errors.push_back("cut UTF-8 sequence");
                return s.size();
            }
            cp = (cp << 6) | (static_cast<uint8_t>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        // The cursor may stand off the screen after an unclamped move; the character is then
        // dropped rather than written outside the grid.
        if (x_ >= 1 && x_ <= cols_ && y_ >= 1 && y_ <= rows_)
            cells_[static_cast<std::size_t>((y_ - 1) * cols_ + (x_ - 1))] = {cp, fg_, bg_, blink_, reverse_};
        // No autowrap: the last column holds the cursor.
        if (x_ < cols_) ++x_;
        return i + 1 + static_cast<std::size_t>(more);
    }

    int cols_, rows_;
    std::vector<VtCell> cells_;
    // Feed and its helpers share this state, and nothing resets it between calls. Erasing leaves
    // the cursor where it is.
    int x_ = 1, y_ = 1;
    int fg_ = 39, bg_ = 49;
    bool blink_ = false, reverse_ = false;
};

}  // namespace qbx::test
