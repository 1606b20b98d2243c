#pragma once
// Keys in the run-time's ReadKey form: a byte, or 0 followed by a scan code for the
// extended keys (arrows, PgUp, PgDn, Home, End, Ins, Del, F1-F10).
#include <cstdint>
#include <deque>

namespace qbx {

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Whether a key is waiting; never waits.
    virtual bool KeyPressed() = 0;
    // The next key, waiting for it.
    virtual uint8_t ReadKey() = 0;
};

// The next key that is a byte of its own, waiting for it. An extended key (an Alt key
// too) is read whole and passed over, so its scan code is never taken for a letter:
// PgDn's is 'Q', Del's 'S'.
uint8_t ReadPlainKey(Keyboard& keys);

// Keys given in advance, for tests. Reading past the last one ends the run as a read
// after the end of input does (InputEnded).
class ScriptedKeyboard final : public Keyboard {
public:
    bool KeyPressed() override { return !keys.empty(); }
    uint8_t ReadKey() override;
    std::deque<uint8_t> keys;
};

}  // namespace qbx

namespace qbx {

// No keyboard at all: no key is ever waiting, and a read ends the run (InputEnded).
class NoKeyboard final : public Keyboard {
public:
    bool KeyPressed() override { return false; }
    uint8_t ReadKey() override;
};

}  // namespace qbx
