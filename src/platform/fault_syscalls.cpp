/*
 * Forwards calls to the wrapped SysCalls unless a rule added through Fail picks them. Each
 * override asks Check first, which counts the call and walks the rules in the order they were
 * added; an errno from it comes back negated and the real call is not made, except for Close.
 */
#include "platform/fault_syscalls.h"

#include <utility>

namespace qbx {

void FaultSysCalls::Fail(Sys kind, int err, int nth, int times, Filter filter) {
    // nth counts from 1 but countdown from 0: nth = 3 lets two matching calls pass and fails the
    // third.
    rules_.push_back({kind, err, nth - 1, times, std::move(filter)});
}

int FaultSysCalls::Check(Sys kind, int fd, const char* path) {
    // Counted before the rules are looked at, so Calls() includes the calls that were made to
    // fail.
    ++calls_[static_cast<int>(kind)];
    for (Rule& r : rules_) {
        if (r.done || r.kind != kind) continue;
        // A call the filter turns down does not use up the countdown.
        if (r.filter && !r.filter(fd, path)) continue;
        if (r.countdown > 0) {
            --r.countdown;
            continue;
        }
        // With times = 2 the second failure ends the rule. The flag is needed because a times that
        // has reached 0 would otherwise read as unlimited.
        if (r.times > 0 && --r.times == 0) r.done = true;
        ++injected_;
        // The first rule that fires ends the walk, so later rules do not count this call; a rule
        // still counting down lets them see it.
        return r.err;
    }
    return 0;
}

// Leaves the calling method at once with the negated errno, so it has to stand before the real
// call.
#define QBX_FAULT(kind, fd, path)                 \
    if (int e = Check(kind, fd, path); e != 0) { \
        return -e;                               \
    }

int FaultSysCalls::Open(const char* path, int flags, mode_t mode) {
    QBX_FAULT(Sys::Open, -1, path);
    return real_.Open(path, flags, mode);
}
int FaultSysCalls::Close(int fd) {
    // A close that "fails" still releases the descriptor, as on Linux.
    if (int e = Check(Sys::Close, fd, ""); e != 0) {
        real_.Close(fd);
        return -e;
    }
    return real_.Close(fd);
}
long FaultSysCalls::Pread(int fd, void* buf, std::size_t count, off_t offset) {
    QBX_FAULT(Sys::Pread, fd, "");
    return real_.Pread(fd, buf, count, offset);
}
long FaultSysCalls::Pwrite(int fd, const void* buf, std::size_t count, off_t offset) {
    QBX_FAULT(Sys::Pwrite, fd, "");
    return real_.Pwrite(fd, buf, count, offset);
}
long FaultSysCalls::Read(int fd, void* buf, std::size_t count) {
    QBX_FAULT(Sys::Read, fd, "");
    return real_.Read(fd, buf, count);
}
long FaultSysCalls::Write(int fd, const void* buf, std::size_t count) {
    QBX_FAULT(Sys::Write, fd, "");
    return real_.Write(fd, buf, count);
}
int FaultSysCalls::Fstat(int fd, struct stat* st) {
    QBX_FAULT(Sys::Fstat, fd, "");
    return real_.Fstat(fd, st);
}
int FaultSysCalls::Stat(const char* path, struct stat* st) {
    QBX_FAULT(Sys::Stat, -1, path);
    return real_.Stat(path, st);
}
int FaultSysCalls::Unlink(const char* path) {
    QBX_FAULT(Sys::Unlink, -1, path);
    return real_.Unlink(path);
}
int FaultSysCalls::Lock(int fd, bool lock, off_t offset, off_t length) {
    QBX_FAULT(Sys::Lock, fd, "");
    return real_.Lock(fd, lock, offset, length);
}
int FaultSysCalls::Fsync(int fd) {
    QBX_FAULT(Sys::Fsync, fd, "");
    return real_.Fsync(fd);
}
int FaultSysCalls::Futimens(int fd, const struct timespec times[2]) {
    QBX_FAULT(Sys::Futimens, fd, "");
    return real_.Futimens(fd, times);
}
int FaultSysCalls::Ftruncate(int fd, off_t length) {
    QBX_FAULT(Sys::Ftruncate, fd, "");
    return real_.Ftruncate(fd, length);
}
int FaultSysCalls::Rename(const char* from, const char* to, bool noReplace) {
    // A filter sees only the old name; the new one is not passed to it.
    QBX_FAULT(Sys::Rename, -1, from);
    return real_.Rename(from, to, noReplace);
}
int FaultSysCalls::ListDirectory(const char* path, const NameReceiver& each) {
    // An injected failure comes before the listing starts, so the receiver gets no names at all.
    QBX_FAULT(Sys::ListDirectory, -1, path);
    return real_.ListDirectory(path, each);
}

int FaultSysCalls::Lstat(const char* path, struct stat* st) {
    QBX_FAULT(Sys::Lstat, -1, path);
    return real_.Lstat(path, st);
}
int FaultSysCalls::Readlink(const char* path, std::string& target) {
    QBX_FAULT(Sys::Readlink, -1, path);
    return real_.Readlink(path, target);
}
int FaultSysCalls::Fchmod(int fd, mode_t mode) {
    QBX_FAULT(Sys::Fchmod, fd, "");
    return real_.Fchmod(fd, mode);
}
int FaultSysCalls::Fchown(int fd, uid_t owner, gid_t group) {
    QBX_FAULT(Sys::Fchown, fd, "");
    return real_.Fchown(fd, owner, group);
}
int FaultSysCalls::Openat(int dirfd, const char* path, int flags, mode_t mode) {
    QBX_FAULT(Sys::Openat, dirfd, path);
    return real_.Openat(dirfd, path, flags, mode);
}
int FaultSysCalls::Fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    QBX_FAULT(Sys::Fstatat, dirfd, path);
    return real_.Fstatat(dirfd, path, st, flags);
}

#undef QBX_FAULT

}  // namespace qbx
