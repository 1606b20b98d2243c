#pragma once
// Win32 error codes (GetLastError) as the DOS codes the program works with, and a few
// words for each in a message.
//
// The codes of the first DOS versions are Windows's too: file and path not found (2,
// 3), too many open files (4), access denied (5), invalid handle (6), a sharing
// violation (32), a region locked elsewhere (33), the lock table full (36), a file
// that exists (80) stay as they are, and "already exists" (183) is 80. The rest are
// mapped as their POSIX counterparts are on Linux: a full disk (112, 39) is the
// run-time's 101, a network path that cannot be reached (51, 53, 67) is a path not
// found (3), a name the system refuses (123) a file not found (2), a file mapped into
// memory by another program (1224) access denied (5). A code without a meaning of its
// own here is 31, "input/output error".
#include <cstdint>
#include <string>

#include "platform/files/dos_errors.h"

namespace qbx::win32 {

// What the failed call was doing changes a few codes: a read at or past the end of the
// file (38) is a read that ended short (100); unlocking a range that is not locked
// (158) leaves it unlocked, as on Linux (0); a file system that cannot lock (1, 50) is
// 1 for a lock.
uint16_t DosCodeFromWin32(uint32_t error, IoKind kind = IoKind::Other);

// "in use by another program", "disk full", ...; a code not known here is named by
// its number ("system error 1234").
std::string Win32ErrorText(uint32_t error);

}  // namespace qbx::win32
