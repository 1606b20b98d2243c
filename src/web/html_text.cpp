#include "web/html_text.h"

#include <array>

#include "platform/runtime/cp437.h"
#include "platform/runtime/dos_time.h"

namespace qbx::web {
namespace {

// The bytes each code page 437 character becomes on a page, escapes included.
struct Glyph {
    char bytes[7];
    uint8_t size;
};

const std::array<Glyph, 256>& HtmlGlyphs() {
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> t{};
        for (int i = 0; i < 256; ++i) {
            std::string s;
            switch (i) {
                case '&': s = "&amp;"; break;
                case '<': s = "&lt;"; break;
                case '>': s = "&gt;"; break;
                case '"': s = "&quot;"; break;
                case '\'': s = "&#39;"; break;
                default: AppendUtf8(s, Cp437CodePoint(static_cast<uint8_t>(i)));
            }
            s.copy(t[i].bytes, s.size());
            t[i].size = static_cast<uint8_t>(s.size());
        }
        return t;
    }();
    return table;
}

// Printable ASCII that stands for itself on a page: looked up, as every byte of every
// text on the pages is.
constexpr std::array<bool, 256> kPlainAscii = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[c] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    return t;
}();
bool PlainAscii(unsigned char c) { return kPlainAscii[c]; }

void AppendEscapedCodePoint(std::string& out, uint32_t cp) {
    switch (cp) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        case '"': out += "&quot;"; return;
        case '\'': out += "&#39;"; return;
        default: break;
    }
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    const bool nonCharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
    if (control || nonCharacter) cp = 0xFFFD;
    AppendUtf8(out, static_cast<char32_t>(cp));
}

// The next code point of UTF-8 text, or U+FFFD for a byte that starts no valid
// sequence (overlong forms, surrogates and values above U+10FFFF included); `at`
// moves past what was read.
uint32_t NextCodePoint(std::string_view s, std::size_t& at) {
    const auto b0 = static_cast<unsigned char>(s[at++]);
    if (b0 < 0x80) return b0;
    std::size_t more;
    uint32_t cp, min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    std::size_t i = at;
    for (std::size_t k = 0; k < more; ++k, ++i) {
        if (i >= s.size()) return 0xFFFD;
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    at = i;
    return cp;
}

}  // namespace

void AppendHtml(std::string& out, std::string_view text) {
    const auto& glyphs = HtmlGlyphs();
    std::size_t run = 0;  // the start of the plain ASCII not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (PlainAscii(c)) continue;
        out.append(text.data() + run, i - run);
        out.append(glyphs[c].bytes, glyphs[c].size);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

void AppendHtmlUtf8(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) AppendEscapedCodePoint(out, NextCodePoint(text, at));
}

bool IsShowableUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const uint32_t cp = NextCodePoint(text, at);
        // A U+FFFD written as such is three bytes; one made of a bad byte is one.
        if (cp == 0xFFFD && at - start != 3) return false;
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
        if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;
    }
    return true;
}

void AppendHtmlLines(std::string& out, std::string_view text) {
    if (std::size_t end = text.find('\x1A'); end != std::string_view::npos) text = text.substr(0, end);
    // Empty lines count only between lines with text: a <pre> drops a first line end,
    // and empty lines at the end would only add space.
    std::size_t emptyLines = 0;
    bool first = true;
    std::string line;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view raw = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        line.clear();
        for (char c : raw) {
            if (c == '\t') {
                line.append(8 - line.size() % 8, ' ');
            } else {
                line += c;
            }
        }
        if (line.empty()) {
            if (!first) ++emptyLines;
            continue;
        }
        if (!first) out.append(emptyLines + 1, '\n');
        emptyLines = 0;
        first = false;
        AppendHtml(out, line);
    }
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
    std::size_t run = 0;  // the start of the printable ASCII not yet copied, which stands for itself
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) continue;
        out.append(text.data() + run, i - run);
        out += GlyphText(c, GlyphSet::Utf8);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

void AppendDecimal(std::string& out, uint64_t value) {
    char digits[20];
    std::size_t n = sizeof digits;
    do {
        digits[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.append(digits + n, sizeof digits - n);
}

void AppendIsoDate(std::string& out, uint32_t packed) {
    const DosDateTime date = UnpackDosDateTime(packed);
    AppendDecimal(out, static_cast<uint64_t>(date.year));
    for (int f : {date.month, date.day}) {
        out += '-';
        out += static_cast<char>('0' + f / 10);
        out += static_cast<char>('0' + f % 10);
    }
}

}  // namespace qbx::web
