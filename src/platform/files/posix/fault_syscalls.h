#pragma once
// A SysCalls for tests: passes every call to another SysCalls, except that chosen
// calls fail with a chosen errno, once or from then on, and it counts what it injected.
#include <array>
#include <functional>
#include <vector>

#include "platform/files/posix/syscalls.h"

namespace qbx {

class FaultSysCalls final : public SysCalls {
public:
    explicit FaultSysCalls(SysCalls& real) : real_(real) {}

    // Makes the call `kind` fail with `err`: the first failure at its `nth` call from
    // now (1 = the next one), then `times` calls in a row (0 = every call from then on).
    // A filter, when given, picks the calls that count: it gets the fd (-1 for calls
    // that take a path; the directory's descriptor or AT_FDCWD for a path taken from
    // one) and the path ("" for fd calls).
    using Filter = std::function<bool(int fd, const char* path)>;
    void Fail(Sys kind, int err, int nth = 1, int times = 1, Filter filter = {});
    void ClearFaults() { rules_.clear(); }
    int Injected() const { return injected_; }
    int Calls(Sys kind) const { return calls_[static_cast<int>(kind)]; }

    QBX_SYSCALLS(QBX_SYSCALL_OVERRIDE)

    // What a filter is shown of a call.
    struct Shown {
        int fd;
        const char* path;
    };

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
    int Check(Sys kind, Shown shown);

    SysCalls& real_;
    std::vector<Rule> rules_;
    std::array<int, static_cast<int>(Sys::Count)> calls_{};
    int injected_ = 0;
};

}  // namespace qbx
