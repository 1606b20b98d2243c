/*
 * Turns code page 437 bytes into text a host can show, either as UTF-8 or as plain ASCII. For
 * UTF-8 a byte is first mapped to a code point through the two tables and then encoded; for ASCII
 * it goes through a chain of range tests instead. Single glyphs come from strings built once,
 * whole texts are converted byte by byte. Caret notation for control bytes is separate and uses
 * neither mapping.
 */
#include "platform/runtime/cp437.h"

#include <array>

namespace qbx {
namespace {

constexpr uint16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the byte less 80h, so the order is fixed: C4h is entry 68, U+2500.
constexpr uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

uint16_t Cp437CodePoint(uint8_t c) {
    if (c < 0x20) return kLow[c];
    // Must come before the ASCII range below, which would return 7Fh as the control code DEL.
    if (c == 0x7F) return 0x2302;
    if (c < 0x80) return c;
    return kHigh[c - 0x80];
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+2500 becomes E2 94 80.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    // A lower bound only: a glyph can take up to three bytes, so the string may still grow.
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, Cp437CodePoint(static_cast<uint8_t>(c)));
    return out;
}

}  // namespace qbx

namespace qbx {

char AsciiGlyph(uint8_t c) {
    if (c == 0x00 || c == 0xFF) return ' ';  // NUL and the no-break space are blanks
    if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
    if (c == 0xC4 || c == 0xCD) return '-';
    if (c == 0xB3 || c == 0xBA) return '|';
    // This range also holds BAh, C4h and CDh, so the line tests above must run first.
    if (c >= 0xB4 && c <= 0xDA) return '+';  // the corners and joins of both line styles
    if ((c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF)) return '#';
    return '?';
}

const std::string& GlyphText(uint8_t c, GlyphSet set) {
    // Built on the first call and kept, so the returned reference stays good across later calls.
    static const auto tables = [] {
        std::array<std::array<std::string, 256>, 2> t;
        for (int i = 0; i < 256; ++i) {
            const auto b = static_cast<uint8_t>(i);
            AppendUtf8(t[0][b], Cp437CodePoint(b));
            t[1][b] = std::string(1, AsciiGlyph(b));
        }
        return t;
    }();
    return tables[set == GlyphSet::Utf8 ? 0 : 1][c];
}

std::string Cp437ToText(std::string_view text, GlyphSet set) {
    if (set == GlyphSet::Utf8) return Cp437ToUtf8(text);
    // ASCII gives exactly one character a byte, so the length is known and positions match the
    // input's.
    std::string out(text.size(), ' ');
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = AsciiGlyph(static_cast<uint8_t>(text[i]));
    return out;
}

std::string ShowControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x20 || c == 0x7F) {
            out += '^';
            // 1Bh becomes 5Bh, shown as ^[. 7Fh is set apart because adding 40h would give BFh.
            out += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
        } else {
            // Bytes from 80h up pass unchanged, so UTF-8 input stays intact. A typed ^ is not
            // marked either, so the result cannot be turned back with certainty.
            out += ch;
        }
    }
    return out;
}

}  // namespace qbx
