#pragma once
// The platform services a module test builds on: the POSIX file system on the real
// file calls behind a fault injector (with the retry of interrupted calls it makes
// above it, so an injected EINTR is ridden out like a real one), a fake environment, the console
// writing to a string, and a waiter that records its waits instead of waiting; and
// the record files on them.
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/environment.h"
#include "platform/files/posix/fault_syscalls.h"
#include "platform/files/posix/interrupt_retry.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/files/output_stream.h"
#include "platform/files/posix/syscalls.h"
#include "platform/runtime/tick_waiter.h"
#include "platform/terminal/video_memory.h"
#include "records/io_error_reports.h"
#include "records/record_file.h"
#include "support/program_lines.h"

namespace qbx::test {

class RecordingWaiter final : public TickWaiter {
public:
    void WaitTicks(int16_t n) override { waits.push_back(n); }
    std::vector<int16_t> waits;
};

// The platform services alone, for a rig that builds the record files with the rest
// of the data layer.
struct PlatformRig {
    PosixSysCalls posix;
    FaultSysCalls sys{posix};
    InterruptRetrySysCalls calls{sys};
    PosixFileSystem fs{sys};
    FakeEnvironment env;
    DosPaths paths{fs, env};
    DosFiles files{fs, paths};
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    RecordingWaiter waiter;
    FakeDosSystem dos;

    std::vector<std::string> Lines() const { return SplitLines(out.text); }
};

struct Rig : PlatformRig {
    IoErrorReports reports{console, waiter};
    RecordFiles records{files, dos, waiter, reports};
};

}  // namespace qbx::test
