#include "platform/terminal/win32/console_keys.h"

#include "platform/runtime/win32/wide_text.h"

namespace qbx::win32 {
namespace {

// Virtual-key codes.
namespace vk {
constexpr uint16_t Back = 0x08, Tab = 0x09, Return = 0x0D;
constexpr uint16_t Shift = 0x10, Control = 0x11, Menu = 0x12, Capital = 0x14;
constexpr uint16_t Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr uint16_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr uint16_t Insert = 0x2D, Delete = 0x2E;
constexpr uint16_t LeftWin = 0x5B, RightWin = 0x5C;
constexpr uint16_t Numpad0 = 0x60, Numpad9 = 0x69;
constexpr uint16_t F1 = 0x70, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;
constexpr uint16_t NumLock = 0x90, Scroll = 0x91;
constexpr uint16_t LeftShift = 0xA0, RightMenu = 0xA5;
constexpr uint16_t Unknown = 0xFF;
}  // namespace vk

constexpr Key Extended(uint8_t s) { return Key{0, s}; }
Key Plain(uint8_t c) { return Key{PlainKey(c), 0}; }

bool IsModifierOrLock(uint16_t v) {
    return v == vk::Shift || v == vk::Control || v == vk::Menu || v == vk::Capital || v == vk::NumLock ||
           v == vk::Scroll || v == vk::LeftWin || v == vk::RightWin || (v >= vk::LeftShift && v <= vk::RightMenu);
}

std::optional<uint8_t> ScanOfVirtualKey(uint16_t v) {
    switch (v) {
        case vk::Home: return scan::Home;
        case vk::Up: return scan::Up;
        case vk::Prior: return scan::PgUp;
        case vk::Left: return scan::Left;
        case vk::Right: return scan::Right;
        case vk::End: return scan::End;
        case vk::Down: return scan::Down;
        case vk::Next: return scan::PgDn;
        case vk::Insert: return scan::Ins;
        case vk::Delete: return scan::Del;
        case vk::F11: return scan::F11;
        case vk::F12: return scan::F12;
        default: break;
    }
    if (v >= vk::F1 && v <= vk::F10) return static_cast<uint8_t>(scan::F1 + (v - vk::F1));
    return std::nullopt;
}

// The keyboard's own scan codes of the same keys: the PC's, but for F11 and F12.
std::optional<uint8_t> ScanOfKeyboardScan(uint16_t s) {
    if (s >= scan::F1 && s <= scan::F10) return static_cast<uint8_t>(s);
    switch (s) {
        case scan::Home: case scan::Up: case scan::PgUp: case scan::Left: case scan::Right:
        case scan::End: case scan::Down: case scan::PgDn: case scan::Ins: case scan::Del:
            return static_cast<uint8_t>(s);
        case 0x57: return scan::F11;
        case 0x58: return scan::F12;
        default: return std::nullopt;
    }
}

// A keypad key pressed while Alt is held: a digit of a character code, not a key.
bool IsAltKeypadDigit(const ConsoleKeyEvent& e) {
    if (e.virtualKey >= vk::Numpad0 && e.virtualKey <= vk::Numpad9) return true;
    // Without NumLock the keypad's digits are its cursor keys, told from the grey ones
    // by having no ENHANCED_KEY.
    return (e.controlKeys & control_keys::Enhanced) == 0 && e.scanCode >= scan::Home && e.scanCode <= scan::Del &&
           ScanOfVirtualKey(e.virtualKey).has_value();
}

// The byte that Alt is held with, for its Alt scan code.
std::optional<uint8_t> AltBase(const ConsoleKeyEvent& e) {
    if (e.virtualKey >= 'A' && e.virtualKey <= 'Z') return static_cast<uint8_t>(e.virtualKey - 'A' + 'a');
    if (e.virtualKey >= '0' && e.virtualKey <= '9') return static_cast<uint8_t>(e.virtualKey);
    if (e.virtualKey == vk::Return) return key::Enter;
    if (e.virtualKey == vk::Back) return key::Backspace;
    if (e.virtualKey == vk::Tab) return '\t';
    if (e.character > 0 && e.character < 0x80) return static_cast<uint8_t>(e.character);
    return std::nullopt;
}

std::optional<Key> CharacterKey(char16_t c) {
    std::optional<uint8_t> b = Cp437ByteOf(c);
    if (!b) return std::nullopt;
    return Plain(*b);
}

}  // namespace

std::optional<Key> KeyFromConsoleEvent(const ConsoleKeyEvent& e) {
    const bool alt = (e.controlKeys & (control_keys::LeftAlt | control_keys::RightAlt)) != 0;
    const bool ctrl = (e.controlKeys & (control_keys::LeftCtrl | control_keys::RightCtrl)) != 0;
    const bool shift = (e.controlKeys & control_keys::Shift) != 0;

    if (!e.keyDown) {
        // A character typed as Alt and its code on the keypad comes with Alt's release.
        if (e.virtualKey == vk::Menu && e.character != 0) return CharacterKey(e.character);
        return std::nullopt;
    }
    if (IsModifierOrLock(e.virtualKey)) return std::nullopt;
    if (alt && IsAltKeypadDigit(e)) return std::nullopt;

    // Modifiers are not told apart on the extended keys, as on Linux.
    if (auto s = ScanOfVirtualKey(e.virtualKey)) return Extended(*s);
    if ((e.virtualKey == 0 || e.virtualKey == vk::Unknown) && e.character == 0)
        if (auto s = ScanOfKeyboardScan(e.scanCode)) return Extended(*s);

    if (alt) {
        // Ctrl and Alt with a character is AltGr on the keyboards that have one.
        if (ctrl && e.character >= 0x20) return CharacterKey(e.character);
        if (ctrl) return Extended(scan::AltOther);
        std::optional<uint8_t> base = AltBase(e);
        return Extended(base ? AltScan(*base) : scan::AltOther);
    }
    if (ctrl) {
        if (e.virtualKey >= 'A' && e.virtualKey <= 'Z') return Plain(static_cast<uint8_t>(e.virtualKey - 'A' + 1));
        if (e.virtualKey == '2') return Extended(scan::CtrlAt);
    }
    if (shift && e.virtualKey == vk::Tab) return Extended(scan::ShiftTab);
    if (e.character == 0) return std::nullopt;
    return CharacterKey(e.character);
}

}  // namespace qbx::win32
