#pragma once
// The real file calls, confined to one directory tree: opening or deleting a file
// outside it fails with access denied, so bytes under fuzzing cannot make the program
// touch the machine's own files (a data path of "/etc/" in an area record, say). The
// directories above the tree may be looked at, so that its own path resolves.
#include <string>
#include <vector>

#include "platform/syscalls.h"

namespace qbx::fuzz {

class ConfinedSysCalls final : public SysCalls {
public:
    // `root` is an absolute directory; relative paths are taken from the current one.
    explicit ConfinedSysCalls(std::string root);

    int Open(const char* path, int flags, mode_t mode) override;
    int Close(int fd) override { return real_.Close(fd); }
    long Pread(int fd, void* buf, std::size_t count, off_t offset) override {
        return real_.Pread(fd, buf, count, offset);
    }
    long Pwrite(int fd, const void* buf, std::size_t count, off_t offset) override {
        return real_.Pwrite(fd, buf, count, offset);
    }
    long Read(int fd, void* buf, std::size_t count) override { return real_.Read(fd, buf, count); }
    long Write(int fd, const void* buf, std::size_t count) override { return real_.Write(fd, buf, count); }
    int Fstat(int fd, struct stat* st) override { return real_.Fstat(fd, st); }
    int Stat(const char* path, struct stat* st) override;
    int Unlink(const char* path) override;
    int Lock(int fd, bool lock, off_t offset, off_t length) override { return real_.Lock(fd, lock, offset, length); }
    int Fsync(int fd) override { return real_.Fsync(fd); }
    int Futimens(int fd, const struct timespec times[2]) override { return real_.Futimens(fd, times); }
    int Ftruncate(int fd, off_t length) override { return real_.Ftruncate(fd, length); }
    int Rename(const char* from, const char* to, bool noReplace) override;
    int ListDirectory(const char* path, const NameReceiver& each) override;
    int Lstat(const char* path, struct stat* st) override;
    int Readlink(const char* path, std::string& target) override;
    int Fchmod(int fd, mode_t mode) override { return real_.Fchmod(fd, mode); }
    int Fchown(int fd, uid_t owner, gid_t group) override { return real_.Fchown(fd, owner, group); }
    // A path relative to a directory descriptor is confined as the path it names there.
    int Openat(int dirfd, const char* path, int flags, mode_t mode) override;
    int Fstatat(int dirfd, const char* path, struct stat* st, int flags) override;

    // Calls refused so far.
    int Refused() const { return refused_; }

private:
    bool Inside(const char* path) const;
    bool Above(const char* path) const;
    // The path that `path` names relative to `dirfd`, in the root's own spelling; ""
    // when the directory's path cannot be had.
    std::string PathAt(int dirfd, const char* path) const;

    PosixSysCalls real_;
    std::string root_;
    std::string realRoot_;  // the root with its links resolved, as the kernel names it
    int refused_ = 0;
};

}  // namespace qbx::fuzz
