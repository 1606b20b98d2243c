#include "platform/runtime/program_exit.h"

#include <utility>

namespace qbx {

void Halt(int code) { throw ProgramExit{code}; }

void RunError(int number, std::string place) { throw RuntimeError{number, std::move(place)}; }

void ExitStack::Register(std::string name, std::function<void()> action) {
    actions_.push_back({std::move(name), std::move(action)});
}

void ExitStack::RunAll(int& exitCode, RuntimeError*& error) {
    while (!actions_.empty()) {
        Action action = std::move(actions_.back());
        actions_.pop_back();
        try {
            action.run();
        } catch (const ProgramExit& e) {
            exitCode = e.code;
        } catch (const RuntimeError& e) {
            lastError_ = e;
            error = &lastError_;
            exitCode = e.number;
        }
    }
}

}  // namespace qbx
