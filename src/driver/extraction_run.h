#pragma once
// One extraction of one area, the same for manual mode, /D and /A: the area looked up
// once by its name, its list begun, its directory opened by the area's own record,
// then ExtractArea walks the file tree in order and feeds every entry to every format
// the run writes — the area's list and the run's documents (the master list, the web
// pages) — and finishes the list. The quit dialog that a key pressed during the walk
// opens ends the run from here.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_lists.h"
#include "bbsdata/data_layer.h"
#include "bbsdata/file_directory.h"
#include "bbsdata/tree_walk.h"
#include "driver/driver_context.h"
#include "driver/found_area.h"
#include "driver/list_entry_maker.h"
#include "driver/list_file.h"
#include "driver/list_format.h"
#include "driver/progress_screens.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime/memory.h"

namespace qbx {

// What one extraction feeds.
struct AreaOutputs {
    std::unique_ptr<ListFile> list;        // the area's list, begun; none when the run writes none
    std::span<ListFormat* const> run;      // the run's documents, each begun
};

// What the progress screen shows of the extraction besides the walk's own lines.
struct AreaProgress {
    std::string finishing;  // the status while the list is finished; "" for none
};

// What one format made of the area's entries.
struct FormatTally {
    uint32_t added = 0;    // entries it holds
    uint32_t leftOut = 0;  // entries its layout does not list
};

struct AreaResult {
    enum class Status {
        Written,        // the list is in place, every document has the area
        LookupFailed,   // a file could not be looked up: nothing was written (lookup)
        ListFailed,     // the list could not be written whole (listCode): the previous one stays
        AbandonFailed,  // and a document could not take the area back (abandon): the run cannot go on
    };
    Status status = Status::Written;
    // Written: the list as it was put in place (or left, unchanged).
    std::unique_ptr<ListFile> list;
    uint32_t entries = 0;  // entries walked
    uint32_t missing = 0;  // of those, files not on disk
    FormatTally listTally;
    std::vector<FormatTally> runTallies;  // one per document, in their order
    LookupFailure lookup;
    uint16_t listCode = 0;
    FormatFailure abandon;
};

class ExtractionRun {
public:
    ExtractionRun(const DriverContext& context, DataLayer& data, FileUtilities& files, HeapInfo& heap, Keyboard& keys)
        : areas_(data.areas), directory_(data.directory), screens_(context.screens), config_(data.config),
          heap_(heap), console_(context.console), keys_(keys), dos_(files.Files()), style_(context.options.style),
          dryRun_(context.options.dryRun), maker_(files, data.descriptions) {}

    // The area of exactly that name, else the first whose name differs from it only in
    // case; none when no area has the name. The file-area list is loaded again only
    // when FILEDIR.SL2 has changed.
    std::optional<FoundArea> FindArea(const CountedString& name);
    // The area's list in the run's layout, begun under a temporary name (in a dry run
    // only compared with the list there); none, with the DOS code, when it cannot be.
    std::unique_ptr<ListFile> OpenList(const CountedString& fileName, uint16_t& code);
    // Opens the area's directory (its file list and description file); false with the
    // directory's problem kept.
    bool OpenArea(const FoundArea& area) { return directory_.OpenArea(area.position, area.record); }
    // Walks the open directory into the outputs, closes it and finishes the list; an
    // area not written is taken back from every document.
    AreaResult ExtractArea(const FoundArea& area, AreaOutputs outputs, const AreaProgress& progress);
    void QuitDialog();

private:
    void KeyboardCheck();
    // Ends the program for a list that "Save and quit" could not finish: what failed
    // is named, and the list is dropped, so the previous one stays (exit code 3).
    [[noreturn]] void OutputFailed(ListFile& list, uint16_t code);
    // Every document takes the area back; false, with what the first that could not
    // says, when one cannot.
    bool Abandon(std::span<ListFormat* const> run, AreaResult& result);

    AreaLists& areas_;
    FileDirectory& directory_;
    ProgressScreens& screens_;
    BbsConfig& config_;
    HeapInfo& heap_;
    Console& console_;
    Keyboard& keys_;
    DosFiles& dos_;
    ListStyle style_;
    bool dryRun_;
    ListEntryMaker maker_;
    ListFile* walking_ = nullptr;  // the list being written, for the quit dialog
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
