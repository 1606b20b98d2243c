#pragma once
// Small operations on numbers, counted strings and directory paths. CompareText
// fixes the order of the sorted area index.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runtime/counted_string.h"

namespace qbx {

inline int16_t MinInt(int16_t a, int16_t b) { return a < b ? a : b; }
inline int16_t MaxInt(int16_t a, int16_t b) { return a > b ? a : b; }
inline uint16_t MinWord(uint16_t a, uint16_t b) { return a < b ? a : b; }
inline int32_t MinLong(int32_t a, int32_t b) { return a < b ? a : b; }

// a to z become A to Z; every other byte stays.
void UpperCase(CountedString& s);
// Removes leading and trailing spaces (20h only).
void TrimSpaces(CountedString& s);
// The same for a part of a text: the part without its leading and trailing spaces.
// Inline: every line of a list is trimmed a few times.
inline std::string_view TrimmedSpaces(std::string_view s) {
    const char* begin = s.data();
    const char* end = begin + s.size();
    while (begin != end && *begin == ' ') ++begin;
    while (end != begin && end[-1] == ' ') --end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

// A number right-aligned in at least `width` columns (as "%*lld"), written at `out`;
// the count of characters written. `out` has room for `width` characters, or 21 when
// that is more.
// Inline: every entry of a list has a size.
inline std::size_t PutRightAligned(long long v, std::size_t width, char* out) {
    char digits[24];
    std::size_t n = 0;
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) digits[n++] = '-';
    std::size_t at = 0;
    for (std::size_t i = n; i < width; ++i) out[at++] = ' ';
    while (n > 0) out[at++] = digits[--n];
    return at;
}

enum CompareResult : uint8_t { SortsBefore = 1, SortsEqual = 2, SortsAfter = 3 };
// a to z compare as A to Z, other bytes as signed 8-bit values; a proper prefix sorts
// first. Only the first 127 characters of each take part.
uint8_t CompareText(const CountedString& a, const CountedString& b);

// Appends "\" unless the path is empty or ends in ":" or "\".
void AddBackslash(CountedString& path);

}  // namespace qbx
