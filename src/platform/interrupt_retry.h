#pragma once
// Calls that a signal interrupts (-EINTR) are made again, so that no module sees an
// interruption as a failure. The one exception is close: Linux has released the
// descriptor even when close answers EINTR, and a second close could release a
// descriptor another part of the program has been given meanwhile, so it is never
// repeated and the interruption counts as success.
//
// It sits above whatever SysCalls it is given (the POSIX calls, or a test's fault
// injector, whose injected EINTR it then rides out like a real one).
#include "platform/syscalls.h"

namespace qbx {

class InterruptRetrySysCalls final : public SysCalls {
public:
    explicit InterruptRetrySysCalls(SysCalls& inner) : inner_(inner) {}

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

private:
    SysCalls& inner_;
};

}  // namespace qbx
