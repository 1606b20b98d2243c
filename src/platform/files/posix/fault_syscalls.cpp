/*
 * Puts a fault check in front of each call in the system-call list. The generated method asks
 * Check first: 0 passes the call to real_, an errno comes back negated. Rules are tried in the
 * order Fail added them.
 */
#include "platform/files/posix/fault_syscalls.h"

#include <utility>

namespace qbx {
namespace {

FaultSysCalls::Shown ByFd(int fd) { return {fd, ""}; }
FaultSysCalls::Shown ByPath(const char* path) { return {-1, path}; }
FaultSysCalls::Shown ByPathAt(int dirfd, const char* path) { return {dirfd, path}; }

}  // namespace

void FaultSysCalls::Fail(Sys kind, int err, int nth, int times, Filter filter) {
    // nth counts from 1, the countdown from 0: nth = 3 lets two matching calls pass and fails the
    // third.
    rules_.push_back({kind, err, nth - 1, times, std::move(filter)});
}

int FaultSysCalls::Check(Sys kind, Shown shown) {
    // Counted before the rules are tried, so injected failures are included.
    ++calls_[static_cast<int>(kind)];
    for (Rule& r : rules_) {
        if (r.done || r.kind != kind) continue;
        if (r.filter && !r.filter(shown.fd, shown.path)) continue;
        // A rule still counting down leaves the call to the rules after it, which may count or
        // fail it too.
        if (r.countdown > 0) {
            --r.countdown;
            continue;
        }
        // times = 2 ends the rule at its second failure; times = 0 is never decremented, so that
        // rule stays.
        if (r.times > 0 && --r.times == 0) r.done = true;
        ++injected_;
        return r.err;
    }
    return 0;
}

// A call that does its work whatever it answers fails only after the real call: a close
// that "fails" still releases the descriptor, as on Linux.
#define QBX_SYSCALL_FAULT(name, ret, params, args, shown, interrupt, text)   \
    ret FaultSysCalls::name params {                                         \
        if (int e = Check(Sys::name, shown); e != 0) {                       \
            if constexpr (SysInterrupt::interrupt == SysInterrupt::Done) {   \
                real_.name args;                                             \
            }                                                                \
            return -e;                                                       \
        }                                                                    \
        return real_.name args;                                              \
    }
QBX_SYSCALLS(QBX_SYSCALL_FAULT)
#undef QBX_SYSCALL_FAULT

}  // namespace qbx
