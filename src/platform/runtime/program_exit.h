#pragma once
// The program's exit actions, and the run-time's errors. Only the driver ends the
// program: the layers below it register what must be done at every end, and give a
// run-time error of theirs (a checked operation that failed) back as a result.
#include <functional>
#include <string>
#include <vector>

namespace qbx {

// A run-time error: its number and the failing operation's name, which the driver
// shows as "Runtime error N at PLACE" and ends the run with.
struct RuntimeError {
    int number = 0;
    std::string place;
    explicit operator bool() const { return number != 0; }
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

class ExitStack {
public:
    void Register(std::string name, std::function<void()> action);
    bool Empty() const { return actions_.empty(); }
    // Runs every action once, last registered first, each through `run`, which decides
    // what an action that ends the program means; the rest still run.
    using Runner = std::function<void(const std::function<void()>& action)>;
    void RunAll(const Runner& run);

private:
    struct Action {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Action> actions_;
};

}  // namespace qbx
