#pragma once
// The whole program, built and run in-process as main builds it, on a BBS written in
// a fresh directory that stands for drive C:, with the program's directory bin/ (its
// run log) beside it: the real file calls behind a fault injector, a clock that
// stands still at one time, the output into strings.
#include <filesystem>
#include <string>
#include <vector>

#include "driver/program.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/environment.h"
#include "platform/files/posix/fault_syscalls.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime/memory.h"
#include "platform/files/output_stream.h"
#include "platform/files/posix/syscalls.h"
#include "platform/runtime/time_source.h"
#include "support/in_directory.h"
#include "support/program_lines.h"
#include "testkit/testkit.h"

namespace qbx::test {

struct ProgramOnBbs {
    explicit ProgramOnBbs(const testkit::DemoBbsSpec& plan) : bbs(testkit::WriteDemoBbs(root.Path(), plan)) {
        std::filesystem::create_directories(root / "bin");
        env.variables[bbs.driveVariable] = root.Path().string();
        env.programDirectory = (root / "bin").string() + "/";
    }

    // One run in the BBS's home directory with these parameters; its exit code.
    int Run(const std::vector<std::string>& parameters, Keyboard& keys) {
        InDirectory cd(bbs.home);
        env.arguments = parameters;
        Host host{fs, env, time, dos, upper, heap, keys, out, err};
        Program program(host);
        return program.Run();
    }
    // With no keyboard.
    int Run(const std::string& parameter) { return Run({parameter}, noKeys); }
    std::vector<std::string> Lines() const { return SplitLines(out.text); }

    testkit::TempDir root;
    testkit::DemoBbs bbs;
    PosixSysCalls posix;
    FaultSysCalls sys{posix};
    PosixFileSystem fs{sys};
    FakeEnvironment env;
    FakeTimeSource time{FakeTimeSource::At(2024, 5, 6, 7, 8, 9)};
    FakeDosSystem dos;
    HostUpperMemory upper;
    HeapInfo heap;
    NoKeyboard noKeys;
    StringOutput out, err;
};

}  // namespace qbx::test
