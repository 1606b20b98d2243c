#pragma once
// The system's own words for one of its error numbers (errno on POSIX, a Win32 error
// code on Windows), as a message gives them: "permission denied", "input/output
// error", "stale file handle". Given by the backend of the file system.
#include <string>

namespace qbx {

std::string SystemErrorText(int system);

}  // namespace qbx
