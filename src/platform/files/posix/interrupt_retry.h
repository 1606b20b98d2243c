#pragma once
// Calls that a signal interrupts (-EINTR) are made again, so that no module sees an
// interruption as a failure. The one exception is close: Linux has released the
// descriptor even when close answers EINTR, and a second close could release a
// descriptor another part of the program has been given meanwhile, so it is never
// repeated and the interruption counts as success.
//
// It sits above whatever SysCalls it is given (the POSIX calls, or a test's fault
// injector, whose injected EINTR it then rides out like a real one).
#include <cerrno>

#include "platform/files/posix/syscalls.h"

namespace qbx {

// Makes `call` as a row of the call list says: again while it answers -EINTR, or, for
// a call that has done its work whatever it answers, once, an interruption then
// counting as success.
template <SysInterrupt interrupt, typename F>
auto RetriedAfterInterrupts(F call) {
    if constexpr (interrupt == SysInterrupt::Done) {
        auto r = call();
        return r == -EINTR ? decltype(r){0} : r;
    } else {
        for (;;) {
            auto r = call();
            if (r != -EINTR) return r;
        }
    }
}

class InterruptRetrySysCalls final : public SysCalls {
public:
    explicit InterruptRetrySysCalls(SysCalls& inner) : inner_(inner), posix_(dynamic_cast<PosixSysCalls*>(&inner)) {}

    QBX_SYSCALLS(QBX_SYSCALL_OVERRIDE)

    // The POSIX calls below this, when they are what it was given.
    PosixSysCalls* Posix() const { return posix_; }

private:
    SysCalls& inner_;
    // The same calls when they are the POSIX ones: made without a virtual call, and
    // for the calls defined inline without a frame between this and the system.
    PosixSysCalls* posix_;
};

// The two calls a list makes for every entry, for the file layer. Given the retry
// wrapper over the POSIX calls, they are made right here, inline and retried as the
// wrapper retries them; given any other SysCalls (a test's), they go to it. Every frame
// between a caller and a system call costs a return made after the call, and those
// returns are dear.
class DirectSysCalls {
public:
    explicit DirectSysCalls(SysCalls& sys) : sys_(sys) {
        if (auto* retry = dynamic_cast<InterruptRetrySysCalls*>(&sys)) posix_ = retry->Posix();
    }

    long Pread(int fd, void* buf, std::size_t count, off_t offset) {
        if (posix_ == nullptr) return sys_.Pread(fd, buf, count, offset);
        return RetriedAfterInterrupts<SysInterrupt::Retry>(
            [&] { return posix_->PosixSysCalls::Pread(fd, buf, count, offset); });
    }
    int Fstatat(int dirfd, const char* path, struct stat* st, int flags) {
        if (posix_ == nullptr) return sys_.Fstatat(dirfd, path, st, flags);
        return RetriedAfterInterrupts<SysInterrupt::Retry>(
            [&] { return posix_->PosixSysCalls::Fstatat(dirfd, path, st, flags); });
    }

private:
    SysCalls& sys_;
    PosixSysCalls* posix_ = nullptr;
};

}  // namespace qbx
