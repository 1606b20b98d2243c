#include "ui/text_wrapper.h"

namespace qbx {

void TextWrapper::WrapText(const CountedString& text, uint8_t width, CountedString& head,
                           CountedString& tail) const {
    std::string_view t = text.View();
    if (t.size() <= width) {
        head = text;
        tail = CountedString();
        return;
    }
    std::size_t cut = width;
    for (std::size_t i = width; i >= 1; --i) {
        if (t[i] == ' ') {
            cut = i;
            break;
        }
    }
    head = CountedString(t.substr(0, cut));
    tail = CountedString(t.substr(cut));
}

}  // namespace qbx
