#pragma once
// Terminal input to keys in the run-time's ReadKey form: a byte, or 0 followed by a
// scan code. The escape sequences of xterm (CSI and SS3, with modifiers), the Linux
// console, rxvt, tmux and screen are understood; Enter (CR, and LF too) is 0Dh and
// Backspace (7Fh or 08h) is 08h. A lone Esc is told from the start of a sequence by
// waiting a short time for the next byte.
//
// Esc followed at once by a byte that starts no sequence is how a terminal sends
// Alt with that key, so the two make one extended key with the PC's Alt scan code
// (AltScan), never Esc: a routine that passes over the extended keys it does not use
// passes over Alt keys too. Esc Esc is two Escs, unless a sequence follows the second
// (Alt with a cursor or function key, which is that key: modifiers are not told
// apart). A NUL byte (Ctrl-Space, Ctrl-@) is the PC's Ctrl-2, 0 and 03h, so that a 0
// read is always followed by a scan code. Bytes that begin a sequence and do not
// finish one are given back and come out as keys, so nothing typed is lost.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime/time_source.h"

namespace qbx {

namespace scan {
inline constexpr uint8_t CtrlAt = 0x03;
inline constexpr uint8_t AltBackspace = 0x0E;
inline constexpr uint8_t ShiftTab = 0x0F;
inline constexpr uint8_t AltQ = 0x10;  // Alt+Q to P are 10h to 19h, A to L 1Eh to 26h, Z to M 2Ch to 32h
inline constexpr uint8_t AltEnter = 0x1C;
inline constexpr uint8_t F1 = 0x3B;  // F1 to F10 are 3Bh to 44h
inline constexpr uint8_t F10 = 0x44;
inline constexpr uint8_t Home = 0x47;
inline constexpr uint8_t Up = 0x48;
inline constexpr uint8_t PgUp = 0x49;
inline constexpr uint8_t Left = 0x4B;
inline constexpr uint8_t Right = 0x4D;
inline constexpr uint8_t End = 0x4F;
inline constexpr uint8_t Down = 0x50;
inline constexpr uint8_t PgDn = 0x51;
inline constexpr uint8_t Ins = 0x52;
inline constexpr uint8_t Del = 0x53;
inline constexpr uint8_t F11 = 0x85;
inline constexpr uint8_t F12 = 0x86;
inline constexpr uint8_t Alt1 = 0x78;  // Alt+1 to 9 are 78h to 80h, Alt+0 is 81h
inline constexpr uint8_t Alt0 = 0x81;
inline constexpr uint8_t AltTab = 0xA5;
// Alt with a key the PC has no Alt code for (Alt+Space, Ctrl+Alt+letter, a
// character outside ASCII): a code no PC key gives and no routine acts on.
inline constexpr uint8_t AltOther = 0xFF;
}  // namespace scan

namespace key {
inline constexpr uint8_t Backspace = 0x08;
inline constexpr uint8_t Enter = 0x0D;
inline constexpr uint8_t Esc = 0x1B;
}  // namespace key

// The bytes of the input as they arrive.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // A byte that has arrived (given-back bytes first, the last given back first);
    // none when nothing is there now. Never waits.
    virtual std::optional<uint8_t> Take() = 0;
    virtual void Unget(uint8_t b) = 0;
    // Waits until input may have arrived, at most `nanos` (-1: no limit). It may
    // return early (a signal); the caller looks again.
    virtual void Wait(int64_t nanos) = 0;
    // True once the input has ended: no byte will come any more.
    virtual bool Ended() const = 0;
};

// A key: `scan` 0 for a plain byte `code`; otherwise code is 0 and scan the second byte.
struct Key {
    uint8_t code = 0;
    uint8_t scan = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

class KeyDecoder {
public:
    static constexpr int64_t EscapeTimeoutNanos = 50'000'000;
    static constexpr std::size_t MaxSequence = 32;

    // `sequences` false: every byte is a key of its own (input that is not a terminal,
    // where no timing tells a typed Esc from a sequence). `utf8`: a character typed on
    // a UTF-8 terminal becomes its code page 437 byte.
    KeyDecoder(ByteSource& source, TimeSource& time, bool sequences = true, bool utf8 = true)
        : source_(source), time_(time), sequences_(sequences), utf8_(utf8) {}

    // The next key from the bytes that have arrived, waiting only for the rest of a
    // sequence already begun; none when no key is there. A whole sequence of a key
    // that has no ReadKey form (F13, a character outside code page 437) is passed over.
    std::optional<Key> Decode();
    // Whether a key decoded with the one before it still waits to be given.
    bool Holding() const { return pending_.has_value(); }

private:
    // The next byte of a sequence begun, if it arrives in time.
    std::optional<uint8_t> Following();
    // Gives back what was taken of a sequence after its Esc; the Esc is the key.
    Key GiveBack(const std::vector<uint8_t>& taken);
    std::optional<Key> Escape();
    // Esc Esc: Alt with the key of a sequence, or the first Esc alone.
    std::optional<Key> DoubleEscape();
    std::optional<Key> Csi(std::vector<uint8_t>& taken);
    std::optional<Key> Ss3(std::vector<uint8_t>& taken);
    std::optional<Key> Utf8(uint8_t lead, bool& ignored);
    int64_t Now();

    ByteSource& source_;
    TimeSource& time_;
    bool sequences_;
    bool utf8_;
    std::optional<Key> pending_;  // a key decoded with the one before it
};

// The plain key of a byte read on its own: LF is Enter, 7Fh is Backspace.
uint8_t PlainKey(uint8_t b);

// The scan code of Alt with the key that sends byte b, as the PC's US keyboard gives
// it (Alt+Q 10h, Alt+A 1Eh, Alt+1 78h, Alt+Enter 1Ch); Shift makes no difference
// (Alt+! is Alt+1). AltOther for a byte without one.
uint8_t AltScan(uint8_t b);

}  // namespace qbx
