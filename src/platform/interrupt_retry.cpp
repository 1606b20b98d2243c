#include "platform/interrupt_retry.h"

#include <cerrno>

namespace qbx {
namespace {

template <typename F>
auto Again(F call) {
    for (;;) {
        auto r = call();
        if (r != -EINTR) return r;
    }
}

}  // namespace

int InterruptRetrySysCalls::Open(const char* path, int flags, mode_t mode) {
    return Again([&] { return inner_.Open(path, flags, mode); });
}

int InterruptRetrySysCalls::Close(int fd) {
    int r = inner_.Close(fd);
    return r == -EINTR ? 0 : r;
}

long InterruptRetrySysCalls::Pread(int fd, void* buf, std::size_t count, off_t offset) {
    return Again([&] { return inner_.Pread(fd, buf, count, offset); });
}

long InterruptRetrySysCalls::Pwrite(int fd, const void* buf, std::size_t count, off_t offset) {
    return Again([&] { return inner_.Pwrite(fd, buf, count, offset); });
}

long InterruptRetrySysCalls::Read(int fd, void* buf, std::size_t count) {
    return Again([&] { return inner_.Read(fd, buf, count); });
}

long InterruptRetrySysCalls::Write(int fd, const void* buf, std::size_t count) {
    return Again([&] { return inner_.Write(fd, buf, count); });
}

int InterruptRetrySysCalls::Fstat(int fd, struct stat* st) {
    return Again([&] { return inner_.Fstat(fd, st); });
}

int InterruptRetrySysCalls::Stat(const char* path, struct stat* st) {
    return Again([&] { return inner_.Stat(path, st); });
}

int InterruptRetrySysCalls::Unlink(const char* path) {
    return Again([&] { return inner_.Unlink(path); });
}

int InterruptRetrySysCalls::Lock(int fd, bool lock, off_t offset, off_t length) {
    return Again([&] { return inner_.Lock(fd, lock, offset, length); });
}

int InterruptRetrySysCalls::Fsync(int fd) {
    return Again([&] { return inner_.Fsync(fd); });
}

int InterruptRetrySysCalls::Futimens(int fd, const struct timespec times[2]) {
    return Again([&] { return inner_.Futimens(fd, times); });
}

int InterruptRetrySysCalls::Ftruncate(int fd, off_t length) {
    return Again([&] { return inner_.Ftruncate(fd, length); });
}

int InterruptRetrySysCalls::Rename(const char* from, const char* to, bool noReplace) {
    return Again([&] { return inner_.Rename(from, to, noReplace); });
}

int InterruptRetrySysCalls::ListDirectory(const char* path, const NameReceiver& each) {
    return Again([&] { return inner_.ListDirectory(path, each); });
}

int InterruptRetrySysCalls::Lstat(const char* path, struct stat* st) {
    return Again([&] { return inner_.Lstat(path, st); });
}

int InterruptRetrySysCalls::Readlink(const char* path, std::string& target) {
    return Again([&] { return inner_.Readlink(path, target); });
}

int InterruptRetrySysCalls::Fchmod(int fd, mode_t mode) {
    return Again([&] { return inner_.Fchmod(fd, mode); });
}

int InterruptRetrySysCalls::Fchown(int fd, uid_t owner, gid_t group) {
    return Again([&] { return inner_.Fchown(fd, owner, group); });
}

int InterruptRetrySysCalls::Openat(int dirfd, const char* path, int flags, mode_t mode) {
    return Again([&] { return inner_.Openat(dirfd, path, flags, mode); });
}

int InterruptRetrySysCalls::Fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    return Again([&] { return inner_.Fstatat(dirfd, path, st, flags); });
}

}  // namespace qbx
