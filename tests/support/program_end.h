#pragma once
// How a call ended: the program's end (Halt, or a run-time error) is an exception, so
// a test runs the call and looks at what came out of it. What a layer below the driver
// raises to end the run ends it as the driver decides (EndingAsDecided).
#include <functional>

#include "driver/program_end.h"

namespace qbx::test {

struct Ending {
    bool normal = true;
    int code = 0;
    int runtimeError = 0;
};

inline Ending EndingOf(const std::function<void()>& f) {
    try {
        EndingAsDecided(f);
    } catch (const ProgramExit& e) {
        return {false, e.code, 0};
    } catch (const RuntimeError& e) {
        return {false, e.number, e.number};
    }
    return {};
}

// The code `f` halted the program with; -1 when it returned. A run-time error is not
// caught here: it fails the test.
inline int ExitCodeOf(const std::function<void()>& f) {
    try {
        EndingAsDecided(f);
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

}  // namespace qbx::test
