#include "driver/run_problems.h"

#include "driver/advice.h"
#include "driver/shortened_path.h"
#include "platform/runtime/cp437.h"
#include "platform/files/dos_errors.h"

namespace qbx {

std::string RunProblems::Describe(std::string_view dosFile, uint16_t code, std::string_view cause) {
    std::string line = DosPaths::ShownPath(dosFile);
    // A drive that is not mapped, or mapped to a directory that is missing, is itself
    // the cause, and says what to set.
    if (std::optional<std::string> drive = files_.DriveProblem(dosFile)) return line + ": " + *drive;
    std::string why = cause.empty() ? files_.Cause(dosFile, code) : std::string(cause);
    std::string host = files_.DescribeHostPath(dosFile);
    if (host != line) line += " (" + host + ")";
    return line + ": " + why;
}

std::string RunProblems::Detail(std::string_view dosFile, uint16_t code, std::string_view cause, std::size_t width) {
    std::string where = DosPaths::ShownPath(dosFile);
    std::string why;
    if (std::optional<std::string> drive = files_.DriveProblem(dosFile)) {
        why = *drive;
    } else {
        why = cause.empty() ? files_.Cause(dosFile, code) : std::string(cause);
        where = files_.DescribeHostPath(dosFile);
    }
    const std::size_t room = width > why.size() + 2 ? width - why.size() - 2 : 0;
    return ShortenedFromStart(where, room) + ": " + why;
}

void RunProblems::Show(const std::string& text, uint16_t code, const std::string& detail) {
    ++count_;
    // Names and paths come from files a person edits: a control byte among them is
    // shown as one (^I), not as a glyph.
    const std::string line = ShowControls(text);
    if (console_.LineMode()) {
        console_.AddedError(line);
        if (code == dos::TooManyOpenFiles && !advised_) {
            advised_ = true;
            console_.ErrorMessage(kOpenFileLimitAdvice);
        }
    } else if (DetailRow) {
        // In short on the mode's detail row; whole on standard error after the screen.
        console_.ShowOnRow(*DetailRow, ShowControls(detail));
        console_.KeepError(std::string(kMessagePrefix) + line);
    } else {
        // On the screen's message row, cut to it. The log keeps it whole.
        console_.AddedError(line);
    }
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

void RunProblems::Warn(std::string_view text) { console_.AddedError(ShowControls(std::string(text))); }

void RunProblems::Report(const CountedString& area, std::string_view dosFile, uint16_t code, std::string_view cause) {
    const std::size_t width = DetailRow ? static_cast<std::size_t>(DetailRow->last - DetailRow->first + 1) : 0;
    Show(area.Str() + NotWritten() + Describe(dosFile, code, cause), code,
         DetailRow ? Detail(dosFile, code, cause, width) : std::string());
}

void RunProblems::ReportText(const CountedString& area, std::string_view text) {
    Show((area.Empty() ? std::string("A directory") : area.Str()) + NotWritten() + std::string(text), 0,
         std::string(text));
}

void RunProblems::Summary(int32_t directories) {
    if (count_ == 0) return;
    std::string line = std::to_string(count_) + " of " + std::to_string(directories) +
                       (directories == 1 ? " directory" : " directories") +
                       (dryRun_ ? " would not be written" : " not written; see " + logFileName_);
    console_.AddedError(line);
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

}  // namespace qbx
