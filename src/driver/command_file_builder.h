#pragma once
// /CM: QBX.CF built, or extended, from the operator's picks in the area pick list.
#include "bbsdata/area_lists.h"
#include "bbsdata/data_layer.h"
#include "driver/command_file_generator.h"
#include "driver/driver_context.h"
#include "driver/driver_state.h"
#include "driver/file_utilities.h"
#include "ui/pick_list.h"
#include "driver/run_log.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace qbx {

class CommandFileBuilder {
public:
    CommandFileBuilder(const DriverContext& context, DataLayer& data, CommandFileGenerator& generator, PickList& pick,
                       Keyboard& keys)
        : state_(context.state), areas_(data.areas), generator_(generator), pick_(pick), files_(context.files),
          log_(context.log), console_(context.console), keys_(keys) {}

    void BuildCommandFile();

private:
    bool OpenCommandFile();
    void ShowPickScreen(const CountedString& last);
    // Entries in the layout the automatic mode reads.
    void AddArea(const AreaRecord& area);
    [[noreturn]] void Failed(uint16_t code);

    DriverState& state_;
    AreaLists& areas_;
    CommandFileGenerator& generator_;
    PickList& pick_;
    FileUtilities& files_;
    RunLog& log_;
    Console& console_;
    Keyboard& keys_;
};

}  // namespace qbx
