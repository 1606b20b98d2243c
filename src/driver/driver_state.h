#pragma once
// The driver's state for the whole run: the directory being worked on, its paths,
// the output file and the counters shown on the progress screen.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/dos_clock.h"
#include "platform/files/text_file.h"

namespace qbx {

struct DriverState {
    explicit DriverState(DosFiles& files) : OutputFile(files) {}

    bool ConfigFound = false;
    CountedString DirName;
    CountedString DirTitle;   // the area's title, for the master list
    CountedString FilesPath;  // at most 67 characters, used as a prefix
    // The run log's full name. On a host whose paths are longer than DOS's, cutting
    // it to 79 characters would name some other file, so it is kept whole.
    std::string LogFileName;
    TextFile OutputFile;
    uint16_t OutputBufferSize = 0;
    std::array<uint8_t, 256> EntryBuffer{};
    uint32_t FileCount = 0;    // entries written to the current list
    int32_t TotalRecords = 0;  // record count of the current file list
    DosTime StartTime{0, 0, 0, 0};
    bool EscapeCheck = false;
    // QBX.CF as /A made it, when the run does not write it.
    std::optional<std::string> CommandFileText;
};

}  // namespace qbx
