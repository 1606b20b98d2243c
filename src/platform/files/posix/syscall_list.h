#pragma once
// Every call the POSIX backend of the file system makes of the operating system, listed
// once. From this list come the Sys enum, the SysCalls interface, the declarations of
// PosixSysCalls, the fault injector, the retry of interrupted calls, the pass-through
// base of decorators and each call's name. A new call is one row here and one body in
// posix_syscalls.cpp.
//
// A row: X(name, return type, (parameters), (arguments passed on), shown, interrupt, "name")
//   shown      what the fault injector's filter sees of the call: ByFd(fd), ByPath(path),
//              or ByPathAt(dirfd, path) for a path taken from a directory descriptor.
//   interrupt  Retry: an interrupted call (-EINTR) did nothing and is made again.
//              Done: the call has done its work whatever it answers (a close has
//              released the descriptor): it is never made again, an interruption is
//              success, and a failure injected into it still makes the real call.
//   "name"     the call's name in a test or a message.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/file_system.h"


#define QBX_SYSCALLS(X)                                                                                         \
    X(Open, int, (const char* path, int flags, mode_t mode), (path, flags, mode), ByPath(path), Retry, "open") \
    X(Close, int, (int fd), (fd), ByFd(fd), Done, "close")                                                      \
    X(Pread, long, (int fd, void* buf, std::size_t count, off_t offset), (fd, buf, count, offset), ByFd(fd),    \
      Retry, "pread")                                                                                           \
    X(Pwrite, long, (int fd, const void* buf, std::size_t count, off_t offset), (fd, buf, count, offset),       \
      ByFd(fd), Retry, "pwrite")                                                                                \
    X(Read, long, (int fd, void* buf, std::size_t count), (fd, buf, count), ByFd(fd), Retry, "read")           \
    X(Write, long, (int fd, const void* buf, std::size_t count), (fd, buf, count), ByFd(fd), Retry, "write")   \
    X(Fstat, int, (int fd, struct stat* st), (fd, st), ByFd(fd), Retry, "fstat")                                \
    X(Stat, int, (const char* path, struct stat* st), (path, st), ByPath(path), Retry, "stat")                  \
    X(Unlink, int, (const char* path), (path), ByPath(path), Retry, "unlink")                                   \
    X(Mkdir, int, (const char* path, mode_t mode), (path, mode), ByPath(path), Retry, "mkdir")                  \
    /* An open-file-description lock (F_OFD_SETLK with F_WRLCK or F_UNLCK). */                                  \
    X(Lock, int, (int fd, bool lock, off_t offset, off_t length), (fd, lock, offset, length), ByFd(fd), Retry,  \
      "lock")                                                                                                   \
    X(Fsync, int, (int fd), (fd), ByFd(fd), Retry, "fsync")                                                     \
    X(Futimens, int, (int fd, const struct timespec times[2]), (fd, times), ByFd(fd), Retry, "futimens")        \
    /* Gives `each` the name of every entry of a directory but "." and "..", as they */                         \
    /* are read, so that nothing of a large directory is held. A listing made again */                          \
    /* after an interruption gives its names again. */                                                          \
    X(ListDirectory, int, (const char* path, const NameReceiver& each), (path, each), ByPath(path), Retry,     \
      "readdir")                                                                                                \
    X(Ftruncate, int, (int fd, off_t length), (fd, length), ByFd(fd), Retry, "ftruncate")                       \
    /* Moves a file over another name in one step; with noReplace it fails (EEXIST) */                          \
    /* rather than replace a file of that name. */                                                              \
    X(Rename, int, (const char* from, const char* to, bool noReplace), (from, to, noReplace), ByPath(from),     \
      Retry, "rename")                                                                                          \
    /* The file a path names, not following a symbolic link at its end. */                                      \
    X(Lstat, int, (const char* path, struct stat* st), (path, st), ByPath(path), Retry, "lstat")                \
    /* The target of a symbolic link. */                                                                        \
    X(Readlink, int, (const char* path, std::string& target), (path, target), ByPath(path), Retry, "readlink") \
    X(Fchmod, int, (int fd, mode_t mode), (fd, mode), ByFd(fd), Retry, "fchmod")                                \
    X(Fchown, int, (int fd, uid_t owner, gid_t group), (fd, owner, group), ByFd(fd), Retry, "fchown")           \
    /* A path taken from a directory descriptor (or AT_FDCWD); opened like Open. */                             \
    X(Openat, int, (int dirfd, const char* path, int flags, mode_t mode), (dirfd, path, flags, mode),           \
      ByPathAt(dirfd, path), Retry, "openat")                                                                   \
    X(Fstatat, int, (int dirfd, const char* path, struct stat* st, int flags), (dirfd, path, st, flags),        \
      ByPathAt(dirfd, path), Retry, "fstatat")                                                                  \
    /* Whether the program may use a path so (W_OK: write into it). */                                          \
    X(Access, int, (const char* path, int mode), (path, mode), ByPath(path), Retry, "access")                   \
    /* Gives a file made unnamed (O_TMPFILE) and open on `fd` the name `path`; fails (EEXIST) */                \
    /* rather than replace a file of that name. */                                                              \
    X(LinkOpenFile, int, (int fd, const char* path), (fd, path), ByPath(path), Retry, "linkat")                 \
    /* Starts writing a written range to disk and does not wait (a later fsync has less to do). */              \
    X(StartWriteback, int, (int fd, off_t offset, off_t length), (fd, offset, length), ByFd(fd), Retry,         \
      "sync_file_range")

// Declares a row's call as an override, for a class that implements every call.
#define QBX_SYSCALL_OVERRIDE(name, ret, params, ...) ret name params override;

namespace qbx {

enum class SysInterrupt : uint8_t { Retry, Done };

}  // namespace qbx
