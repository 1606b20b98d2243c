/*
 * Gives single console key records to KeyFromConsoleEvent and compares the key that comes out, or
 * the lack of one, with a table. A key is either a byte or an extended key, whose byte is 0 and
 * whose scan code tells it. The tests go by group: characters, cursor and function keys, Ctrl, Alt
 * with AltGr, and records that give nothing. Many rows differ from a neighbour in one field, which
 * shows the field that decides.
 */
#include "platform/terminal/win32/console_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace qbx::win32 {
namespace {

using namespace control_keys;

constexpr Key Byte(uint8_t c) { return Key{c, 0}; }
// The zero code marks an extended key; a keyboard read gives it as two values, 0 and then the scan
// code.
constexpr Key Ext(uint8_t s) { return Key{0, s}; }

// Leaves keyDown at the struct's default, which stands for a press; Up changes only that field.
ConsoleKeyEvent Down(uint16_t vk, uint16_t scan, char16_t ch, uint32_t state = 0) {
    ConsoleKeyEvent e;
    e.virtualKey = vk;
    e.scanCode = scan;
    e.character = ch;
    e.controlKeys = state;
    return e;
}

ConsoleKeyEvent Up(uint16_t vk, uint16_t scan, char16_t ch, uint32_t state = 0) {
    ConsoleKeyEvent e = Down(vk, scan, ch, state);
    e.keyDown = false;
    return e;
}

// Text makes a failed comparison readable and covers the missing key as well. A key with a nonzero
// code is told by that code alone, so a scan code beside it plays no part in the comparison.
std::string Show(const std::optional<Key>& k) {
    if (!k) return "no key";
    return k->code != 0 ? "byte " + std::to_string(k->code) : "0 + scan " + std::to_string(k->scan);
}

struct Case {
    const char* what;
    ConsoleKeyEvent event;
    std::optional<Key> key;
};

// Takes the array by reference so that N follows from each table's length.
template <std::size_t N>
void CheckAll(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        // All rows fail at the same line, so the trace has to name the row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Show(KeyFromConsoleEvent(c.event)), Show(c.key));
    }
}

TEST(ConsoleKeysTest, CharactersAreTheirCodePage437Bytes) {
    // The character decides here, not the virtual key: U+00E9 becomes 82h whichever key typed it.
    // One without a place in code page 437, such as the euro, gives no key. Enhanced does not make
    // a character extended, as the grey / shows. LF and 7Fh are folded into Enter and Backspace,
    // and Shift-Tab is the one row that becomes an extended key although it has a character.
    const Case cases[] = {
        {"a", Down('A', 0x1E, u'a'), Byte('a')},
        {"Shift-A", Down('A', 0x1E, u'A', Shift), Byte('A')},
        {"Caps Lock a", Down('A', 0x1E, u'A', CapsLock), Byte('A')},
        {"space", Down(0x20, 0x39, u' '), Byte(' ')},
        {"keypad 8 with NumLock", Down(0x68, 0x48, u'8', NumLock), Byte('8')},
        {"keypad / (grey)", Down(0x6F, 0x35, u'/', Enhanced), Byte('/')},
        {"e acute", Down(0xDE, 0x28, u'\u00E9'), Byte(0x82)},
        {"u umlaut", Down(0xBA, 0x1A, u'\u00FC'), Byte(0x81)},
        {"pound sign", Down('3', 0x04, u'\u00A3', Shift), Byte(0x9C)},
        {"euro: not in code page 437", Down('E', 0x12, u'\u20AC', RightAlt | LeftCtrl), std::nullopt},
        {"half of a surrogate pair", Down(0, 0, u'\xD83D'), std::nullopt},
        {"Enter", Down(0x0D, 0x1C, u'\r'), Byte(key::Enter)},
        {"keypad Enter", Down(0x0D, 0x1C, u'\r', Enhanced), Byte(key::Enter)},
        {"Ctrl-Enter (LF), Enter as on Linux", Down(0x0D, 0x1C, u'\n', LeftCtrl), Byte(key::Enter)},
        {"Backspace", Down(0x08, 0x0E, u'\b'), Byte(key::Backspace)},
        {"Ctrl-Backspace (7Fh)", Down(0x08, 0x0E, u'\x7F', LeftCtrl), Byte(key::Backspace)},
        {"Esc", Down(0x1B, 0x01, u'\x1B'), Byte(key::Esc)},
        {"Tab", Down(0x09, 0x0F, u'\t'), Byte('\t')},
        {"Shift-Tab", Down(0x09, 0x0F, u'\t', Shift), Ext(scan::ShiftTab)},
    };
    CheckAll(cases);
}

