/*
 * Copies a row's character bytes unconverted; a row off the screen gives 80 NULs.
 */
#include "platform/terminal/video_memory.h"

#include <string>

namespace qbx {

std::string VideoMemory::RowText(int y) const {
    std::string s;
    for (int x = 1; x <= Cols; ++x) s += static_cast<char>(Char(x, y));
    return s;
}

}  // namespace qbx
