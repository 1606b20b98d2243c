/*
 * Reads arguments, variables and directories from the process; the constructor fixes the first and
 * the program's directory, the rest is asked for at each call.
 */
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/runtime/environment.h"

namespace qbx {

HostEnvironment::HostEnvironment(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminator, so its count sets the length; on failure argv[0] serves.
    std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(argc > 0 ? argv[0] : "");
    std::size_t slash = exe.rfind('/');
    // "/opt/app/prog" gives "/opt/app/".
    programDirectory_ = slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::optional<std::string> HostEnvironment::Get(std::string_view name) const {
    // A string_view need not end in a NUL, which getenv requires.
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::string HostEnvironment::CurrentDirectory() const {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

}  // namespace qbx
