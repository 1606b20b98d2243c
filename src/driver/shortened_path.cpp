#include "driver/shortened_path.h"

namespace qbx {

std::string ShortenedFromStart(std::string_view path, std::size_t width) {
    if (path.size() <= width) return std::string(path);
    constexpr std::string_view mark = "...";
    if (width <= mark.size()) return std::string(mark);
    std::string_view tail = path.substr(path.size() - (width - mark.size()));
    // From the first separator of what fits on, unless that leaves only the separator.
    if (std::size_t sep = tail.find_first_of("/\\"); sep != std::string_view::npos && sep + 1 < tail.size())
        tail = tail.substr(sep);
    return std::string(mark) + std::string(tail);
}

}  // namespace qbx
