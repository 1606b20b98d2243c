#pragma once
// The one seam through which the program reaches the operating system's file calls.
// Every call returns the result of the system call, or -errno on failure. The POSIX
// implementation makes each call once and opens with O_CLOEXEC; an interrupted call
// (-EINTR) is made again by InterruptRetrySysCalls above it. The fault injector lets a
// test make chosen calls fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace qbx {

enum class Sys {
    Open, Close, Pread, Pwrite, Read, Write, Fstat, Stat, Unlink, Lock, Fsync,
    Futimens, ListDirectory, Ftruncate, Rename, Lstat, Readlink, Fchmod, Fchown, Openat, Fstatat, Count
};

class SysCalls {
public:
    virtual ~SysCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode) = 0;
    virtual int Close(int fd) = 0;
    virtual long Pread(int fd, void* buf, std::size_t count, off_t offset) = 0;
    virtual long Pwrite(int fd, const void* buf, std::size_t count, off_t offset) = 0;
    virtual long Read(int fd, void* buf, std::size_t count) = 0;
    virtual long Write(int fd, const void* buf, std::size_t count) = 0;
    virtual int Fstat(int fd, struct stat* st) = 0;
    virtual int Stat(const char* path, struct stat* st) = 0;
    virtual int Unlink(const char* path) = 0;
    // An open-file-description lock (F_OFD_SETLK with F_WRLCK or F_UNLCK).
    virtual int Lock(int fd, bool lock, off_t offset, off_t length) = 0;
    virtual int Fsync(int fd) = 0;
    virtual int Futimens(int fd, const struct timespec times[2]) = 0;
    virtual int Ftruncate(int fd, off_t length) = 0;
    // Moves a file over another name in one step; with noReplace it fails (EEXIST)
    // rather than replace a file of that name.
    virtual int Rename(const char* from, const char* to, bool noReplace) = 0;
    // Gives `each` the name of every entry of a directory but "." and "..", as they
    // are read, so that nothing of a large directory is held. A listing made again
    // after an interruption gives its names again.
    using NameReceiver = std::function<void(const char* name)>;
    virtual int ListDirectory(const char* path, const NameReceiver& each) = 0;
    // The file a path names, not following a symbolic link at its end.
    virtual int Lstat(const char* path, struct stat* st) = 0;
    // The target of a symbolic link.
    virtual int Readlink(const char* path, std::string& target) = 0;
    virtual int Fchmod(int fd, mode_t mode) = 0;
    virtual int Fchown(int fd, uid_t owner, gid_t group) = 0;
    // Open and stat of a path relative to an open directory (or AT_FDCWD); an absolute
    // path ignores the directory. Fstatat takes the flags of fstatat(2).
    virtual int Openat(int dirfd, const char* path, int flags, mode_t mode) = 0;
    virtual int Fstatat(int dirfd, const char* path, struct stat* st, int flags) = 0;
};

class PosixSysCalls final : public SysCalls {
public:
    int Open(const char* path, int flags, mode_t mode) override;
    int Close(int fd) override;
    long Pread(int fd, void* buf, std::size_t count, off_t offset) override;
    long Pwrite(int fd, const void* buf, std::size_t count, off_t offset) override;
    long Read(int fd, void* buf, std::size_t count) override;
    long Write(int fd, const void* buf, std::size_t count) override;
    int Fstat(int fd, struct stat* st) override;
    int Stat(const char* path, struct stat* st) override;
    int Unlink(const char* path) override;
    int Lock(int fd, bool lock, off_t offset, off_t length) override;
    int Fsync(int fd) override;
    int Futimens(int fd, const struct timespec times[2]) override;
    int Ftruncate(int fd, off_t length) override;
    int Rename(const char* from, const char* to, bool noReplace) override;
    int ListDirectory(const char* path, const NameReceiver& each) override;
    int Lstat(const char* path, struct stat* st) override;
    int Readlink(const char* path, std::string& target) override;
    int Fchmod(int fd, mode_t mode) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;
    int Openat(int dirfd, const char* path, int flags, mode_t mode) override;
    int Fstatat(int dirfd, const char* path, struct stat* st, int flags) override;
};

}  // namespace qbx
