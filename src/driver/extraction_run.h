#pragma once
// Turning the open file directory into a FILES.BBS: the output file with its large
// buffer, the header, the in-order walk of the file tree, the trailer, and the quit
// dialog that a key pressed during the walk opens.
#include <cstdint>
#include <vector>

#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_lists.h"
#include "bbsdata/file_directory.h"
#include "driver/driver_state.h"
#include "driver/files_bbs_writer.h"
#include "driver/progress_screens.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

namespace qbx {

class ExtractionRun {
public:
    ExtractionRun(DriverState& state, AreaLists& areas, FileDirectory& directory, FilesBbsWriter& writer,
                  ProgressScreens& screens, BbsConfig& config, HeapInfo& heap, Console& console, Keyboard& keys)
        : state_(state), areas_(areas), directory_(directory), writer_(writer), screens_(screens),
          config_(config), heap_(heap), console_(console), keys_(keys) {}

    void FindAreaPath(const CountedString& name);
    bool OpenOutput(const CountedString& fileName);
    void ReleaseOutputBuffer();
    void WriteListHeader();
    // Writes the subtree rooted at that record in order. Every record is visited at
    // most once, and the walk needs no deeper stack for a degenerate tree.
    void WalkDirectory(int32_t record);
    void WriteTrailer();
    // Writes out the buffer and closes the file; the code of a failure, else 0.
    uint16_t FinishOutput();
    void QuitDialog();

private:
    void KeyboardCheck();
    // An entry of the path read again: records of a path deeper than the slots lie
    // together in a degenerate tree, so they come from a block read in one go.
    void ReadAgain(int32_t record, int32_t known, FileEntry& into);
    void Visit();

    DriverState& state_;
    AreaLists& areas_;
    FileDirectory& directory_;
    FilesBbsWriter& writer_;
    ProgressScreens& screens_;
    BbsConfig& config_;
    HeapInfo& heap_;
    Console& console_;
    Keyboard& keys_;
    static constexpr std::size_t kSlots = 1024;
    static constexpr int32_t kBlockRecords = 64;

    FileEntry entry_;
    std::vector<int32_t> path_;
    std::vector<FileEntry> slots_;          // the entry read at each depth of the path
    std::vector<std::size_t> slotDepth_;    // depth + 1 of the entry a slot holds, 0: none
    std::vector<uint8_t> block_;            // records read together for a deep path
    int32_t blockFirst_ = 0, blockCount_ = 0;
    std::vector<uint64_t> visited_;  // one bit per record of the file list
};

}  // namespace qbx
