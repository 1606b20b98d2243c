#include "driver/run_problems.h"

#include "platform/dos_errors.h"

namespace qbx {

std::string RunProblems::Describe(std::string_view dosFile, uint16_t code, std::string_view cause) {
    std::string why = cause.empty() ? files_.Cause(dosFile, code) : std::string(cause);
    std::string host = files_.DescribeHostPath(dosFile);
    std::string line(dosFile);
    // A drive that is not mapped is itself the cause, and says what to set.
    if (host.rfind("drive ", 0) == 0) return line + ": " + host;
    if (host != dosFile) line += " (" + host + ")";
    return line + ": " + why;
}

void RunProblems::Show(const std::string& line) {
    ++count_;
    Display(line);
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

void RunProblems::Warn(const std::string& line) { Display(line); }

void RunProblems::Display(const std::string& line) {
    if (console_.LineMode()) {
        console_.ErrorMessage(line);
    } else {
        // On the screen, on the status row and within it: at the cursor, or wrapped,
        // it could scroll the screen or break the box. The log keeps it whole.
        console_.GotoXY(3, Row);
        console_.ErrorMessage(std::string_view(line).substr(0, 76));
    }
}

void RunProblems::Report(const CountedString& area, std::string_view dosFile, uint16_t code, std::string_view cause) {
    Show(area.Str() + " not written: " + Describe(dosFile, code, cause));
}

void RunProblems::ReportText(const CountedString& area, std::string_view text) {
    Show((area.Empty() ? std::string("A directory") : area.Str()) + " not written: " + std::string(text));
}

void RunProblems::Summary(int32_t directories) {
    if (count_ == 0) return;
    std::string line = std::to_string(count_) + " of " + std::to_string(directories) +
                       (directories == 1 ? " directory" : " directories") + " not written; see " + logFileName_;
    console_.ErrorMessage(line);
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

}  // namespace qbx
