#pragma once
// The driver: the answer to a command line that asks for help or the version or that
// it cannot run, its start-up step (configuration, area list, run log), the choice of
// mode, and the usage text.
#include <string>
#include <vector>

#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_lists.h"
#include "bbsdata/data_layer.h"
#include "driver/automatic_mode.h"
#include "driver/command_file_builder.h"
#include "driver/command_file_generator.h"
#include "driver/driver_context.h"
#include "driver/driver_state.h"
#include "driver/manual_mode.h"
#include "driver/options.h"
#include "driver/output_checks.h"
#include "driver/run_problems.h"
#include "driver/file_utilities.h"
#include "driver/run_log.h"
#include "platform/terminal/console.h"
#include "platform/runtime/environment.h"
#include "platform/terminal/display_choice.h"
#include "memory/block_store.h"

namespace qbx {

class Driver {
public:
    Driver(const DriverContext& context, DataLayer& data, const Environment& env, const DisplayChoice& display,
           const Options& options, CommandFileGenerator& generator, AutomaticMode& automatic, ManualMode& manual,
           CommandFileBuilder& builder)
        : state_(context.state), console_(context.console), config_(data.config), areas_(data.areas),
          blocks_(data.blocks), records_(data.records), log_(context.log), files_(context.files), env_(env),
          options_(options), generator_(generator), automatic_(automatic), manual_(manual), builder_(builder),
          problems_(context.problems), display_(display), checks_(context.runFiles, context.console, options, env) {}

    // Before anything else: help, the version, or a command line that cannot run (the
    // usage text, exit code 64) end the program here; nothing is read or written.
    void AnswerCommandLine();
    void StartUp();
    void Dispatch();
    // The usage text; on standard error when it answers a command line at fault.
    void ShowUsage(bool error = false);
    // The mode the parameters choose draws a screen and reads keys at it (manual, /CM).
    static bool WantsFullScreen(const std::vector<std::string>& arguments);
    // Where the run log goes: QUILLBOX_LOG, else the program's directory unless it is
    // one of the system's own, else the current directory. A program directory that
    // should hold the log but cannot be written is told (with `tell`), with where the
    // log goes instead.
    std::string LogFileName(bool tell = true);

    // An interactive mode that cannot draw its screen ends here, saying why and that
    // the batch modes work anywhere.
    void RequireFullScreen();

private:
    // What start-up could not open, named with where it looked and what to do; ends
    // the program.
    [[noreturn]] void ConfigurationMissing();
    // Ends a run that cannot go on with these lines (each as the program shows it),
    // logging them as one line; `code` is the DOS code behind it, for its advice.
    [[noreturn]] void CannotRun(const std::vector<std::string>& lines, uint16_t code = 0, int exitCode = 1);
    // Names the log and writes its start entry (once).
    void StartLog(bool configurationLocated);
    // The mapping of the drive of `dosPath` under which it would be found, judged from
    // where CONFIG.SL2 was found (the current directory or SLBBS): "QUILLBOX_DRIVE_C=/srv/dos/c".
    std::string MappingThatReaches(const std::string& dosPath);
    void RequireWorkingFiles();
    // A name /EXCLUDE gives that is no file area is a command line that cannot run: it
    // is most likely a typing error, and the area meant would be written.
    void CheckExclusions();

    DriverState& state_;
    Console& console_;
    BbsConfig& config_;
    AreaLists& areas_;
    BlockStore& blocks_;
    RecordFiles& records_;
    RunLog& log_;
    FileUtilities& files_;
    const Environment& env_;
    const Options& options_;
    CommandFileGenerator& generator_;
    AutomaticMode& automatic_;
    ManualMode& manual_;
    CommandFileBuilder& builder_;
    RunProblems& problems_;
    const DisplayChoice& display_;
    OutputChecks checks_;
    uint16_t tempFileCode_ = 0;  // TEMPF.$$$ could not be made at start-up
    bool areaListLoaded_ = false;
    bool logStarted_ = false;
    bool logMayCreate_ = true;
    bool logInCurrentDirectory_ = false;  // the log went to the current directory
};

}  // namespace qbx
