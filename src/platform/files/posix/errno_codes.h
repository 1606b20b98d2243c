#pragma once
// errno as the DOS code the program works with: the one place where that is decided.
#include <cstdint>

#include "platform/files/dos_errors.h"

namespace qbx {

// errno (positive) to DOS code. What a read, a write or a lock makes of an error is
// its own: EAGAIN there is a range locked elsewhere. An interrupted close never comes
// here: the retry of interrupted calls has made it success.
uint16_t DosCodeFromErrno(int err, IoKind kind = IoKind::Other);

}  // namespace qbx
