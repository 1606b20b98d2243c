#pragma once
// The run log: one line per entry, "MM-DD-YYYY HH:MM:SS message", appended to the
// file named by the driver. A log that cannot be written costs one line on standard
// error for the run (with the system's words for why), and the program goes on.
#include <string>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/dos_clock.h"
#include "platform/files/dos_files.h"
#include "platform/files/output_stream.h"

namespace qbx {

class RunLog {
public:
    RunLog(DosFiles& files, DosClock& clock, OutputStream& errors, const std::string& logFileName)
        : files_(files), clock_(clock), errors_(errors), logFileName_(logFileName) {}

    void StartUp() {}
    // Without leave to create it, the log is written only where it already exists:
    // a run that does not know the directory for its own is not to leave a log there.
    void SetMayCreate(bool mayCreate) { mayCreate_ = mayCreate; }
    // A run that writes nothing (a dry run) logs nothing either, not even its start.
    void SetWritesNothing(bool nothing) { writesNothing_ = nothing; }
    bool WritesNothing() const { return writesNothing_; }
    void LogStart();
    void LogLine(const CountedString& message);

    static std::string Stamp(const DosDate& d, const DosTime& t);

private:
    void Append(std::string_view text);

    DosFiles& files_;
    DosClock& clock_;
    OutputStream& errors_;
    const std::string& logFileName_;
    bool complained_ = false;
    bool mayCreate_ = true;
    bool writesNothing_ = false;
};

}  // namespace qbx
