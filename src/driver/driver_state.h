#pragma once
// What the driver keeps for the whole run, beyond any one area: whether the
// configuration was found, the run log's name, and QBX.CF as /A made it when the run
// does not write it.
#include <optional>
#include <string>

namespace qbx {

struct DriverState {
    bool ConfigFound = false;
    // The run log's full name. On a host whose paths are longer than DOS's, cutting
    // it to 79 characters would name some other file, so it is kept whole.
    std::string LogFileName;
    // QBX.CF as /A made it, when the run does not write it.
    std::optional<std::string> CommandFileText;
};

}  // namespace qbx
