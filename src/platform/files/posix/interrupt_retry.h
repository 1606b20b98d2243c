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
    explicit InterruptRetrySysCalls(SysCalls& inner) : inner_(inner) {}

    // Inline, so that the file system that holds one makes its calls without a frame
    // of their own between it and the calls below.
#define QBX_SYSCALL_RETRY(name, ret, params, args, shown, interrupt, text) \
    ret name params override { return RetriedAfterInterrupts<SysInterrupt::interrupt>([&] { return inner_.name args; }); }
    QBX_SYSCALLS(QBX_SYSCALL_RETRY)
#undef QBX_SYSCALL_RETRY

private:
    SysCalls& inner_;
};

}  // namespace qbx
