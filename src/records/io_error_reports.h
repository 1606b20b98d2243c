#pragma once
// What is left when a shared file cannot be read, written, locked or unlocked after
// every retry: a one-line report, the lock-service stops, and the advice shown at the
// end of the run for the last record-file error.
#include <cstdint>
#include <string_view>

#include "platform/terminal/console.h"
#include "platform/runtime/tick_waiter.h"

namespace qbx {

enum class ReportKind { Lock, Unlock, Read, Write };

// A shared file that failed for good: a read or write after every retry, a lock
// service that cannot lock, a DOS too old for locks. Its report is made where it is
// met; the run cannot go on, and the driver ends it with exit code 2. Raised, not
// returned: it is met inside every record read of a walk.
struct RecordFileFailure {
    ReportKind kind;
    uint16_t code;
};

class IoErrorReports {
public:
    IoErrorReports(Console& console, TickWaiter& waiter) : console_(console), waiter_(waiter) {}

    // One line; READ and WRITE then raise RecordFileFailure.
    void ReportFileError(std::string_view fileName, ReportKind kind, uint16_t code);
    // Codes 1, 6 and 36 raise RecordFileFailure; others return.
    void ReportShareError(uint16_t code);
    [[noreturn]] void ReportDosTooOld();
    // Runs once at the end of the program with the last record-file error code.
    void ExitErrorReport(uint16_t lastIOError);

private:
    Console& console_;
    TickWaiter& waiter_;
};

}  // namespace qbx
