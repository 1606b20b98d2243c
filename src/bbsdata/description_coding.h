#pragma once
// The byte code of stored description lines: an optional mode byte, a space folded
// into the next character, runs of one character, and a 32-entry dictionary of common
// letter groups.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/runtime/counted_string.h"

namespace qbx {

// Codes 00h to 1Fh of a dictionary-mode line and the letters each stands for.
// 00h to 02h stand for nothing; 0Dh and 1Ah stand for themselves.
inline constexpr std::array<std::string_view, 32> DescriptionDictionary = {
    "",    "",    "",    "th",   "he",   "in",   "es",  "re",
    "an",  "te",  "er",  "or",   "to",   "\x0D", "le",  "CR",
    "se",  "ou",  "at",  "is",   "nd",   "il",   "en",  "co",
    "ed",  "ti",  "\x1A", "it",  "the",  "you",  "and", "ing",
};

inline constexpr uint8_t RunMarker = 0x01;
inline constexpr uint8_t SpaceModeBit = 0x02;
inline constexpr uint8_t DictionaryModeBit = 0x04;

// Decodes one stored line in place. A first byte of 02h to 06h is the mode: bit 2
// turns on the space step (a byte of 80h or above is a space and the byte less 80h),
// bit 4 the dictionary step (a byte below 20h is its dictionary entry). The run step
// runs in every mode: 01h, n, c is n copies of c (n = 0 means 13), n cut to the room
// the line has left. The result never exceeds 255 characters; what would go past is
// dropped. No allocation; each step is one pass.
void DecodeDescriptionLine(CountedString& line);

}  // namespace qbx
