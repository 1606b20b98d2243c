#pragma once
// Splits a text too long for its line into a head of at most `width` characters and
// the tail after it: at the last space that the head can end before, else at the width.
#include <cstdint>

#include "platform/runtime/counted_string.h"

namespace qbx {

class TextWrapper {
public:
    void WrapText(const CountedString& text, uint8_t width, CountedString& head, CountedString& tail) const;
    // The same in place: head and tail are parts of text.
    static void Wrap(std::string_view text, uint8_t width, std::string_view& head, std::string_view& tail);
};

}  // namespace qbx
