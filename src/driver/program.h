#pragma once
// The program object: one instance of every module, built on the platform services
// it is given, started in the fixed order, then one mode; every end runs the exit
// actions and gives the exit code.
#include "bbsconfig/bbs_config.h"
#include "bbsconfig/multitasker.h"
#include "driver/driver.h"
#include "driver/driver_state.h"
#include "overlaid/file_utilities.h"
#include "overlaid/run_log.h"
#include "platform/console.h"
#include "platform/dos_clock.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/dos_system.h"
#include "platform/environment.h"
#include "platform/memory.h"
#include "platform/output_stream.h"
#include "platform/program_exit.h"
#include "platform/syscalls.h"
#include "platform/time_source.h"
#include "platform/video_memory.h"
#include "recfile/io_error_reports.h"
#include "recfile/record_file.h"
#include "startup/overlay_setup.h"
#include "startup/upper_memory_heap.h"

namespace qbx {

// What a run is given of its host: the real services in main, fakes in tests.
struct Host {
    SysCalls& sys;
    const Environment& env;
    TimeSource& time;
    DosSystem& dos;
    UpperMemory& upper;
    HeapInfo& heap;
    OutputStream& out;
    OutputStream& err;
    bool lineMode = true;
};

class Program {
public:
    explicit Program(Host& host);
    int Run();

    Console& GetConsole() { return console_; }

private:
    void StartUpSequence();

    ExitStack exits_;
    DosPaths paths_;
    DosFiles files_;
    DosClock clock_;
    VideoMemory video_;
    Console console_;
    UpperMemoryHeap upper_;
    OverlaySetUp overlays_;
    Multitasker multitasker_;
    IoErrorReports reports_;
    RecordFiles records_;
    BbsConfig config_;
    DriverState state_;
    RunLog log_;
    FileUtilities fileUtilities_;
    Driver driver_;
};

}  // namespace qbx
