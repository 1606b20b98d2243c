#include "support/confined_syscalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace qbx::fuzz {

ConfinedSysCalls::ConfinedSysCalls(std::string root)
    : root_(std::filesystem::path(std::move(root)).lexically_normal().string()) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    std::error_code ec;
    realRoot_ = std::filesystem::weakly_canonical(root_, ec).string();
    if (ec) realRoot_ = root_;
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

int ConfinedSysCalls::ListDirectory(const char* path, const NameReceiver& each) {
    if (!Inside(path) && !Above(path)) {
        ++refused_;
        return -EACCES;
    }
    return real_.ListDirectory(path, each);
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

std::string ConfinedSysCalls::PathAt(int dirfd, const char* path) const {
    if (path[0] == '/' || dirfd == AT_FDCWD) return path;
    char target[4096];
    std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target) || target[0] != '/') return {};
    std::string full(target, static_cast<std::size_t>(n));
    if (full.compare(0, realRoot_.size(), realRoot_) == 0 &&
        (full.size() == realRoot_.size() || full[realRoot_.size()] == '/'))
        full = root_ + full.substr(realRoot_.size());
    if (path[0] != '\0') full += "/" + std::string(path);
    return full;
}

int ConfinedSysCalls::Openat(int dirfd, const char* path, int flags, mode_t mode) {
    std::string full = PathAt(dirfd, path);
    if (full.empty() || !Inside(full.c_str())) {
        ++refused_;
        return -EACCES;
    }
    return real_.Openat(dirfd, path, flags, mode);
}

int ConfinedSysCalls::Fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    std::string full = PathAt(dirfd, path);
    if (full.empty() || (!Inside(full.c_str()) && !Above(full.c_str()))) {
        ++refused_;
        return -EACCES;
    }
    return real_.Fstatat(dirfd, path, st, flags);
}

}  // namespace qbx::fuzz
