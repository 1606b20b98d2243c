#pragma once
// The system-call table of the POSIX backend: the one way its file system (and the
// terminal's POSIX part) reaches the operating system's calls. Every call returns the result of the system call, or -errno on failure. The POSIX
// implementation makes each call once, opens with O_CLOEXEC and never leaves a file on
// descriptor 0, 1 or 2; an interrupted call (-EINTR) is made again by
// InterruptRetrySysCalls above it. The fault injector lets a test make chosen calls
// fail. The calls themselves are listed in syscall_list.h.
#include <unistd.h>

#include <cerrno>

#include "platform/files/posix/syscall_list.h"

namespace qbx {

enum class Sys {
#define QBX_SYSCALL_KIND(name, ...) name,
    QBX_SYSCALLS(QBX_SYSCALL_KIND)
#undef QBX_SYSCALL_KIND
    Count
};

// "pread" for Sys::Pread.
constexpr const char* SysName(Sys kind) {
    constexpr const char* names[] = {
#define QBX_SYSCALL_NAME(name, ret, params, args, shown, interrupt, text) text,
        QBX_SYSCALLS(QBX_SYSCALL_NAME)
#undef QBX_SYSCALL_NAME
    };
    return kind < Sys::Count ? names[static_cast<int>(kind)] : "?";
}

class SysCalls {
public:
    virtual ~SysCalls() = default;
#define QBX_SYSCALL_PURE(name, ret, params, ...) virtual ret name params = 0;
    QBX_SYSCALLS(QBX_SYSCALL_PURE)
#undef QBX_SYSCALL_PURE
};

// Passes every call to another SysCalls: a decorator derives from it and overrides only
// the calls it changes.
class ForwardingSysCalls : public SysCalls {
public:
    explicit ForwardingSysCalls(SysCalls& inner) : inner_(inner) {}
#define QBX_SYSCALL_FORWARD(name, ret, params, args, ...) \
    ret name params override { return inner_.name args; }
    QBX_SYSCALLS(QBX_SYSCALL_FORWARD)
#undef QBX_SYSCALL_FORWARD

protected:
    SysCalls& inner_;
};

class PosixSysCalls final : public SysCalls {
public:
    QBX_SYSCALLS(QBX_SYSCALL_OVERRIDE)
};

}  // namespace qbx
