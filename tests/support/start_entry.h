#pragma once
// The run log's first entry on every run. The version comes from the build (the
// project's version); the install check compares it with the package's.
#include <string>

#include "driver/program_version.h"

namespace qbx::test {

inline std::string StartEntry() { return std::string("Quillbox ") + kProgramVersion + " started"; }

}  // namespace qbx::test