TEST(ConsoleKeysTest, CursorAndFunctionKeysAreExtendedKeysWhole) {
    // These records have no character, so the virtual key decides, and Up is the same key with or
    // without Enhanced. With virtual key 0 or FFh the scan code is used instead: 47h gives Home,
    // while 5Fh is unknown and gives nothing.
    const Case cases[] = {
        {"grey Up", Down(0x26, 0x48, 0, Enhanced), Ext(scan::Up)},
        {"keypad Up without NumLock", Down(0x26, 0x48, 0), Ext(scan::Up)},
        {"Down", Down(0x28, 0x50, 0, Enhanced), Ext(scan::Down)},
        {"Left", Down(0x25, 0x4B, 0, Enhanced), Ext(scan::Left)},
        {"Right", Down(0x27, 0x4D, 0, Enhanced), Ext(scan::Right)},
        {"Home", Down(0x24, 0x47, 0, Enhanced), Ext(scan::Home)},
        {"End", Down(0x23, 0x4F, 0, Enhanced), Ext(scan::End)},
        {"PgUp", Down(0x21, 0x49, 0, Enhanced), Ext(scan::PgUp)},
        {"PgDn", Down(0x22, 0x51, 0, Enhanced), Ext(scan::PgDn)},
        {"Ins", Down(0x2D, 0x52, 0, Enhanced), Ext(scan::Ins)},
        {"Del", Down(0x2E, 0x53, 0, Enhanced), Ext(scan::Del)},
        {"keypad Del without NumLock", Down(0x2E, 0x53, 0), Ext(scan::Del)},
        {"F1", Down(0x70, 0x3B, 0), Ext(scan::F1)},
        {"F5", Down(0x74, 0x3F, 0), Ext(0x3F)},
        {"F10", Down(0x79, 0x44, 0), Ext(scan::F10)},
        {"F11", Down(0x7A, 0x57, 0), Ext(scan::F11)},
        {"F12", Down(0x7B, 0x58, 0), Ext(scan::F12)},
        // Modifiers are not told apart on these keys, as on Linux.
        {"Ctrl-Left", Down(0x25, 0x4B, 0, Enhanced | LeftCtrl), Ext(scan::Left)},
        {"Shift-Del", Down(0x2E, 0x53, 0, Enhanced | Shift), Ext(scan::Del)},
        {"Alt-F1", Down(0x70, 0x3B, 0, LeftAlt), Ext(scan::F1)},
        {"Alt and the grey End", Down(0x23, 0x4F, 0, Enhanced | LeftAlt), Ext(scan::End)},
        // Where the virtual-key code tells nothing, the keyboard's scan code does.
        {"Home by scan code", Down(0, 0x47, 0), Ext(scan::Home)},
        {"F12 by scan code", Down(0xFF, 0x58, 0), Ext(scan::F12)},
        {"an unknown scan code", Down(0, 0x5F, 0), std::nullopt},
    };
    CheckAll(cases);
}

TEST(ConsoleKeysTest, CtrlLettersAreTheirControlBytes) {
    // The byte is the letter less 40h: 'A' (41h) gives 01h and 'Z' (5Ah) gives 1Ah. Ctrl-J would
    // be 0Ah by that rule but is turned into Enter. Ctrl-2 is an extended key because its byte
    // would be 0, which marks extended keys.
    const Case cases[] = {
        {"Ctrl-A", Down('A', 0x1E, u'\x01', LeftCtrl), Byte(0x01)},
        {"Ctrl-C", Down('C', 0x2E, u'\x03', RightCtrl), Byte(0x03)},
        {"Ctrl-Z", Down('Z', 0x2C, u'\x1A', LeftCtrl), Byte(0x1A)},
        {"Ctrl-Shift-A", Down('A', 0x1E, u'\x01', LeftCtrl | Shift), Byte(0x01)},
        // Whatever the layout gives as the character, the letter key is the byte.
        {"Ctrl-A without a character", Down('A', 0x1E, 0, LeftCtrl), Byte(0x01)},
        {"Ctrl-M is Enter", Down('M', 0x32, u'\r', LeftCtrl), Byte(key::Enter)},
        {"Ctrl-J is Enter, as LF is", Down('J', 0x24, u'\n', LeftCtrl), Byte(key::Enter)},
        {"Ctrl-2 (Ctrl-@)", Down('2', 0x03, 0, LeftCtrl), Ext(scan::CtrlAt)},
        {"Ctrl-[", Down(0xDB, 0x1A, u'\x1B', LeftCtrl), Byte(key::Esc)},
        {"Ctrl-1 gives nothing", Down('1', 0x02, 0, LeftCtrl), std::nullopt},
    };
    CheckAll(cases);
}

