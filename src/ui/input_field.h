#pragma once
// The one-line input field: up to 80 characters edited in place at (column, row) in
// the text output's colours, with the terminal's cursor at the editing position.
// Left, Right, Home and End move; Backspace and Del delete; Ins switches between
// inserting and overwriting (inserting at first); characters from a space upwards are
// typed in. The keys of shells and editors work too: Ctrl-A and Ctrl-E go to the start
// and the end, Ctrl-U clears the field, Ctrl-K clears it from the cursor to its end,
// Ctrl-W deletes the word before the cursor (a word of a path ends at `\`, `/` or a
// space, so that it takes one directory at a time). Other keys, Alt keys among them,
// do nothing. Enter accepts the text. Esc
// puts the initial text back and stays in the field; Esc again, with the initial text
// still there, leaves the field without accepting anything, so that no Esc can take
// the initial text for the operator's choice. A text longer than the field's visible
// columns scrolls so the cursor stays in view.
#include <cstdint>

#include "platform/terminal/console.h"
#include "platform/runtime/counted_string.h"
#include "platform/terminal/keyboard.h"

namespace qbx {

// Kept by the caller between EditField and FieldText.
struct InputFieldState {
    CountedString Text;
    uint8_t Cursor = 0;  // the editing position in Text, from 0
    uint8_t Scroll = 0;  // the first character shown
    bool Insert = true;  // kept from one edit to the next
};

class InputField {
public:
    static constexpr std::size_t MaxLength = 80;
    // The " Save as " pop-up spans columns 2 to 78 and the field starts at column 4.
    static constexpr int DefaultVisibleColumns = 74;

    InputField(Console& console, Keyboard& keys) : console_(console), keys_(keys) {}

    // True when the text was accepted; false when Esc left the field.
    [[nodiscard]] bool EditField(uint8_t column, uint8_t row, const CountedString& initial, InputFieldState& state);
    CountedString FieldText(const InputFieldState& state) const { return state.Text; }

    // Columns shown; never past column 79, so writing the field cannot scroll the screen.
    int VisibleColumns = DefaultVisibleColumns;

private:
    int Width(int column) const;
    void Draw(int column, int row, InputFieldState& state);

    Console& console_;
    Keyboard& keys_;
};

}  // namespace qbx
