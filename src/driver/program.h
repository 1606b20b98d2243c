#pragma once
// The program object: one instance of every module, built on the platform services
// it is given, started in the fixed order, then one mode; every end runs the exit
// actions and gives the exit code.
#include "bbsconfig/multitasker.h"
#include "bbsdata/data_layer.h"
#include "driver/automatic_mode.h"
#include "driver/command_file_builder.h"
#include "driver/command_file_generator.h"
#include "driver/driver.h"
#include "driver/master_list.h"
#include "driver/options.h"
#include "driver/driver_context.h"
#include "driver/driver_state.h"
#include "driver/extraction_run.h"
#include "driver/manual_mode.h"
#include "driver/progress_screens.h"
#include "driver/run_files.h"
#include "driver/run_formats.h"
#include "driver/run_problems.h"
#include "driver/file_utilities.h"
#include "ui/input_field.h"
#include "ui/pick_list.h"
#include "driver/run_log.h"
#include "platform/terminal/console.h"
#include "platform/runtime/dos_clock.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/environment.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime/memory.h"
#include "platform/files/output_stream.h"
#include "driver/program_end.h"
#include "platform/files/file_system.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/video_memory.h"
#include "screen/direct_video.h"
#include "screen/popup_stack.h"
#include "memory/overlay_setup.h"
#include "memory/upper_memory_heap.h"

namespace qbx {

// What a run is given of its host: the real services in main, fakes in tests.
struct Host {
    FileSystem& files;
    const Environment& env;
    TimeSource& time;
    DosSystem& dos;
    UpperMemory& upper;
    HeapInfo& heap;
    Keyboard& keys;
    OutputStream& out;
    OutputStream& err;
    DisplayChoice display{};
    // The owner of the terminal, when there is one: its interrupt checks stop before
    // the exit actions run.
    ScreenModes* session = nullptr;
};

class Program {
public:
    explicit Program(Host& host);
    int Run();

    Console& GetConsole() { return console_; }
    // One more document for every area the run writes, beside those the options ask
    // for (for a program that embeds the run, and for tests).
    void AddFormat(std::unique_ptr<ListFormat> format) { formats_.Add(std::move(format)); }
    VideoMemory& Video() { return video_; }

private:
    void StartUpSequence();

    Host& host_;
    Options options_;
    ExitStack exits_;
    DosPaths paths_;
    DosFiles files_;
    DosClock clock_;
    VideoMemory video_;
    Console console_;
    UpperMemoryHeap upper_;
    OverlaySetUp overlays_;
    Multitasker multitasker_;
    DataLayer data_;
    DirectVideo direct_;
    PopUpStack popups_;
    DriverState state_;
    RunLog log_;
    FileUtilities fileUtilities_;
    RunProblems problems_;
    MasterList master_;
    RunFormats formats_;
    RunFiles runFiles_;
    ProgressScreens screens_;
    DriverContext context_;
    ExtractionRun run_;
    CommandFileGenerator generator_;
    AutomaticMode automatic_;
    PickList pick_;
    InputField field_;
    ManualMode manual_;
    CommandFileBuilder builder_;
    Driver driver_;
};

}  // namespace qbx
