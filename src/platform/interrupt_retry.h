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
    explicit InterruptRetrySysCalls(SysCalls& inner) : inner_(inner), posix_(dynamic_cast<PosixSysCalls*>(&inner)) {}

    QBX_SYSCALLS(QBX_SYSCALL_OVERRIDE)

private:
    SysCalls& inner_;
    // The same calls when they are the POSIX ones: made without a virtual call, and
    // for the calls defined inline without a frame between this and the system.
    PosixSysCalls* posix_;
};

}  // namespace qbx
