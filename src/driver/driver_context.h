#pragma once
// What the driver and its modes share for the whole run: the driver's state, the
// console with the progress screens and pop-ups over it, the run log and the run's
// problems, the file utilities and the clock.
#include "driver/driver_state.h"
#include "driver/file_utilities.h"
#include "driver/master_list.h"
#include "driver/options.h"
#include "driver/progress_screens.h"
#include "driver/run_files.h"
#include "driver/run_formats.h"
#include "driver/run_log.h"
#include "driver/run_problems.h"
#include "platform/terminal/console.h"
#include "platform/runtime/dos_clock.h"
#include "screen/popup_stack.h"

namespace qbx {

struct DriverContext {
    DriverState& state;
    Console& console;
    ProgressScreens& screens;
    PopUpStack& popups;
    RunLog& log;
    RunProblems& problems;
    FileUtilities& files;
    DosClock& clock;
    const Options& options;
    MasterList& master;
    // The documents every area the run writes feeds: the master list, when there is
    // one, and the formats the options ask for.
    RunFormats& formats;
    // The run's own files, the BBS's among them, which no list of the run may replace.
    RunFiles& runFiles;
};

}  // namespace qbx
