/*
 * Raises the program's ends as exceptions and translates what the lower layers throw into them,
 * for the main run and for the exit actions alike.
 */
#include "driver/program_end.h"

#include <utility>

#include "memory/block_store.h"
#include "platform/terminal/terminal_ends.h"
#include "records/io_error_reports.h"

namespace qbx {

void Halt(int code) { throw ProgramExit{code}; }

void RunError(int number, std::string place) { throw RuntimeError{number, std::move(place)}; }

void EndingAsDecided(const std::function<void()>& f) {
    try {
        f();
    } catch (const RecordFileFailure&) {
        Halt(2);
    } catch (const WorkingFileFailure&) {
        Halt(1);
    } catch (const InputEnded&) {
        Halt(1);
    } catch (const Interrupted&) {
        Halt(130);
    }
}

void RunExitActions(ExitStack& exits, int& exitCode, std::optional<RuntimeError>& error) {
    exits.RunAll([&](const std::function<void()>& action) {
        // Caught around each action, so one that ends the program does not stop the rest. The last
        // end sets the code; a plain exit leaves an earlier error in place.
        try {
            EndingAsDecided(action);
        } catch (const ProgramExit& e) {
            exitCode = e.code;
        } catch (const RuntimeError& e) {
            error = e;
            exitCode = e.number;
        }
    });
}

}  // namespace qbx
