/*
 * Reads past two-byte extended keys for callers that want plain bytes, and supplies keyboards that
 * throw InputEnded where a terminal's would wait.
 */
#include "platform/terminal/keyboard.h"

#include "platform/terminal/terminal_ends.h"

namespace qbx {

uint8_t ReadPlainKey(Keyboard& keys) {
    for (;;) {
        uint8_t k = keys.ReadKey();
        if (k != 0) return k;
        keys.ReadKey();
    }
}

uint8_t ScriptedKeyboard::ReadKey() {
    if (keys.empty()) throw InputEnded{};
    uint8_t k = keys.front();
    keys.pop_front();
    return k;
}

}  // namespace qbx

namespace qbx {

uint8_t NoKeyboard::ReadKey() { throw InputEnded{}; }

}  // namespace qbx
