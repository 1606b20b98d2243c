/*
 * Lets file calls through only when their path lies in one directory tree. Each override turns its
 * path into an absolute, normalised name with Absolute, judges it by Inside and, for looking only,
 * Above, and then either forwards the call or returns through Refuse. Opening, removing, renaming
 * and reading links need a path inside the root; the stat calls and directory listing also accept
 * the root's parents.
 */
#include "support/confined_syscalls.h"

#include <cerrno>
#include <filesystem>

namespace qbx::fuzz {

// The root is stored without a trailing slash, "/tmp/w/" as "/tmp/w", because Inside and Above
// expect the separator right after the shorter name. It has to be absolute, as the names compared
// with it are.
ConfinedSysCalls::ConfinedSysCalls(std::string root)
    : ForwardingSysCalls(real), root_(std::filesystem::path(std::move(root)).lexically_normal().string()) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// Returns an empty string when the directory behind dirfd can't be named. Inside and Above both
// reject that, so the call is refused.
std::string ConfinedSysCalls::Absolute(int dirfd, const char* path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::filesystem::path base;
        if (dirfd == AT_FDCWD) {
            base = std::filesystem::current_path();
        } else {
            // The directory a descriptor is open on, as the kernel names it.
            std::string dir;
            // Asks real directly, since this class's own Readlink would refuse a path in /proc. A
            // pipe or socket has a link text without a leading slash and ends here too.
            if (real.Readlink(("/proc/self/fd/" + std::to_string(dirfd)).c_str(), dir) != 0 || dir.empty() ||
                dir[0] != '/')
                return "";
            base = dir;
        }
        p = p.empty() ? base : base / p;
    }
    // Resolves the dots before any comparison: "/tmp/w/../x" becomes "/tmp/x", which is outside
    // "/tmp/w".
    std::string n = p.lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
}

// Lexical only: the tree holds no links (the harness makes every file in it, and the
// program creates none), so a normalised path inside the root stays inside it.
bool ConfinedSysCalls::Inside(const std::string& n) const {
    // The slash test keeps out neighbours sharing the prefix: for root "/tmp/w", "/tmp/w/a" passes
    // but "/tmp/w2" has '2' at index 6.
    return !n.empty() &&
           (n == root_ || (n.size() > root_.size() && n.compare(0, root_.size(), root_) == 0 && n[root_.size()] == '/'));
}

bool ConfinedSysCalls::Above(const std::string& n) const {
    // For root "/tmp/w", "/tmp" passes because root_[4] is a slash. "/" needs its own test, as the
    // character after it is 't'.
    return n == "/" || (!n.empty() && root_.size() > n.size() && root_.compare(0, n.size(), n) == 0 &&
                        root_[n.size()] == '/');
}

int ConfinedSysCalls::Refuse() {
    // Counts the refusal and reports it as a negative errno value.
    ++refused_;
    return -EACCES;
}

int ConfinedSysCalls::Open(const char* path, int flags, mode_t mode) {
    if (!Inside(Absolute(AT_FDCWD, path))) return Refuse();
    return inner_.Open(path, flags, mode);
}

int ConfinedSysCalls::Openat(int dirfd, const char* path, int flags, mode_t mode) {
    if (!Inside(Absolute(dirfd, path))) return Refuse();
    return inner_.Openat(dirfd, path, flags, mode);
}

int ConfinedSysCalls::Stat(const char* path, struct stat* st) {
    std::string n = Absolute(AT_FDCWD, path);
    // Parents are allowed so that a path can be checked step by step from "/" down to the root.
    if (!Inside(n) && !Above(n)) return Refuse();
    return inner_.Stat(path, st);
}

int ConfinedSysCalls::Fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    std::string n = Absolute(dirfd, path);
    if (!Inside(n) && !Above(n)) return Refuse();
    return inner_.Fstatat(dirfd, path, st, flags);
}

int ConfinedSysCalls::Unlink(const char* path) {
    if (!Inside(Absolute(AT_FDCWD, path))) return Refuse();
    return inner_.Unlink(path);
}

int ConfinedSysCalls::Rename(const char* from, const char* to, bool noReplace) {
    // Both names must be inside, and a rename counts as one refusal even if neither is.
    if (!Inside(Absolute(AT_FDCWD, from)) || !Inside(Absolute(AT_FDCWD, to))) return Refuse();
    return inner_.Rename(from, to, noReplace);
}

int ConfinedSysCalls::ListDirectory(const char* path, const NameReceiver& each) {
    std::string n = Absolute(AT_FDCWD, path);
    if (!Inside(n) && !Above(n)) return Refuse();
    return inner_.ListDirectory(path, each);
}

int ConfinedSysCalls::Lstat(const char* path, struct stat* st) {
    std::string n = Absolute(AT_FDCWD, path);
    if (!Inside(n) && !Above(n)) return Refuse();
    return inner_.Lstat(path, st);
}

int ConfinedSysCalls::Readlink(const char* path, std::string& target) {
    if (!Inside(Absolute(AT_FDCWD, path))) return Refuse();
    return inner_.Readlink(path, target);
}

}  // namespace qbx::fuzz
