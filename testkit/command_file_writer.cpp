/*
 * Builds the command file's text in memory, entry by entry, and writes it in one call.
 */
#include "testkit/command_file_writer.h"

#include "testkit/file_bytes.h"

namespace qbx::testkit {

std::string FormatCommandEntry(const CommandEntry& entry) {
    std::string s = "  " + entry.areaName;
    // GAMES gets 7 spaces. Names of 12 characters or more stay uncut, and the test keeps the
    // unsigned subtraction from wrapping.
    if (entry.areaName.size() < 12) s.append(12 - entry.areaName.size(), ' ');
    s += "  " + entry.outputFile + "\r\n";
    s += entry.title + "\r\n";
    s += "\r\n";
    return s;
}

void WriteCommandFile(const std::filesystem::path& path, const std::vector<CommandEntry>& entries) {
    std::string text;
    for (const CommandEntry& e : entries) text += FormatCommandEntry(e);
    WriteFileBytes(path, text);
}

}  // namespace qbx::testkit
