/*
 * Judges a path by its leading characters alone, without asking the disk.
 */
#include "platform/files/host_paths.h"

namespace qbx {

bool IsRootedHostPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool IsSystemDirectory(std::string_view dir, const Environment&) {
    // "/lib" has no closing slash, so "/lib64/" matches too.
    for (const char* system : {"/usr/", "/bin/", "/sbin/", "/lib", "/etc/", "/opt/"})
        if (dir.rfind(system, 0) == 0) return true;
    return false;
}

}  // namespace qbx
