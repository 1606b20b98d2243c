/*
 * Edits counted strings in place and compares two of them in the order the area index uses.
 */
#include "bbsconfig/string_helpers.h"

#include <algorithm>

namespace qbx {

void UpperCase(CountedString& s) {
    for (std::size_t i = 0; i < s.Length(); ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 0x20);
}

void TrimSpaces(CountedString& s) {
    std::size_t start = 0;
    while (start < s.Length() && s[start] == ' ') ++start;
    s.Erase(0, start);
    // Measured after the leading spaces are gone, so a text of spaces alone ends up empty.
    std::size_t n = s.Length();
    while (n > 0 && s[n - 1] == ' ') --n;
    s.CutTo(n);
}

uint8_t CompareText(const CountedString& a, const CountedString& b) {
    std::size_t la = std::min<std::size_t>(a.Length(), 127), lb = std::min<std::size_t>(b.Length(), 127);
    std::size_t n = std::min(la, lb);
    for (std::size_t i = 0; i < n; ++i) {
        auto fold = [](char c) {
            auto u = static_cast<uint8_t>(c);
            if (u >= 0x61 && u <= 0x7A) u = static_cast<uint8_t>(u & ~0x20);
            // Signed, so bytes from 80h up are negative and sort before every ASCII character: 80h
            // becomes -128.
            return static_cast<int8_t>(u);
        };
        int8_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? SortsBefore : SortsAfter;
    }
    if (la < lb) return SortsBefore;
    if (la > lb) return SortsAfter;
    return SortsEqual;
}

void AddBackslash(CountedString& path) {
    // An empty path stays empty, since a lone backslash would name the root directory.
    if (path.Empty()) return;
    char last = path[path.Length() - 1];
    if (last == ':' || last == '\\') return;
    path.Append('\\');
}

}  // namespace qbx
