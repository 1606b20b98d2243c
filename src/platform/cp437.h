#pragma once
// Code page 437 to UTF-8: every byte, 00h-1Fh and 7Fh included, as its screen glyph.
#include <cstdint>
#include <string>
#include <string_view>

namespace qbx {

uint16_t Cp437CodePoint(uint8_t c);
void AppendUtf8(std::string& out, uint16_t codePoint);
// The text as UTF-8, every byte shown as its glyph (NUL as a space).
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace qbx
