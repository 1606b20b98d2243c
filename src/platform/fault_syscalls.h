#pragma once
// A SysCalls for tests: passes every call to another SysCalls, except that chosen
// calls fail with a chosen errno, once or from then on, and it counts what it injected.
#include <array>
#include <functional>
#include <vector>

#include "platform/syscalls.h"

namespace qbx {

class FaultSysCalls final : public SysCalls {
public:
    explicit FaultSysCalls(SysCalls& real) : real_(real) {}

    // Makes the call `kind` fail with `err`: the first failure at its `nth` call from
    // now (1 = the next one), then `times` calls in a row (0 = every call from then on).
    // A filter, when given, picks the calls that count: it gets the fd, or -1 for calls
    // that take a path, and the path (or "" for fd calls); a call relative to a
    // directory gets the directory's fd and the path it was given.
    using Filter = std::function<bool(int fd, const char* path)>;
    void Fail(Sys kind, int err, int nth = 1, int times = 1, Filter filter = {});
    void ClearFaults() { rules_.clear(); }
    int Injected() const { return injected_; }
    int Calls(Sys kind) const { return calls_[static_cast<int>(kind)]; }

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
    struct Rule {
        Sys kind;
        int err;
        int countdown;  // matching calls still to pass before failing
        int times;      // failures left, 0 = unlimited
        Filter filter;
        bool done = false;
    };
    // Returns the errno to inject for this call, or 0.
    int Check(Sys kind, int fd, const char* path);

    SysCalls& real_;
    std::vector<Rule> rules_;
    std::array<int, static_cast<int>(Sys::Count)> calls_{};
    int injected_ = 0;
};

}  // namespace qbx
