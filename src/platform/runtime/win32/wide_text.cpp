/*
 * Converts names between code page 437, UTF-16 and UTF-8, walking the input once and giving up
 * with nullopt at the first unit that has no proper counterpart. Code page bytes below 80h keep
 * their value; the upper half goes through Cp437CodePoint one way and a sorted table built from it
 * the other.
 */
#include "platform/runtime/win32/wide_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/runtime/cp437.h"

namespace qbx::win32 {
namespace {

// The upper half of the code page by character, for a binary search.
const std::array<std::pair<char16_t, uint8_t>, 128>& UpperHalfByCharacter() {
    // Built on the first call and kept for the rest of the run; a function's static is initialised
    // once even when several threads arrive together.
    static const auto table = [] {
        std::array<std::pair<char16_t, uint8_t>, 128> t{};
        for (int i = 0; i < 128; ++i) {
            const auto b = static_cast<uint8_t>(0x80 + i);
            t[static_cast<std::size_t>(i)] = {static_cast<char16_t>(Cp437CodePoint(b)), b};
        }
        // Pairs compare by character first, the order the binary search in Cp437ByteOf depends on.
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

char16_t Utf16UnitOf(uint8_t b) {
    return b < 0x80 ? static_cast<char16_t>(b) : static_cast<char16_t>(Cp437CodePoint(b));
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::optional<uint8_t> Cp437ByteOf(char16_t unit) {
    if (unit == 0) return std::nullopt;
    if (unit < 0x80) return static_cast<uint8_t>(unit);
    const auto& table = UpperHalfByCharacter();
    // 0 is the lowest byte a pair can hold, so the search cannot step past the character's own
    // entry: {U+00FC, 0} lands on {U+00FC, 81h}. A character not in the table lands on a neighbour
    // or the end, which the next test rejects.
    auto at = std::lower_bound(table.begin(), table.end(), std::pair<char16_t, uint8_t>{unit, 0});
    if (at == table.end() || at->first != unit) return std::nullopt;
    return at->second;
}

std::optional<std::u16string> Cp437ToUtf16(std::string_view cp437) {
    std::u16string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        if (c == '\0') return std::nullopt;
        out += Utf16UnitOf(static_cast<uint8_t>(c));
    }
    return out;
}

std::optional<std::string> Utf16ToCp437(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (char16_t u : utf16) {
        std::optional<uint8_t> b = Cp437ByteOf(u);
        if (!b) return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        if (lead == 0) return std::nullopt;
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int more = 0;
        char32_t cp = 0;
        uint8_t low = 0x80, high = 0xBF;  // the second byte's range, narrower where a form is overlong
        // C0 and C1 could only begin overlong forms of values below 80h, so the two-byte leads
        // start at C2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            cp = lead & 0x0Fu;
            // E0 followed by 80-9F would spell a value below U+0800, which fits in two bytes.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;  // ED A0-BF would be a surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            cp = lead & 0x07u;
            // F0 followed by 80-8F would spell a value below U+10000, which fits in three bytes.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
        } else {
            return std::nullopt;
        }
        // The sequence takes more + 1 bytes, so this must come before the loop reads them: with
        // more 2 and only 2 bytes left it is cut short.
        if (utf8.size() - i <= static_cast<std::size_t>(more)) return std::nullopt;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return std::nullopt;
            // Six bits come from each further byte: E2 82 AC goes from 2h to 82h to 20ACh.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        i += static_cast<std::size_t>(more) + 1;
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // The 20 bits left are split in two halves of ten: U+1F600 becomes F600h, then D83Dh
            // and DE00h.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        // A low surrogate met here is a lone one, since a proper pair is taken whole further down.
        if (u == 0 || IsLowSurrogate(u)) return std::nullopt;
        if (!IsHighSurrogate(u)) {
            AppendUtf8(out, u);
            continue;
        }
        if (i + 1 == utf16.size() || !IsLowSurrogate(utf16[i + 1])) return std::nullopt;
        AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{utf16[i + 1]} - 0xDC00));
        // The low half is already used; the loop's own step then passes the high one.
        ++i;
    }
    return out;
}

}  // namespace qbx::win32
