#pragma once
// Manual extraction: the operator picks one file area after another, confirms or
// edits the output name (by default FILES.BBS in the directory the file list's header
// records) and gets its FILES.BBS, until Quit is chosen. Leaving the name's field with
// Esc writes nothing for that area and goes back to the pick list.
#include <memory>
#include <optional>

#include "bbsconfig/bbs_config.h"
#include "bbsdata/data_layer.h"
#include "bbsdata/file_directory.h"
#include "driver/driver_context.h"
#include "driver/extraction_run.h"
#include "driver/progress_screens.h"
#include "driver/run_files.h"
#include "driver/run_problems.h"
#include "driver/file_utilities.h"
#include "ui/input_field.h"
#include "ui/pick_list.h"
#include "driver/run_log.h"
#include "platform/terminal/console.h"
#include "platform/runtime/dos_clock.h"
#include "platform/terminal/keyboard.h"
#include "screen/popup_stack.h"

namespace qbx {

class ManualMode {
public:
    ManualMode(const DriverContext& context, DataLayer& data, ExtractionRun& run, PickList& pick, InputField& field,
               Keyboard& keys)
        : screens_(context.screens), popups_(context.popups), pick_(pick), field_(field),
          log_(context.log), files_(context.files), directory_(data.directory), run_(run), config_(data.config),
          console_(context.console), clock_(context.clock), problems_(context.problems), keys_(keys),
          runFiles_(context.runFiles) {}

    void RunManualMode();

private:
    void ExtractPicked(const CountedString& picked);
    // "Error: could not open directory" on the status row and why on the row below.
    void NotOpened(const CountedString& area, const DirectoryProblem& problem);
    // The list, begun under the name the operator gave (`name`); none when the operator
    // left the field with Esc. A name of one of the run's files (the BBS's, QBX.CF, the
    // log) is asked again.
    std::unique_ptr<ListFile> AskOutputName(CountedString& name);
    // Keeps a message on the screen until a key is pressed or the time has passed.
    void ShowFor(int64_t milliseconds);

    ProgressScreens& screens_;
    PopUpStack& popups_;
    PickList& pick_;
    InputField& field_;
    RunLog& log_;
    FileUtilities& files_;
    FileDirectory& directory_;
    ExtractionRun& run_;
    BbsConfig& config_;
    Console& console_;
    DosClock& clock_;
    RunProblems& problems_;
    Keyboard& keys_;
    RunFiles& runFiles_;
    InputFieldState fieldState_;
};

}  // namespace qbx
