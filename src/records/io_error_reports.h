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

class IoErrorReports {
public:
    IoErrorReports(Console& console, TickWaiter& waiter) : console_(console), waiter_(waiter) {}

    // One line; READ and WRITE then end the program with exit code 2.
    void ReportFileError(std::string_view fileName, ReportKind kind, uint16_t code);
    // Codes 1, 6 and 36 end the program with exit code 2; others return.
    void ReportShareError(uint16_t code);
    [[noreturn]] void ReportDosTooOld();
    // Runs once at the end of the program with the last record-file error code.
    void ExitErrorReport(uint16_t lastIOError);

private:
    Console& console_;
    TickWaiter& waiter_;
};

}  // namespace qbx
