#pragma once
// What kept a directory's list from being written. Each problem is one line naming the
// directory, the file (its DOS name and the host path it maps to) and the cause: on the
// status row of the screen, on standard error in line mode, and in the log. The run
// goes on with the next directory; the previous list stays, and the end of the run
// says how many were not written.
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run_log.h"
#include "platform/console.h"
#include "platform/counted_string.h"
#include "platform/dos_files.h"

namespace qbx {

class RunProblems {
public:
    RunProblems(Console& console, RunLog& log, DosFiles& files, const std::string& logFileName)
        : console_(console), log_(log), files_(files), logFileName_(logFileName) {}

    // `dosFile` could not be opened, created or used: the DOS code, or a cause in words.
    void Report(const CountedString& area, std::string_view dosFile, uint16_t code, std::string_view cause = {});
    // A problem that names no file (an entry of QBX.CF that names no area, say).
    void ReportText(const CountedString& area, std::string_view text);
    // A problem that belongs to no area (a line of QBX.CF that is no entry).
    void ReportOther(std::string_view text) { Show(std::string(text)); }

    // The screen row the next line is drawn on (the status row, unless a mode puts
    // a message of its own there).
    int Row = 11;

    int Count() const { return count_; }
    // "2 of 5 directories not written; see LOG" at the end of a run that had any.
    void Summary(int32_t directories);

    // The DOS name with the host path it maps to, and the cause.
    std::string Describe(std::string_view dosFile, uint16_t code, std::string_view cause);

private:
    // `code`: the DOS code behind it, for its advice.
    void Show(const std::string& line, uint16_t code = 0);


    Console& console_;
    RunLog& log_;
    DosFiles& files_;
    const std::string& logFileName_;
    int count_ = 0;
    bool advised_ = false;  // the advice for too many open files was given
};

}  // namespace qbx
