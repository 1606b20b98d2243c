#pragma once
// A key event of the Windows console (ReadConsoleInputW) as a key in the run-time's
// ReadKey form, the same keys the terminal decoder gives on Linux:
// - the cursor and editing keys and F1-F12, by virtual-key code (or, where that tells
//   nothing, by scan code), are 0 and the PC's scan code, whichever of the two keys
//   of the same name it is (the grey one has ENHANCED_KEY) and whatever Shift, Ctrl or
//   Alt is held with it;
// - Ctrl with a letter is the letter's control byte (Ctrl-A 01h), Ctrl-2 (Ctrl-@) 0
//   and 03h, Shift-Tab 0 and 0Fh;
// - Alt with a key is 0 and the PC's Alt scan code (Alt-Q 10h, Alt-1 78h), which no
//   routine acts on, or AltOther where the PC has none; Alt with Ctrl and a character
//   is AltGr, and the character counts;
// - a character is its code page 437 byte, Enter 0Dh (and LF 0Dh, as on Linux),
//   Backspace 08h (and 7Fh); a character outside code page 437 is no key;
// - a key released, Shift, Ctrl, Alt or a lock key alone, and the digits of a
//   character typed as Alt and its code on the keypad are no key; that character
//   comes with the release of Alt.
#include <cstdint>
#include <optional>

#include "platform/terminal/key_decoder.h"

namespace qbx::win32 {

// dwControlKeyState.
namespace control_keys {
inline constexpr uint32_t RightAlt = 0x0001;
inline constexpr uint32_t LeftAlt = 0x0002;
inline constexpr uint32_t RightCtrl = 0x0004;
inline constexpr uint32_t LeftCtrl = 0x0008;
inline constexpr uint32_t Shift = 0x0010;
inline constexpr uint32_t NumLock = 0x0020;
inline constexpr uint32_t ScrollLock = 0x0040;
inline constexpr uint32_t CapsLock = 0x0080;
inline constexpr uint32_t Enhanced = 0x0100;
}  // namespace control_keys

// The fields of a KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
    bool keyDown = true;          // bKeyDown
    uint16_t repeatCount = 1;     // wRepeatCount
    uint16_t virtualKey = 0;      // wVirtualKeyCode
    uint16_t scanCode = 0;        // wVirtualScanCode
    char16_t character = 0;       // uChar.UnicodeChar
    uint32_t controlKeys = 0;     // dwControlKeyState
};

// The key of an event, none when it gives none. A key held down comes repeatCount
// times (at least once): the caller gives it so often.
std::optional<Key> KeyFromConsoleEvent(const ConsoleKeyEvent& event);

}  // namespace qbx::win32
