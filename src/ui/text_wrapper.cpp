/*
 * Cuts a text in two without dropping a character: a space at the cut stays at the front of the
 * tail.
 */
#include "ui/text_wrapper.h"

namespace qbx {

void TextWrapper::WrapText(const CountedString& text, uint8_t width, CountedString& head,
                           CountedString& tail) const {
    std::string_view h, t;
    Wrap(text.View(), width, h, t);
    head = CountedString(h);
    tail = CountedString(t);
}

void TextWrapper::Wrap(std::string_view text, uint8_t width, std::string_view& head, std::string_view& tail) {
    if (text.size() <= width) {
        head = text;
        tail = {};
        return;
    }
    std::size_t cut = width;
    // Starting at index width finds a space just after a full head: "one two" at width 3 gives
    // "one" and " two".
    for (std::size_t i = width; i >= 1; --i) {
        if (text[i] == ' ') {
            cut = i;
            break;
        }
    }
    head = text.substr(0, cut);
    tail = text.substr(cut);
}

}  // namespace qbx
