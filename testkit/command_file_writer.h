#pragma once
// QBX.CF, the command file: per directory three lines ended by CR LF — two spaces,
// the area name filled to 12 characters, two spaces, the output file; the title; an
// empty line.
#include <filesystem>
#include <string>
#include <vector>

namespace qbx::testkit {

struct CommandEntry {
    std::string areaName;
    std::string outputFile;  // full name of the FILES.BBS to write
    std::string title;
};

std::string FormatCommandEntry(const CommandEntry& entry);
void WriteCommandFile(const std::filesystem::path& path, const std::vector<CommandEntry>& entries);

}  // namespace qbx::testkit
