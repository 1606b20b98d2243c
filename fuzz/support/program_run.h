#pragma once
// The whole program, built in-process as main builds it but on fakes: the file calls
// confined to the harness's tree, a fake clock (so a wait or a retry costs no real
// time), no keyboard, the screen in line mode into a string.
#include <string>
#include <vector>

#include "platform/runtime/dos_system.h"
#include "platform/runtime/environment.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime/memory.h"
#include "platform/files/output_stream.h"
#include "platform/runtime/time_source.h"
#include "platform/files/posix/posix_file_system.h"
#include "support/confined_syscalls.h"

namespace qbx::fuzz {

struct ProgramResult {
    int exitCode = 0;
    std::string out, err;
};

// With QBX_FUZZ_SHOW set in the environment, a run's screen text and exit code go to
// stderr, for looking at what one input does.
void ShowWhenAsked(int exitCode, const std::string& text);

class ProgramRunner {
public:
    // `root` stands for drive C: and holds the program's directory (its run log).
    explicit ProgramRunner(std::string root) : root_(std::move(root)), sys_(root_) {}

    // Runs in the current directory with these parameters; the environment holds
    // QUILLBOX_DRIVE_C and, when given, QUILLBOX_EMS_PAGES.
    ProgramResult Run(const std::vector<std::string>& args, const std::string& emsPages = "256");

private:
    std::string root_;
    ConfinedSysCalls sys_;
    PosixFileSystem fs_{sys_};
};

}  // namespace qbx::fuzz
