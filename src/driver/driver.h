#pragma once
// The driver: its start-up step (configuration, area list, run log), the choice of
// mode by the first parameter, and the usage text.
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
#include "driver/run_problems.h"
#include "driver/file_utilities.h"
#include "driver/run_log.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/terminal_session.h"
#include "memory/block_store.h"

namespace qbx {

class Driver {
public:
    Driver(const DriverContext& context, DataLayer& data, const Environment& env, const DisplayChoice& display,
           CommandFileGenerator& generator, AutomaticMode& automatic, ManualMode& manual, CommandFileBuilder& builder)
        : state_(context.state), console_(context.console), config_(data.config), areas_(data.areas),
          blocks_(data.blocks), log_(context.log), files_(context.files), env_(env), generator_(generator),
          automatic_(automatic), manual_(manual), builder_(builder), problems_(context.problems),
          display_(display) {}

    void StartUp();
    void Dispatch();
    void ShowUsage();
    // The first blank-separated word of the command tail, as typed.
    std::string FirstParameter() const;
    static std::string FirstWord(const std::vector<std::string>& arguments);
    // The mode the parameters choose draws a screen and reads keys at it (manual, /CM).
    static bool WantsFullScreen(const std::vector<std::string>& arguments);

    // An interactive mode that cannot draw its screen ends here, saying why and that
    // the batch modes work anywhere.
    void RequireFullScreen();

private:
    // What start-up could not open, named with where it looked and what to do; ends
    // the program.
    [[noreturn]] void ConfigurationMissing();
    [[noreturn]] void CannotRun(const std::string& what, const std::string& detail);
    void RequireWorkingFiles();

    DriverState& state_;
    Console& console_;
    BbsConfig& config_;
    AreaLists& areas_;
    BlockStore& blocks_;
    RunLog& log_;
    FileUtilities& files_;
    const Environment& env_;
    CommandFileGenerator& generator_;
    AutomaticMode& automatic_;
    ManualMode& manual_;
    CommandFileBuilder& builder_;
    RunProblems& problems_;
    const DisplayChoice& display_;
    uint16_t tempFileCode_ = 0;  // TEMPF.$$$ could not be made at start-up
    bool areaListLoaded_ = false;
};

}  // namespace qbx
