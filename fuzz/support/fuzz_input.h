#pragma once
// One fuzz input stands for several files: its parts are separated by PartMarker.
// A part that is not there is a file that is not there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::fuzz {

// Eight bytes that BBS data does not hold by chance often; the dictionary files name
// it, so the fuzzer can add and drop parts.
inline constexpr std::string_view PartMarker = "\xFEQBX-CUT";

class FuzzInput {
public:
    // Splits into at most `maxParts` parts; the last one takes the rest, markers and all.
    FuzzInput(const uint8_t* data, std::size_t size, std::size_t maxParts);

    std::size_t Parts() const { return parts_.size(); }
    std::optional<std::string_view> Part(std::size_t i) const;
    // The part, or an empty one.
    std::string_view PartOrEmpty(std::size_t i) const { return Part(i).value_or(std::string_view()); }
    // Byte j of part i, or the fallback when there is no such byte.
    uint8_t Byte(std::size_t i, std::size_t j, uint8_t fallback = 0) const;

private:
    std::vector<std::string_view> parts_;
};

// The inverse, for the seed writer.
std::string JoinParts(const std::vector<std::string>& parts);

}  // namespace qbx::fuzz
