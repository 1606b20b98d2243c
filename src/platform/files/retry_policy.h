#pragma once
// How a transfer on a file the BBS nodes share rides out what another node does to it.
// Access denied (another node holds the file or the region) and a sharing violation
// (another node opened it denying what is asked) are tried again after a pause, for
// about a minute in all; a region locked elsewhere (33) gets one pause and
// is then given up, so that its report names the lock. A lock call that is refused is
// tried again after the same pause.
#include <cstdint>

#include "platform/files/dos_errors.h"
#include "platform/runtime/tick_waiter.h"

namespace qbx {

struct RetryPolicy {
    int16_t pauseTicks;     // after every refused try
    int accessDeniedTries;  // of a transfer that keeps answering access denied
    int lockCallTries;      // of a lock or unlock call that keeps being refused
};

// 121 tries 9 ticks apart: a minute.
inline constexpr RetryPolicy kSharedFileRetry{9, 121, 46};

// What a transfer does after one of its tries.
enum class TransferStep {
    Done,            // the try went through
    RetryShortRead,  // the first try read short: another node may just have appended, so at once once more
    WaitAndRetry,    // access denied, a sharing violation: again after a pause
    PauseAndGiveUp,  // a region locked elsewhere, or access denied at the last try: a pause, then the report
    GiveUp,          // anything else: the report at once
};

// Whether a read that ends before its count is tried once more.
enum class ShortReads { GiveUp, RetryOnce };

// The tries of one transfer.
class TransferRetry {
public:
    TransferRetry(const RetryPolicy& policy, TickWaiter& waiter, ShortReads shortReads = ShortReads::GiveUp)
        : policy_(policy), waiter_(waiter), shortReads_(shortReads) {}

    // The step after a try that answered `code`; it waits for nothing.
    TransferStep After(uint16_t code) {
        ++tries_;
        switch (code) {
            case dos::Ok:
                return TransferStep::Done;
            case dos::ReadPastEnd:
                return shortReads_ == ShortReads::RetryOnce && tries_ == 1 ? TransferStep::RetryShortRead
                                                                           : TransferStep::GiveUp;
            case dos::LockViolation:
                return TransferStep::PauseAndGiveUp;
            // A node that opened the file denying what is asked (a system with sharing
            // modes answers so) is waited out as one that denies access.
            case dos::AccessDenied:
            case dos::SharingViolation:
                return ++denied_ < policy_.accessDeniedTries ? TransferStep::WaitAndRetry
                                                             : TransferStep::PauseAndGiveUp;
            default:
                return TransferStep::GiveUp;
        }
    }

    // The pause between tries, or before the report of a try given up.
    void Pause() { waiter_.WaitTicks(policy_.pauseTicks); }

    // For a transfer that only retries: takes the step's pause and says whether to try again.
    bool Again(uint16_t code) {
        switch (After(code)) {
            case TransferStep::Done:
            case TransferStep::GiveUp:
                return false;
            case TransferStep::RetryShortRead:
                return true;
            case TransferStep::WaitAndRetry:
                Pause();
                return true;
            case TransferStep::PauseAndGiveUp:
                Pause();
                return false;
        }
        return false;
    }

private:
    RetryPolicy policy_;
    TickWaiter& waiter_;
    ShortReads shortReads_;
    int tries_ = 0;   // of this transfer
    int denied_ = 0;  // tries answered with access denied
};

}  // namespace qbx
