#include "driver/run_problems.h"

#include "driver/shortened_path.h"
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

std::string RunProblems::Detail(std::string_view dosFile, uint16_t code, std::string_view cause, std::size_t width) {
    std::string why = cause.empty() ? files_.Cause(dosFile, code) : std::string(cause);
    std::string where = files_.DescribeHostPath(dosFile);
    if (where.rfind("drive ", 0) == 0) {
        why = where;
        where = dosFile;
    }
    const std::size_t room = width > why.size() + 2 ? width - why.size() - 2 : 0;
    return ShortenedFromStart(where, room) + ": " + why;
}

void RunProblems::Show(const std::string& line, const std::string& detail) {
    ++count_;
    // In line mode on standard error; on the screen on its message row, cut to the
    // row, or in short on a mode's detail row. The log keeps it whole.
    if (DetailRow && !console_.LineMode()) {
        console_.ShowOnRow(*DetailRow, detail);
        console_.KeepError(line);
    } else {
        console_.ErrorMessage(line);
    }
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

void RunProblems::Report(const CountedString& area, std::string_view dosFile, uint16_t code, std::string_view cause) {
    const std::size_t width = DetailRow ? static_cast<std::size_t>(DetailRow->last - DetailRow->first + 1) : 0;
    Show(area.Str() + " not written: " + Describe(dosFile, code, cause),
         DetailRow ? Detail(dosFile, code, cause, width) : std::string());
}

void RunProblems::ReportText(const CountedString& area, std::string_view text) {
    Show((area.Empty() ? std::string("A directory") : area.Str()) + " not written: " + std::string(text),
         std::string(text));
}

void RunProblems::Summary(int32_t directories) {
    if (count_ == 0) return;
    std::string line = std::to_string(count_) + " of " + std::to_string(directories) +
                       (directories == 1 ? " directory" : " directories") + " not written; see " + logFileName_;
    console_.ErrorMessage(line);
    log_.LogLine(CountedString(std::string_view(line).substr(0, 255)));
}

}  // namespace qbx