TEST(ConsoleKeysTest, AltKeysAreAltScanCodesAndAltGrTypesCharacters) {
    // Alt sets the character aside: Alt-Q is 10h with 'q', with 'Q' or with Shift. The code is not
    // always the record's own, since Alt-= arrives with 0Dh and gives 83h. With Ctrl the side of
    // the Alt key matters: left Alt gives AltOther, but right Alt with left Ctrl is AltGr and
    // types its character.
    const Case cases[] = {
        {"Alt-Q", Down('Q', 0x10, u'q', LeftAlt), Ext(0x10)},
        {"Alt-Shift-Q", Down('Q', 0x10, u'Q', LeftAlt | Shift), Ext(0x10)},
        {"right Alt-X", Down('X', 0x2D, u'x', RightAlt), Ext(0x2D)},
        {"Alt-X without a character", Down('X', 0x2D, 0, LeftAlt), Ext(0x2D)},
        {"Alt-1", Down('1', 0x02, u'1', LeftAlt), Ext(scan::Alt1)},
        {"Alt-0", Down('0', 0x0B, u'0', LeftAlt), Ext(scan::Alt0)},
        {"Alt-Enter", Down(0x0D, 0x1C, u'\r', LeftAlt), Ext(scan::AltEnter)},
        {"Alt-Backspace", Down(0x08, 0x0E, u'\b', LeftAlt), Ext(scan::AltBackspace)},
        {"Alt-=", Down(0xBB, 0x0D, u'=', LeftAlt), Ext(0x83)},
        {"Alt-e acute", Down(0xDE, 0x28, u'\u00E9', LeftAlt), Ext(scan::AltOther)},
        {"Ctrl-Alt-A", Down('A', 0x1E, 0, LeftCtrl | LeftAlt), Ext(scan::AltOther)},
        // AltGr comes as right Alt with left Ctrl; its character is typed.
        {"AltGr-Q: @ on a German keyboard", Down('Q', 0x10, u'@', RightAlt | LeftCtrl), Byte('@')},
        {"AltGr-2: superscript two", Down('2', 0x03, u'\u00B2', RightAlt | LeftCtrl), Byte(0xFD)},
    };
    CheckAll(cases);
}

TEST(ConsoleKeysTest, EventsThatAreNoKeyGiveNone) {
    // A release gives no key, with one exception: Alt let go with a character in the record, where
    // U+00E9 gives 82h. Alt with keypad 3 (22h, 51h) is refused for want of the Enhanced flag; the
    // grey End with Alt has the flag and stays a key.
    const Case cases[] = {
        {"a released", Up('A', 0x1E, u'a'), std::nullopt},
        {"Enter released", Up(0x0D, 0x1C, u'\r'), std::nullopt},
        {"Shift", Down(0x10, 0x2A, 0, Shift), std::nullopt},
        {"Ctrl", Down(0x11, 0x1D, 0, LeftCtrl), std::nullopt},
        {"Alt", Down(0x12, 0x38, 0, LeftAlt), std::nullopt},
        {"Caps Lock", Down(0x14, 0x3A, 0, CapsLock), std::nullopt},
        {"NumLock", Down(0x90, 0x45, 0, NumLock | Enhanced), std::nullopt},
        {"left Windows key", Down(0x5B, 0x5B, 0, Enhanced), std::nullopt},
        {"Pause", Down(0x13, 0x45, 0), std::nullopt},
        {"the keypad's 5 without NumLock", Down(0x0C, 0x4C, 0), std::nullopt},
        // Alt and a code on the keypad: the digits are no keys, the character comes
        // when Alt is let go.
        {"Alt + keypad 1 with NumLock", Down(0x61, 0x4F, 0, LeftAlt | NumLock), std::nullopt},
        {"Alt + keypad 3 without NumLock", Down(0x22, 0x51, 0, LeftAlt), std::nullopt},
        {"Alt + keypad 0 without NumLock", Down(0x2D, 0x52, 0, LeftAlt), std::nullopt},
        {"Alt let go after 130", Up(0x12, 0x38, u'\u00E9'), Byte(0x82)},
        {"Alt let go after nothing", Up(0x12, 0x38, 0), std::nullopt},
    };
    CheckAll(cases);
}

}  // namespace
}  // namespace qbx::win32
