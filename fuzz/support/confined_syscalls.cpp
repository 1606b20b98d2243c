#include "support/confined_syscalls.h"

#include <cerrno>
#include <filesystem>

namespace qbx::fuzz {

ConfinedSysCalls::ConfinedSysCalls(std::string root)
    : root_(std::filesystem::path(std::move(root)).lexically_normal().string()) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// Lexical only: the tree holds no links (the harness makes every file in it, and the
// program creates none), so a normalised path inside the root stays inside it.
bool ConfinedSysCalls::Inside(const char* path) const {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::current_path() / p;
    std::string n = p.lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n == root_ || (n.size() > root_.size() && n.compare(0, root_.size(), root_) == 0 && n[root_.size()] == '/');
}

int ConfinedSysCalls::Open(const char* path, int flags, mode_t mode) {
    if (!Inside(path)) {
        ++refused_;
        return -EACCES;
    }
    return real_.Open(path, flags, mode);
}

bool ConfinedSysCalls::Above(const char* path) const {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::current_path() / p;
    std::string n = p.lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n == "/" || (root_.size() > n.size() && root_.compare(0, n.size(), n) == 0 && root_[n.size()] == '/');
}

int ConfinedSysCalls::Stat(const char* path, struct stat* st) {
    if (!Inside(path) && !Above(path)) {
        ++refused_;
        return -EACCES;
    }
    return real_.Stat(path, st);
}

int ConfinedSysCalls::Unlink(const char* path) {
    if (!Inside(path)) {
        ++refused_;
        return -EACCES;
    }
    return real_.Unlink(path);
}

int ConfinedSysCalls::Rename(const char* from, const char* to, bool noReplace) {
    if (!Inside(from) || !Inside(to)) {
        ++refused_;
        return -EACCES;
    }
    return real_.Rename(from, to, noReplace);
}

int ConfinedSysCalls::ListDirectory(const char* path, std::vector<std::string>& names) {
    if (!Inside(path) && !Above(path)) {
        ++refused_;
        return -EACCES;
    }
    return real_.ListDirectory(path, names);
}

int ConfinedSysCalls::Lstat(const char* path, struct stat* st) {
    if (!Inside(path) && !Above(path)) {
        ++refused_;
        return -EACCES;
    }
    return real_.Lstat(path, st);
}

int ConfinedSysCalls::Readlink(const char* path, std::string& target) {
    if (!Inside(path)) {
        ++refused_;
        return -EACCES;
    }
    return real_.Readlink(path, target);
}

}  // namespace qbx::fuzz
