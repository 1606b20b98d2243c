#pragma once
// What the host makes of a path's form. Host paths inside the program separate their
// names with "/" on every system (Windows takes it as well as "\"); what differs is
// where a path starts from a root, and which directories are the system's own. Given
// by the system part (posix/, win32/).
#include <string_view>

#include "platform/runtime/environment.h"

namespace qbx {

// Whether the path starts at a root of the host ("/"; on Windows also a drive, "C:/",
// or a share, "//server/share"), not in the current directory.
bool IsRootedHostPath(std::string_view path);

// Whether a directory (ending in a separator) is in the system's own tree, where a
// program installed with the system writes nothing of its own: /usr, /opt, ... on
// POSIX; %ProgramFiles% and %SystemRoot% on Windows.
bool IsSystemDirectory(std::string_view dir, const Environment& env);

}  // namespace qbx
