#pragma once
// The real file calls, confined to one directory tree: opening or deleting a file
// outside it fails with access denied, so bytes under fuzzing cannot make the program
// touch the machine's own files (a data path of "/etc/" in an area record, say). The
// directories above the tree may be looked at, so that its own path resolves.
#include <string>
#include <vector>

#include "platform/files/posix/syscalls.h"

namespace qbx::fuzz {

// The real calls, made before the decorator above them is.
struct RealSysCalls {
    PosixSysCalls real;
};

class ConfinedSysCalls final : private RealSysCalls, public ForwardingSysCalls {
public:
    // `root` is an absolute directory; relative paths are taken from the current one.
    explicit ConfinedSysCalls(std::string root);

    // The calls that name a file; those on a descriptor reach only what these opened.
    int Open(const char* path, int flags, mode_t mode) override;
    int Openat(int dirfd, const char* path, int flags, mode_t mode) override;
    int Stat(const char* path, struct stat* st) override;
    int Fstatat(int dirfd, const char* path, struct stat* st, int flags) override;
    int Unlink(const char* path) override;
    int Rename(const char* from, const char* to, bool noReplace) override;
    int ListDirectory(const char* path, const NameReceiver& each) override;
    int Lstat(const char* path, struct stat* st) override;
    int Readlink(const char* path, std::string& target) override;

    // Calls refused so far.
    int Refused() const { return refused_; }

private:
    // The absolute, normalised path a call names; "" when it cannot be told.
    std::string Absolute(int dirfd, const char* path);
    bool Inside(const std::string& path) const;
    bool Above(const std::string& path) const;
    // -EACCES, counted, for a call refused.
    int Refuse();

    std::string root_;
    int refused_ = 0;
};

}  // namespace qbx::fuzz
