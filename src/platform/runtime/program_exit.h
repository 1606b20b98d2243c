#pragma once
// Ending the program. Halt and RunError throw; main catches them, runs the exit
// actions (last registered first) and returns the exit code. Neither type derives
// from std::exception, so no catch of std::exception swallows an end.
#include <functional>
#include <string>
#include <vector>

namespace qbx {

struct ProgramExit {
    int code;
};

struct RuntimeError {
    int number;
    std::string place;
};

// Run-time error numbers of the run-time's usual table.
namespace rte {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int DiskReadError = 100;
inline constexpr int DiskWriteError = 101;
inline constexpr int FileNotAssigned = 102;
inline constexpr int FileNotOpen = 103;
inline constexpr int FileNotOpenForInput = 104;
inline constexpr int FileNotOpenForOutput = 105;
inline constexpr int HeapOverflow = 203;
}  // namespace rte

[[noreturn]] void Halt(int code);
[[noreturn]] void RunError(int number, std::string place);
// The common run-time I/O check: a non-zero result code ends the program.
inline void CheckIo(int code, const char* place) {
    if (code != 0) RunError(code, place);
}

class ExitStack {
public:
    void Register(std::string name, std::function<void()> action);
    bool Empty() const { return actions_.empty(); }
    // Runs every action once, last registered first. An action that ends the program
    // itself sets the exit code (and the run-time error, if any) and the rest still run.
    void RunAll(int& exitCode, RuntimeError*& error);

private:
    struct Action {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Action> actions_;
    RuntimeError lastError_;
};

}  // namespace qbx
