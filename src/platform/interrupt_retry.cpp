/*
 * Builds the InterruptRetrySysCalls methods from the QBX_SYSCALLS list, whose interrupt entry
 * picks whether Again repeats a call on -EINTR or makes it once.
 */
#include "platform/interrupt_retry.h"

#include <cerrno>

namespace qbx {
namespace {

template <SysInterrupt interrupt, typename F>
auto Again(F call) {
    // Settled at compile time: a Done call is made once, and -EINTR becomes 0 while another error,
    // such as -EIO, is returned unchanged.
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

}  // namespace

#define QBX_SYSCALL_RETRY(name, ret, params, args, shown, interrupt, text)                                  \
    ret InterruptRetrySysCalls::name params {                                                               \
        return Again<SysInterrupt::interrupt>(                                                              \
            [&] { return posix_ != nullptr ? posix_->PosixSysCalls::name args : inner_.name args; });      \
    }
QBX_SYSCALLS(QBX_SYSCALL_RETRY)
#undef QBX_SYSCALL_RETRY

}  // namespace qbx
