#include "driver/run_log.h"

#include <cstdio>

#include "driver/program_version.h"
#include "platform/dos_errors.h"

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
    DosDate d = clock_.GetDate();
    DosTime t = clock_.GetTime();
    std::string line = Stamp(d, t);
    line += ' ';
    line += text;
    line += "\r\n";

    // One write of the whole line to a file opened for appending: runs that log at
    // once each add whole lines at the end, and none is lost or split.
    int fd = -1;
    uint16_t code = files_.OpenForAppending(logFileName_, fd);
    if (code == 0) {
        code = files_.WriteAppending(fd, line.data(), line.size());
        uint16_t closed = files_.Close(fd);
        if (code == 0) code = closed;
    }
    if (code != 0 && !complained_) {
        complained_ = true;
        errors_.Write(std::string(kProgramName) + ": cannot write the log file " + logFileName_ + " (DOS error " +
                      std::to_string(code) + ")\n");
    }
}

}  // namespace qbx
