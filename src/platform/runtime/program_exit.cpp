/*
 * Exit actions wait in a vector used as a stack; RunAll takes one off before running it, so none
 * runs twice.
 */
#include "platform/runtime/program_exit.h"

#include <utility>

namespace qbx {

void ExitStack::Register(std::string name, std::function<void()> action) {
    actions_.push_back({std::move(name), std::move(action)});
}

void ExitStack::RunAll(const Runner& run) {
    while (!actions_.empty()) {
        Action action = std::move(actions_.back());
        actions_.pop_back();
        run(action.run);
    }
}

}  // namespace qbx
