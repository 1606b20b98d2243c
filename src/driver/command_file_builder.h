#pragma once
// /CM: QBX.CF built, or extended, from the operator's picks in the area pick list.
// An area is listed once: one already in the file appended to, or already picked, is
// not added again.
#include <string>
#include <unordered_set>

#include "bbsdata/area_lists.h"
#include "bbsdata/data_layer.h"
#include "driver/command_file_generator.h"
#include "driver/driver_context.h"
#include "driver/file_utilities.h"
#include "ui/pick_list.h"
#include "driver/run_log.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/text_file.h"

namespace qbx {

class CommandFileBuilder {
public:
    CommandFileBuilder(const DriverContext& context, DataLayer& data, CommandFileGenerator& generator, PickList& pick,
                       Keyboard& keys)
        : areas_(data.areas), generator_(generator), pick_(pick), files_(context.files), log_(context.log),
          console_(context.console), keys_(keys), out_(context.files.Files()) {}

    void BuildCommandFile();

private:
    // 0, or the code of what kept QBX.CF from being opened (or, to append to it, read).
    uint16_t OpenCommandFile();
    // The areas the entries of the present QBX.CF name.
    uint16_t NoteListedAreas();
    void ShowPickScreen(const CountedString& last);
    // An entry in the layout the automatic mode reads, unless the area has one;
    // whether it was added.
    bool AddArea(const AreaRecord& area);
    // Whether QBX.CF has an entry for the area: one of its name, or, when no area has
    // the entry's name as written, of its name in another case (as /D finds it).
    bool Listed(std::string_view name) const;
    [[noreturn]] void Failed(uint16_t code);

    AreaLists& areas_;
    CommandFileGenerator& generator_;
    PickList& pick_;
    FileUtilities& files_;
    RunLog& log_;
    Console& console_;
    Keyboard& keys_;
    TextFile out_;  // QBX.CF being written
    std::unordered_set<std::string> listed_;        // names of the entries, as written
    std::unordered_set<std::string> listedFolded_;  // upper-cased, of those that name no area exactly
};

}  // namespace qbx
