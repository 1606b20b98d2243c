#pragma once
// How a transfer on a file the BBS nodes share rides out what another node does to it.
// Access denied (another node holds the file or the region) is tried again after a
// pause, for about a minute in all; a region locked elsewhere (33) gets one pause and
// is then given up, so that its report names the lock. A lock call that is refused is
// tried again after the same pause.
#include <cstdint>

#include "platform/dos_errors.h"
#include "platform/tick_waiter.h"

namespace qbx {

struct RetryPolicy {
    int16_t pauseTicks;     // after every refused try
    int accessDeniedTries;  // of a transfer that keeps answering access denied
    int lockCallTries;      // of a lock or unlock call that keeps being refused
};

// 121 tries 9 ticks apart: a minute.
inline constexpr RetryPolicy kSharedFileRetry{9, 121, 46};

// The tries of one transfer.
class TransferRetry {
public:
    TransferRetry(const RetryPolicy& policy, TickWaiter& waiter) : policy_(policy), waiter_(waiter) {}

    // After a try that answered `code`: pauses when the code is one another node
    // causes, and says whether to try again.
    bool Again(uint16_t code) {
        if (code != dos::AccessDenied && code != dos::LockViolation) return false;
        waiter_.WaitTicks(policy_.pauseTicks);
        ++tries_;
        return code == dos::AccessDenied && tries_ < policy_.accessDeniedTries;
    }

private:
    RetryPolicy policy_;
    TickWaiter& waiter_;
    int tries_ = 0;
};

}  // namespace qbx
