/*
 * Serves key reads from a queue, front first, or ends the program with Halt(1) when there is no
 * key to give.
 */
#include "platform/keyboard.h"

#include "platform/program_exit.h"

namespace qbx {

uint8_t ScriptedKeyboard::ReadKey() {
    if (keys.empty()) Halt(1);
    uint8_t k = keys.front();
    keys.pop_front();
    return k;
}

}  // namespace qbx

namespace qbx {

uint8_t NoKeyboard::ReadKey() { Halt(1); }

}  // namespace qbx
