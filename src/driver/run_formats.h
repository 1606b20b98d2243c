#pragma once
// The documents a run writes besides the area lists, each a format fed every area the
// run writes, in one walk with the area's list: the master list (/ALL), and each format
// an option of the command line asks for. Such an option's row in the option table
// adds its maker to Options::formats (AddFormat); the program makes the format from it
// before the run begins.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "driver/list_format.h"
#include "driver/options.h"
#include "driver/run_problems.h"
#include "platform/runtime/dos_clock.h"
#include "platform/files/dos_files.h"
#include "platform/files/output_stream.h"
#include "platform/terminal/console.h"

namespace qbx {

// What a format is made with.
struct FormatServices {
    DosFiles& files;
    DosClock& clock;
    OutputStream& out;  // standard output
    const Options& options;
    Console& console;   // the run's messages
    // Where a format names what kept an area's part of it from being written: the run
    // then ends with exit code 3, as for an area's list.
    RunProblems& problems;
};

class RunFormats {
public:
    void Add(ListFormat& format) { all_.push_back(&format); }
    void Add(std::unique_ptr<ListFormat> format) {
        all_.push_back(format.get());
        owned_.push_back(std::move(format));
    }
    std::span<ListFormat* const> All() const { return all_; }

private:
    std::vector<ListFormat*> all_;
    std::vector<std::unique_ptr<ListFormat>> owned_;
};

}  // namespace qbx
