#pragma once
// QBX.CF, the command file: three lines per directory (two spaces, the area name in 12
// columns, two spaces and the full name of its FILES.BBS; the area's title; an empty
// line). GenerateCommandFile writes an entry for every file area but those /EXCLUDE names.
#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_lists.h"
#include "driver/driver_state.h"
#include "driver/options.h"
#include "platform/terminal/console.h"

namespace qbx {

inline constexpr const char* kCommandFileName = "QBX.CF";

class CommandFileGenerator {
public:
    CommandFileGenerator(DriverState& state, AreaLists& areas, BbsConfig& config, Console& console,
                         const Options& options)
        : state_(state), areas_(areas), config_(config), console_(console), options_(options) {}

    void GenerateCommandFile();
    // The three lines of one entry.
    void WriteCommandEntry(TextFile& file, const AreaRecord& area);

private:
    DriverState& state_;
    AreaLists& areas_;
    BbsConfig& config_;
    Console& console_;
    const Options& options_;
};

}  // namespace qbx
