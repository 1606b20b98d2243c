/*
 * Turns UTF-16 into code page 437 bytes in up to three tries: the text as it stands, then its
 * short path if it may be one, then unit by unit with "?" for what has no byte.
 */
#include "platform/runtime/win32/host_text.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/runtime/win32/wide_text.h"

namespace qbx::win32 {
namespace {

// The short form of an existing path, or of the directory of one to be made.
std::optional<std::u16string> ShortPath(std::u16string_view text) {
    std::u16string path(text);
    std::u16string leaf;
    // The first pass tries the whole path, the second its directory, with the last name put back
    // as it was: for C:\DIR\NEW.TXT not yet made, C:\DIR is looked up and \NEW.TXT appended.
    for (int part = 0; part < 2; ++part) {
        std::vector<wchar_t> buf(MAX_PATH);
        const auto* in = reinterpret_cast<const wchar_t*>(path.c_str());
        DWORD n = GetShortPathNameW(in, buf.data(), static_cast<DWORD>(buf.size()));
        // When the buffer is too small the call returns the size it needs instead of a length.
        if (n >= buf.size()) {
            buf.resize(n + 1);
            n = GetShortPathNameW(in, buf.data(), static_cast<DWORD>(buf.size()));
        }
        if (n > 0 && n < buf.size()) return std::u16string(reinterpret_cast<const char16_t*>(buf.data()), n) + leaf;
        const std::size_t sep = path.find_last_of(u"\\/");
        // Without a separator, or with the only one at the start, no directory name is left to
        // shorten.
        if (sep == std::u16string::npos || sep == 0) return std::nullopt;
        leaf = path.substr(sep);
        path.resize(sep);
    }
    return std::nullopt;
}

}  // namespace

std::string HostText(std::u16string_view text, bool mayBeAPath) {
    if (std::optional<std::string> bytes = Utf16ToCp437(text)) return *bytes;
    if (mayBeAPath) {
        if (std::optional<std::u16string> shortened = ShortPath(text))
            if (std::optional<std::string> bytes = Utf16ToCp437(*shortened)) return *bytes;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (std::optional<uint8_t> b = Cp437ByteOf(u)) {
            out += static_cast<char>(*b);
        } else {
            out += '?';
            // A pair of surrogates is one character.
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
        }
    }
    return out;
}

}  // namespace qbx::win32
