#pragma once
// Ending the program, which only the driver does. Halt and RunError throw; Program::Run
// catches them, runs the exit actions (last registered first) and returns the exit
// code. Neither type derives from std::exception, so no catch of std::exception
// swallows an end. What a layer below raises because the run cannot go on (a record
// file that failed for good, the working file, the terminal's interrupt or ended
// input) is made the program's end here, with the exit code the driver gives it.
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/program_exit.h"

namespace qbx {

struct ProgramExit {
    int code;
};

[[noreturn]] void Halt(int code);
[[noreturn]] void RunError(int number, std::string place);
[[noreturn]] inline void RunError(const RuntimeError& error) { RunError(error.number, error.place); }

// Runs `f`; what a layer below raises to end the run becomes a Halt with its exit
// code: a record file that failed for good 2, the working file 1, the end of the
// keyboard's input 1, an interrupt 130.
void EndingAsDecided(const std::function<void()>& f);

// Runs the exit actions; one that ends the program sets the exit code, and the
// run-time error when it was one.
void RunExitActions(ExitStack& exits, int& exitCode, std::optional<RuntimeError>& error);

}  // namespace qbx
