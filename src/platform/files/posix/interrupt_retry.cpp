/*
 * Turns each row of the system-call list into a method that runs its call through
 * RetriedAfterInterrupts; the row's interrupt value picks between repeating and calling once.
 */
#include "platform/files/posix/interrupt_retry.h"

namespace qbx {

#define QBX_SYSCALL_RETRY(name, ret, params, args, shown, interrupt, text)                                  \
    ret InterruptRetrySysCalls::name params {                                                               \
        return RetriedAfterInterrupts<SysInterrupt::interrupt>(                                             \
            [&] { return posix_ != nullptr ? posix_->PosixSysCalls::name args : inner_.name args; });      \
    }
QBX_SYSCALLS(QBX_SYSCALL_RETRY)
#undef QBX_SYSCALL_RETRY

}  // namespace qbx
