/*
 * Cuts one input at its markers into views, and joins strings with the same marker. Splitting
 * copies no bytes, so the caller's buffer must outlive the FuzzInput.
 */
#include "support/fuzz_input.h"

namespace qbx::fuzz {

FuzzInput::FuzzInput(const uint8_t* data, std::size_t size, std::size_t maxParts) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // One slot stays free for the rest: a maxParts of 3 allows two cuts. Even an empty input gives
    // one part.
    while (parts_.size() + 1 < maxParts) {
        std::size_t at = rest.find(PartMarker);
        if (at == std::string_view::npos) break;
        parts_.push_back(rest.substr(0, at));
        rest.remove_prefix(at + PartMarker.size());
    }
    parts_.push_back(rest);
}

std::optional<std::string_view> FuzzInput::Part(std::size_t i) const {
    if (i >= parts_.size()) return std::nullopt;
    return parts_[i];
}

uint8_t FuzzInput::Byte(std::size_t i, std::size_t j, uint8_t fallback) const {
    std::string_view p = PartOrEmpty(i);
    return j < p.size() ? static_cast<uint8_t>(p[j]) : fallback;
}

std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += PartMarker;
        out += parts[i];
    }
    return out;
}

}  // namespace qbx::fuzz
