#pragma once
// QBX.CF, the command file: three lines per directory (two spaces, the area name in 12
// columns, two spaces and the full name of its FILES.BBS; the area's title; an empty
// line). GenerateCommandFile writes an entry for every file area but those /EXCLUDE names.
#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_lists.h"
#include "driver/driver_state.h"
#include "driver/file_utilities.h"
#include "driver/options.h"
#include "platform/terminal/console.h"
#include "platform/files/dos_files.h"
#include "platform/files/text_file.h"

namespace qbx {

inline constexpr const char* kCommandFileName = "QBX.CF";

class CommandFileGenerator {
public:
    CommandFileGenerator(DriverState& state, AreaLists& areas, BbsConfig& config, Console& console,
                         const Options& options, FileUtilities& files)
        : state_(state), areas_(areas), config_(config), console_(console), options_(options), files_(files) {}

    void GenerateCommandFile();
    // The three lines of one entry.
    void WriteCommandEntry(TextFile& file, const AreaRecord& area);

private:
    DriverState& state_;
    AreaLists& areas_;
    BbsConfig& config_;
    Console& console_;
    const Options& options_;
    FileUtilities& files_;  // QBX.CF's file, and the current directory for messages
};

}  // namespace qbx
