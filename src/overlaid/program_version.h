/*
 * Holds the program's name and version as compile-time text constants.
 */
#pragma once

namespace qbx {
inline constexpr const char* kProgramName = "Quillbox";
inline constexpr const char* kProgramVersion = "1.0";
}  // namespace qbx
