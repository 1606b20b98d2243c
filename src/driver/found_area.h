#pragma once
// A file area as a lookup by name found it: its position in the file-area index and
// its own record, which every step of its extraction takes from here.
#include <cstdint>

#include "bbsdata/area_records.h"
#include "platform/runtime/counted_string.h"

namespace qbx {

struct FoundArea {
    uint16_t position = 0;
    AreaRecord record;

    CountedString Name() const { return record.Name(); }
    CountedString Title() const { return record.Title(); }
    // The prefix of every file's name: at most 67 characters.
    CountedString FilesPath() const {
        CountedString path = record.FilesPath();
        path.CutTo(67);
        return path;
    }
};

}  // namespace qbx
