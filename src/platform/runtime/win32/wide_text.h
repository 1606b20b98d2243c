#pragma once
// Text for the wide Win32 calls. Names inside the program are bytes of code page 437
// (as the BBS's files hold them), host paths the user gives (the command line, QBX.CF,
// a variable) are UTF-8, and Windows takes and gives UTF-16.
//
// A name in code page 437 and its UTF-16 form map one to one: bytes 20h-7Eh are
// themselves, 80h-FFh code page 437's characters (81h is U+00FC, FFh the no-break
// space U+00A0), and the control bytes 01h-1Fh and 7Fh stay the code units 01h-1Fh and
// 7Fh, which Windows refuses in a name as DOS does (their screen glyphs, U+263A and so
// on, are other characters and other names). A system name with a character outside
// that set (U+20AC, a CJK name, a glyph such as U+263A) is no DOS name at all: it has
// no code page 437 form, and a directory listing passes over it.
//
// Every conversion refuses what would change the name's meaning on the way: a NUL
// (it would end the name early), bytes that are not UTF-8 (a stray byte, an overlong
// form, an encoded surrogate, a value past U+10FFFF, a sequence cut short) and
// UTF-16 with a lone surrogate. Nothing is replaced by U+FFFD or '?', so a path that
// cannot be converted is never taken for another one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qbx::win32 {

std::optional<std::u16string> Cp437ToUtf16(std::string_view cp437);
std::optional<std::string> Utf16ToCp437(std::u16string_view utf16);

// The code page 437 byte of one UTF-16 code unit in a name, as above; none when the
// unit has none (NUL included).
std::optional<uint8_t> Cp437ByteOf(char16_t unit);

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

}  // namespace qbx::win32
