#include "ui/input_field.h"

#include <algorithm>

#include "platform/terminal/key_decoder.h"

namespace qbx {
namespace {

// The control keys of shells and editors.
constexpr uint8_t CtrlA = 0x01, CtrlE = 0x05, CtrlK = 0x0B, CtrlU = 0x15, CtrlW = 0x17;

bool EndsWord(char c) { return c == ' ' || c == '\\' || c == '/'; }

// The start of the word before `cursor`, with what separates it from the cursor.
std::size_t WordStart(const CountedString& text, std::size_t cursor) {
    std::size_t at = cursor;
    while (at > 0 && EndsWord(text[at - 1])) --at;
    while (at > 0 && !EndsWord(text[at - 1])) --at;
    return at;
}

}  // namespace

int InputField::Width(int column) const { return std::max(1, std::min(VisibleColumns, VideoMemory::Cols - column)); }

void InputField::Draw(int column, int row, InputFieldState& state) {
    const int width = Width(column);
    const int length = static_cast<int>(state.Text.Length());
    int scroll = state.Scroll;
    // The cursor in view, and no more empty room after the text than the cursor needs.
    if (state.Cursor < scroll) scroll = state.Cursor;
    if (state.Cursor >= scroll + width) scroll = state.Cursor - width + 1;
    scroll = std::min(scroll, std::max(0, length + 1 - width));
    state.Scroll = static_cast<uint8_t>(scroll);

    // Straight into the cells, so a control character of the initial text is shown
    // as its glyph and moves nothing.
    VideoMemory& video = console_.Video();
    const uint8_t attr = console_.TextAttr();
    for (int i = 0; i < width; ++i) {
        int at = scroll + i;
        auto ch = static_cast<uint8_t>(at < length ? state.Text[static_cast<std::size_t>(at)] : ' ');
        video.Put(column + i, row, ch, attr);
    }
    video.MarkDrawing();
    console_.GotoXY(column + state.Cursor - scroll, row);
    video.Changed();
}

bool InputField::EditField(uint8_t column, uint8_t row, const CountedString& initial, InputFieldState& state) {
    CountedString start = initial;
    start.CutTo(MaxLength);
    state.Text = start;
    state.Cursor = static_cast<uint8_t>(start.Length());
    state.Scroll = 0;
    VideoMemory& video = console_.Video();
    video.SetCursorVisible(true);
    bool accepted = true;
    bool restored = false;  // an Esc put the initial text back and it is still there
    for (;;) {
        Draw(column, row, state);
        const std::size_t length = state.Text.Length();
        uint8_t k = keys_.ReadKey();
        if (k == key::Enter) break;
        if (k == key::Esc) {
            if (restored) {
                accepted = false;
                break;
            }
            state.Text = start;
            state.Cursor = static_cast<uint8_t>(start.Length());
            restored = true;
            continue;
        }
        if (k == 0) {
            // The scan code is read with its 0 whatever it is, so it is never a key.
            switch (keys_.ReadKey()) {
                case scan::Left:
                    if (state.Cursor > 0) --state.Cursor;
                    break;
                case scan::Right:
                    if (state.Cursor < length) ++state.Cursor;
                    break;
                case scan::Home: state.Cursor = 0; break;
                case scan::End: state.Cursor = static_cast<uint8_t>(length); break;
                case scan::Del: state.Text.Erase(state.Cursor, 1); break;
                case scan::Ins: state.Insert = !state.Insert; break;
                default: break;
            }
        } else if (k == CtrlA) {
            state.Cursor = 0;
        } else if (k == CtrlE) {
            state.Cursor = static_cast<uint8_t>(length);
        } else if (k == CtrlU) {
            state.Text = CountedString();
            state.Cursor = 0;
        } else if (k == CtrlK) {
            state.Text.Erase(state.Cursor, length - state.Cursor);
        } else if (k == CtrlW) {
            const std::size_t from = WordStart(state.Text, state.Cursor);
            state.Text.Erase(from, state.Cursor - from);
            state.Cursor = static_cast<uint8_t>(from);
        } else if (k == key::Backspace) {
            if (state.Cursor > 0) {
                --state.Cursor;
                state.Text.Erase(state.Cursor, 1);
            }
        } else if (k >= ' ' && k != 0x7F) {
            const char c = static_cast<char>(k);
            if (!state.Insert && state.Cursor < length) {
                state.Text[state.Cursor] = c;
                ++state.Cursor;
            } else if (length < MaxLength) {
                std::string text = state.Text.Str();
                text.insert(text.begin() + state.Cursor, c);
                state.Text = text;
                ++state.Cursor;
            }
        }
        if (state.Text != start) restored = false;
    }
    video.SetCursorVisible(false);
    video.Changed();
    return accepted;
}

}  // namespace qbx
