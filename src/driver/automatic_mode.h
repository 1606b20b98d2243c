#pragma once
// /D: every entry of QBX.CF becomes a FILES.BBS, with the progress screen showing
// which directory of how many is being done. Nothing is asked.
#include <string>
#include <unordered_set>
#include <vector>

#include "bbsdata/area_lists.h"
#include "bbsdata/data_layer.h"
#include "bbsdata/file_directory.h"
#include "driver/command_file_reader.h"
#include "driver/driver_context.h"
#include "driver/driver_state.h"
#include "driver/extraction_run.h"
#include "driver/progress_screens.h"
#include "driver/run_files.h"
#include "driver/run_formats.h"
#include "driver/run_problems.h"
#include "driver/file_utilities.h"
#include "driver/run_log.h"
#include "platform/terminal/console.h"
#include "platform/runtime/dos_clock.h"
#include "platform/runtime/tick_waiter.h"
#include "screen/popup_stack.h"

namespace qbx {

class AutomaticMode {
public:
    AutomaticMode(const DriverContext& context, DataLayer& data, ExtractionRun& run, DosFiles& dos, TickWaiter& waiter)
        : state_(context.state), areas_(data.areas), directory_(data.directory), run_(run),
          screens_(context.screens), popups_(context.popups), files_(context.files), log_(context.log),
          clock_(context.clock), dos_(dos), console_(context.console), waiter_(waiter),
          problems_(context.problems), options_(context.options), master_(context.master),
          formats_(context.formats), runFiles_(context.runFiles), listsWritten_(dos, context.runFiles.Env()) {}

    // Every entry whose list cannot be written is a problem of the run, named; the
    // run goes on with the next entry. An entry whose output is another file of the
    // run, or a list another area's entry wrote, is such a problem; an area named
    // again with the same output is written once.
    void RunCommandFile();
    // The lists the entries of QBX.CF name (none when it cannot be read), each with
    // what it is.
    std::vector<NamedFile> ListsNamed();

private:
    // QBX.CF's lines, read whole before any list is written (or the text /A made in
    // memory); a file that cannot be opened or read, or whose first line is no entry,
    // ends the run.
    std::vector<std::string> ReadCommandFile();
    // False for an entry that only repeats one written already: it counts for nothing.
    bool RunEntry(const CommandItem& entry, int32_t done, int32_t inFile);
    // The entry's output is a file of the run or a list another area's entry wrote:
    // named, and true.
    bool OutputTaken(const std::string& where, const CountedString& area, const FileIdentity& output);
    // The master list's figures of an area.
    FormatTally MasterTally(const AreaResult& result) const;
    // What a run that writes no lists gathers the areas for (/ONLY): "master list" or
    // "web site".
    const char* GatheredBy() const;
    // The documents are told of an area whose list fails before it is read.
    void NotRead(const FoundArea& area);
    // A document of the run (the master list, say) cannot be kept whole: what it says,
    // and the run cannot go on.
    [[noreturn]] void DocumentFailed(const FormatFailure& failure);
    // What an area that was not written leaves of its extraction: the documents give it
    // back, the problem is named.
    void NotWritten(const AreaResult& result, const CountedString& area, const CountedString& output);

    DriverState& state_;
    AreaLists& areas_;
    FileDirectory& directory_;
    ExtractionRun& run_;
    ProgressScreens& screens_;
    PopUpStack& popups_;
    FileUtilities& files_;
    RunLog& log_;
    DosClock& clock_;
    DosFiles& dos_;
    Console& console_;
    // QBX.CF is read riding out a node that holds it, as the BBS files are.
    TickWaiter& waiter_;
    RunProblems& problems_;
    const Options& options_;
    MasterList& master_;
    RunFormats& formats_;
    RunFiles& runFiles_;
    RunFiles listsWritten_;  // the lists written this run, each with its area
    std::unordered_set<std::string> areasRead_;  // with /ONLY: the areas read for the master list
    uint64_t leftOut_ = 0;       // entries DATED lists left out
    int32_t written_ = 0;       // directories whose list is in place, this run
    int32_t wouldChange_ = 0;   // in a dry run, those of them whose list would change
    uint64_t filesWritten_ = 0;  // the entries they hold
    uint64_t missing_ = 0;       // entries of those lists whose file is not on disk
};

}  // namespace qbx
