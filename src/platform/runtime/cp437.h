#pragma once
// Code page 437 as text for the host: every byte, 00h-1Fh and 7Fh included, as its
// screen glyph in UTF-8, or in ASCII where the locale takes nothing else. Neither ever
// gives a control byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace qbx {

enum class GlyphSet {
    Utf8,   // the Unicode glyphs
    Ascii,  // nothing above 7Fh: boxes as + - |, shades and blocks as #, the other glyphs as ?
};

uint16_t Cp437CodePoint(uint8_t c);
// A code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// The text as UTF-8, every byte shown as its glyph (NUL as a space).
std::string Cp437ToUtf8(std::string_view cp437);
// The ASCII stand-in of a byte's glyph: printable ASCII as it is, NUL as a space.
char AsciiGlyph(uint8_t c);
// A byte's glyph in the set, as the bytes to send.
const std::string& GlyphText(uint8_t c, GlyphSet set);
std::string Cp437ToText(std::string_view cp437, GlyphSet set);
// Text a person typed, for a message that quotes it: the control bytes as a person
// reads them, a tab as ^I, 7Fh as ^?, so that none is taken for a glyph.
std::string ShowControls(std::string_view text);

}  // namespace qbx
