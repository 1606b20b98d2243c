#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/posix/syscalls.h"

namespace qbx {
namespace {

// Each call is made once: an interruption (-EINTR) goes back to the caller, and the
// layer above decides whether to make the call again.
template <typename F>
long Once(F f) {
    long r = f();
    return r >= 0 ? r : -errno;
}

// Descriptors 0, 1 and 2 are where the program's own input and output go. When the
// caller has closed them, an open answers one of them; the file is moved above them, so
// that a stray write to standard output can never land in a BBS file or a list.
long AboveStandardStreams(long fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = ::fcntl(static_cast<int>(fd), F_DUPFD_CLOEXEC, 3);
    int err = errno;
    ::close(static_cast<int>(fd));
    if (moved >= 0) return moved;
    // No descriptor above 2 is allowed (a limit of 3 answers EINVAL): too many open files.
    return err == EINVAL ? -EMFILE : -err;
}

}  // namespace

int PosixSysCalls::Open(const char* path, int flags, mode_t mode) {
    return static_cast<int>(
        AboveStandardStreams(Once([&] { return static_cast<long>(::open(path, flags | O_CLOEXEC, mode)); })));
}

int PosixSysCalls::Openat(int dirfd, const char* path, int flags, mode_t mode) {
    return static_cast<int>(AboveStandardStreams(
        Once([&] { return static_cast<long>(::openat(dirfd, path, flags | O_CLOEXEC, mode)); })));
}

long PosixSysCalls::Pread(int fd, void* buf, std::size_t count, off_t offset) {
    return Once([&] { return static_cast<long>(::pread(fd, buf, count, offset)); });
}

int PosixSysCalls::Fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    return static_cast<int>(Once([&] { return static_cast<long>(::fstatat(dirfd, path, st, flags)); }));
}

int PosixSysCalls::Close(int fd) { return ::close(fd) == 0 ? 0 : -errno; }

long PosixSysCalls::Pwrite(int fd, const void* buf, std::size_t count, off_t offset) {
    return Once([&] { return static_cast<long>(::pwrite(fd, buf, count, offset)); });
}

long PosixSysCalls::Read(int fd, void* buf, std::size_t count) {
    return Once([&] { return static_cast<long>(::read(fd, buf, count)); });
}

long PosixSysCalls::Write(int fd, const void* buf, std::size_t count) {
    return Once([&] { return static_cast<long>(::write(fd, buf, count)); });
}

int PosixSysCalls::Fstat(int fd, struct stat* st) {
    return static_cast<int>(Once([&] { return static_cast<long>(::fstat(fd, st)); }));
}

int PosixSysCalls::Stat(const char* path, struct stat* st) {
    return static_cast<int>(Once([&] { return static_cast<long>(::stat(path, st)); }));
}

int PosixSysCalls::Unlink(const char* path) {
    return static_cast<int>(Once([&] { return static_cast<long>(::unlink(path)); }));
}

int PosixSysCalls::Mkdir(const char* path, mode_t mode) {
    return static_cast<int>(Once([&] { return static_cast<long>(::mkdir(path, mode)); }));
}

int PosixSysCalls::Lock(int fd, bool lock, off_t offset, off_t length) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = lock ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    return static_cast<int>(Once([&] { return static_cast<long>(::fcntl(fd, F_OFD_SETLK, &fl)); }));
}

int PosixSysCalls::Fsync(int fd) {
    return static_cast<int>(Once([&] { return static_cast<long>(::fsync(fd)); }));
}

int PosixSysCalls::StartWriteback(int fd, off_t offset, off_t length) {
    return static_cast<int>(
        Once([&] { return static_cast<long>(::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE)); }));
}

int PosixSysCalls::Futimens(int fd, const struct timespec times[2]) {
    return static_cast<int>(Once([&] { return static_cast<long>(::futimens(fd, times)); }));
}

int PosixSysCalls::Ftruncate(int fd, off_t length) {
    return static_cast<int>(Once([&] { return static_cast<long>(::ftruncate(fd, length)); }));
}

int PosixSysCalls::Rename(const char* from, const char* to, bool noReplace) {
    if (!noReplace) return static_cast<int>(Once([&] { return static_cast<long>(::rename(from, to)); }));
    long r = Once([&] { return static_cast<long>(::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE)); });
    if (r != -EINVAL && r != -ENOSYS) return static_cast<int>(r);
    // A file system without that flag: a new link fails the same way when the name exists.
    r = Once([&] { return static_cast<long>(::link(from, to)); });
    if (r < 0) return static_cast<int>(r);
    ::unlink(from);
    return 0;
}

int PosixSysCalls::ListDirectory(const char* path, const NameReceiver& each) {
    DIR* dir = ::opendir(path);
    if (dir == nullptr) return -errno;
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(dir);
        if (e == nullptr) break;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        each(e->d_name);
    }
    int err = errno;
    ::closedir(dir);
    return err == 0 ? 0 : -err;
}

int PosixSysCalls::Lstat(const char* path, struct stat* st) {
    return static_cast<int>(Once([&] { return static_cast<long>(::lstat(path, st)); }));
}

int PosixSysCalls::Readlink(const char* path, std::string& target) {
    char buf[4096];
    long n = Once([&] { return static_cast<long>(::readlink(path, buf, sizeof buf)); });
    if (n < 0) return static_cast<int>(n);
    if (n == static_cast<long>(sizeof buf)) return -ENAMETOOLONG;
    target.assign(buf, static_cast<std::size_t>(n));
    return 0;
}

int PosixSysCalls::Fchmod(int fd, mode_t mode) {
    return static_cast<int>(Once([&] { return static_cast<long>(::fchmod(fd, mode)); }));
}

int PosixSysCalls::Fchown(int fd, uid_t owner, gid_t group) {
    return static_cast<int>(Once([&] { return static_cast<long>(::fchown(fd, owner, group)); }));
}

int PosixSysCalls::LinkOpenFile(int fd, const char* path) {
    // Through /proc any user may link the file; AT_EMPTY_PATH serves where /proc is
    // not mounted (where the program may find files by descriptor).
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    long r = Once([&] { return static_cast<long>(::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW)); });
    if (r != -ENOENT) return static_cast<int>(r);
    return static_cast<int>(Once([&] { return static_cast<long>(::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH)); }));
}

int PosixSysCalls::Access(const char* path, int mode) { return ::access(path, mode) == 0 ? 0 : -errno; }

}  // namespace qbx
