#pragma once
// What kept a directory's list from being written. Each problem is one line naming the
// directory, the file (its DOS name and the host path it maps to) and the cause: on the
// screen's message row (the status row), on standard error in line mode, and in the
// log. Where a mode shows it on a detail row of its own, the row gets the short form:
// the file's host path, shortened from its start to fit, and the cause; the whole line
// is told on standard error once the screen is left. The run goes on with the next
// directory; the previous list stays, and the end of the run says how many were not
// written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/run_log.h"
#include "platform/terminal/console.h"
#include "platform/runtime/counted_string.h"
#include "platform/files/dos_files.h"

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
    void ReportOther(std::string_view text) { Show(std::string(text), 0, std::string(text)); }
    // A line that is no problem (the run does what it should, and says so), shown
    // where problems are; not counted, not logged.
    void Warn(std::string_view text);

    // Where the screen shows a problem in short instead of on the message row (the
    // row below a mode's own message); none: on the message row.
    std::optional<MessageRow> DetailRow;

    int Count() const { return count_; }
    // "2 of 5 directories not written; see LOG" at the end of a run that had any; in
    // a dry run "2 of 5 directories would not be written".
    void Summary(int32_t directories);
    // A dry run tells what would keep a list from being written.
    void SetDryRun(bool dryRun) { dryRun_ = dryRun; }

    // The DOS name with the host path it maps to, and the cause.
    std::string Describe(std::string_view dosFile, uint16_t code, std::string_view cause);
    // The short form, `width` characters at most where the cause leaves room: the host
    // path (the DOS name where its drive is not mapped), shortened from its start, and
    // the cause.
    std::string Detail(std::string_view dosFile, uint16_t code, std::string_view cause, std::size_t width);

private:
    const char* NotWritten() const { return dryRun_ ? " would not be written: " : " not written: "; }
    // `code`: the DOS code behind it, for its advice; `detail`: its short form.
    void Show(const std::string& line, uint16_t code = 0, const std::string& detail = {});

    Console& console_;
    RunLog& log_;
    DosFiles& files_;
    const std::string& logFileName_;
    int count_ = 0;
    bool advised_ = false;  // the advice for too many open files was given
    bool dryRun_ = false;
};

}  // namespace qbx
