#pragma once
// Turning the open file directory into a FILES.BBS: the output file with its large
// buffer, the header, the in-order walk of the file tree, the trailer, and the quit
// dialog that a key pressed during the walk opens.
#include <cstdint>

#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_lists.h"
#include "bbsdata/data_layer.h"
#include "bbsdata/file_directory.h"
#include "bbsdata/tree_walk.h"
#include "driver/driver_context.h"
#include "driver/driver_state.h"
#include "driver/files_bbs_writer.h"
#include "driver/progress_screens.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime/memory.h"

namespace qbx {

class ExtractionRun {
public:
    ExtractionRun(const DriverContext& context, DataLayer& data, FilesBbsWriter& writer, HeapInfo& heap, Keyboard& keys)
        : state_(context.state), areas_(data.areas), directory_(data.directory), writer_(writer),
          screens_(context.screens), config_(data.config), heap_(heap), console_(context.console), keys_(keys),
          style_(context.options.style), writesLists_(context.options.WritesLists()) {}

    // The area of exactly that name, else the first whose name differs from it only in
    // case: the files path, title and name (as the area has it) from its own record,
    // and its index position; 0, with everything as it was, when no area has the name.
    uint16_t FindAreaPath(const CountedString& name);
    // The list is written under a temporary name and takes its place only when it is
    // finished, so every other end leaves the previous list; a run that writes no
    // area list (the master list alone) formats it for nothing. The DOS code, 0 when
    // the output could be begun.
    uint16_t OpenOutput(const CountedString& fileName);
    void ReleaseOutputBuffer();
    void WriteListHeader();
    // Writes the subtree rooted at that record in order. Every record is visited at
    // most once, and the walk needs no deeper stack for a degenerate tree; a link
    // that names no entry of the list gives the read report.
    void WalkDirectory(int32_t record);
    void WriteTrailer();
    // Writes out the buffer, closes the file and puts it in place (or, when it holds
    // the previous list's very bytes, leaves that one as it is); the code of a failure
    // of any write to it, else 0. After a failure the caller drops the list, and the
    // previous one stays.
    uint16_t FinishOutput();
    // Drops the list being written: the previous one stays.
    void DiscardOutput();
    // Entries the list's layout left out since the last call.
    uint32_t TakeLeftOut() { return writer_.TakeLeftOut(); }
    // Entries whose file is not on disk since the last call.
    uint32_t TakeMissing() { return writer_.TakeMissing(); }
    void QuitDialog();

private:
    void KeyboardCheck();

    DriverState& state_;
    AreaLists& areas_;
    FileDirectory& directory_;
    FilesBbsWriter& writer_;
    ProgressScreens& screens_;
    BbsConfig& config_;
    HeapInfo& heap_;
    Console& console_;
    Keyboard& keys_;
    ListStyle style_;  // only the classic layout has a header and a trailer
    bool writesLists_;
    // The entries read on the way down wait in their depth's slot, so the walk reads
    // an entry once; only a tree deeper than the slots reads some again, and those of
    // a degenerate tree lie together, so they come 64 in one read.
    static constexpr TreeWalkOptions kWalk{1024, 64};
    // In line mode the screen is never shown, so the walk leaves the progress lines
    // alone; what it does show there (the quit dialog's question) is a message.
    const bool screenShown_ = !console_.LineMode();

    FileEntry entry_;
};

}  // namespace qbx
