#include "platform/files/system_error_text.h"

#include <cstring>

namespace qbx {

std::string SystemErrorText(int err) {
    std::string text = std::strerror(err);
    // Within a message the text goes on a line, so it starts in lower case ("I/O" and
    // the like stay as they are).
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace qbx
