#pragma once
// The BBS's side of the description line code: turns a plain line into the bytes that
// are stored in an extended description file. The result never holds 0Dh (which ends
// stored lines) and never exceeds 255 bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace qbx::testkit {

// The shortest coding among the modes 0, 2, 4 and 6 (the lowest mode on a tie).
// Throws std::invalid_argument for a text that no mode can store: longer than 255
// characters, holding 0Dh, or too long once coded (a text of 255 characters that
// needs an escape, say).
std::string EncodeDescriptionLine(std::string_view text);

// The coding in one mode: 0 (no mode byte) or 2 to 6. Throws std::invalid_argument
// when the text cannot be stored in that mode (a byte of 80h or above with the space
// step, a control character with the dictionary step).
std::string EncodeDescriptionLine(std::string_view text, uint8_t mode);

}  // namespace qbx::testkit
