#pragma once
// The system's own words for an errno, as a message gives them: "permission denied",
// "input/output error", "stale file handle".
#include <string>

namespace qbx {

std::string SystemErrorText(int err);

}  // namespace qbx
