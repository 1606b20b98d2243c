#include "driver/run_problems.h"

#include "driver/advice.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"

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

void RunProblems::Show(const std::string& text, uint16_t code) {
    ++count_;
    // Names and paths come from files a person edits: a control byte among them is
    // shown as one (^I), not as a glyph.
    const std::string line = ShowControls(text);
    if (console_.LineMode()) {
        console_.ErrorMessage(std::string(kMessagePrefix) + line);
        if (code == dos::TooManyOpenFiles && !advised_) {
            advised_ = true;
            console_.ErrorMessage(kOpenFileLimitAdvice);
        }
    } else {
        // On the screen, on the status row and within it: at the cursor, or wrapped,
        // it could scroll the screen or break the box. The log keeps it whole.
        console_.GotoXY(3, Row);
        console_.ErrorMessage(std::string_view(line).substr(0, 76));
    }
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

void RunProblems::Report(const CountedString& area, std::string_view dosFile, uint16_t code, std::string_view cause) {
    Show(area.Str() + " not written: " + Describe(dosFile, code, cause), code);
}

void RunProblems::ReportText(const CountedString& area, std::string_view text) {
    Show((area.Empty() ? std::string("A directory") : area.Str()) + " not written: " + std::string(text));
}

void RunProblems::Summary(int32_t directories) {
    if (count_ == 0) return;
    std::string line = std::to_string(count_) + " of " + std::to_string(directories) +
                       (directories == 1 ? " directory" : " directories") + " not written; see " + logFileName_;
    console_.ErrorMessage(console_.LineMode() ? std::string(kMessagePrefix) + line : line);
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

}  // namespace qbx
