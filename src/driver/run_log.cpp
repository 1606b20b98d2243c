#include "driver/run_log.h"

#include <cstdio>

#include "driver/advice.h"
#include "driver/program_version.h"
#include "platform/terminal/console.h"
#include "platform/files/dos_errors.h"

namespace qbx {

std::string RunLog::Stamp(const DosDate& d, const DosTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04u %02u:%02u:%02u", d.month, d.day, d.year, t.hour, t.minute,
                  t.second);
    return buf;
}

void RunLog::LogStart() { Append(std::string(kProgramName) + " " + kProgramVersion + " started"); }

void RunLog::LogLine(const CountedString& message) { Append(message.View()); }

void RunLog::Append(std::string_view text) {
    if (writesNothing_) return;
    DosDate d = clock_.GetDate();
    DosTime t = clock_.GetTime();
    std::string line = Stamp(d, t);
    line += ' ';
    line += text;
    line += "\r\n";

    // One write of the whole line to a file opened for appending: runs that log at
    // once each add whole lines at the end, and none is lost or split.
    if (!mayCreate_) {
        FindData there;
        if (files_.FindFirst(logFileName_, attr::ReadOnly | attr::Archive, there) != 0) return;
    }
    FileHandle fd;
    uint16_t code = files_.OpenForAppending(logFileName_, fd);
    if (code == 0) {
        code = files_.WriteAppending(fd, line.data(), line.size());
        uint16_t closed = files_.Close(fd);
        if (code == 0) code = closed;
    }
    if (code != 0 && !complained_) {
        complained_ = true;
        std::string notice(kMessagePrefix);
        notice += "cannot write the run log " + logFileName_ + ": " + files_.Cause(logFileName_, code) + "\n";
        if (code == dos::TooManyOpenFiles) notice += std::string(kOpenFileLimitAdvice) + "\n";
        errors_.Write(notice);
    }
}

}  // namespace qbx
