// One FILES.BBS entry: the lookup of the file on disk, the line and its description
// lines, into the 65520-byte output buffer. The entries come from a generated area.
#include <optional>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bbsconfig/multitasker.h"
#include "bbsdata/data_layer.h"
#include "driver/file_utilities.h"
#include "driver/list_entry_maker.h"
#include "driver/list_styles.h"
#include "driver/text_file_sink.h"
#include "platform/terminal/console.h"
#include "platform/runtime/dos_clock.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/memory.h"
#include "platform/files/output_stream.h"
#include "driver/program_end.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/video_memory.h"
#include "testkit/temp_dir.h"
#include "testkit/workload.h"

namespace {

using namespace qbx;

// The modules that writing an entry builds on, started the way the program starts them.
struct Writer {
    // The order of steps matters: the tree is written first, the drive variable and the current
    // directory are pointed at it, and only then are the configuration, the area list and one
    // area's directory opened.
    explicit Writer(std::size_t entries) {
        testkit::WorkloadSpec plan;
        plan.entries = entries;
        testkit::DemoBbs bbs = testkit::WriteWorkload(dir.Path(), plan);
        env.variables["QUILLBOX_DRIVE_C"] = bbs.root.string();
        std::filesystem::current_path(bbs.home);
        data.StartUp();
        data.config.LoadBbsConfig(config_flags::Config | config_flags::Nodes);
        data.areas.LoadAreaList(FileAreas, CountedString());
        // Takes the first command entry's area, so the workload has to hold at least one. The same
        // name opens the directory and gives the path under which entries are looked up.
        const std::string& name = bbs.commandEntries.front().areaName;
        data.directory.OpenFileDirectory(CountedString(name));
        filesPath = testkit::DemoBbs::FilesPath(name);
        // Output without end: the entries go to /dev/null through the same buffer.
        output.Assign("/dev/null");
        // The buffer is set before Rewrite opens the file, so that every write of the run goes
        // through it.
        output.SetTextBuf(65520);
        output.Rewrite();
        // Records are numbered from 1 and read in record order, not in the order of a tree walk.
        // Copying them here keeps reads of the file list out of the timed loop.
        for (int32_t r = 1; r <= data.directory.FileListRecordCount(); ++r) {
            FileEntry e;
            data.directory.ReadFileEntry(r, e);
            all.push_back(e);
        }
    }
    // The exit actions run while the modules and the directory still exist. Leaving for "/" comes
    // after them and before the member dir is destroyed.
    ~Writer() {
        int code = 0;
        std::optional<RuntimeError> error;
        RunExitActions(exits, code, error);
        std::filesystem::current_path("/");
    }

    // Members are built in the order they are declared and destroyed in reverse. Each module is
    // given references to ones above it, so a member may not move above what it uses; dir stands
    // first and thus outlives them all.
    testkit::TempDir dir;
    PosixFileSystem sys;
    FakeEnvironment env;
    DosPaths paths{sys, env};
    DosFiles files{sys, paths};
    HostTimeSource time;
    DosClock clock{time};
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    FakeDosSystem dos;
    Multitasker multitasker{dos, clock};
    HeapInfo heap;
    ExitStack exits;
    // One multitasker fills two roles here, the waiter and the multitasker.
    DataLayer data{{.files = files,
                    .dos = dos,
                    .waiter = multitasker,
                    .multitasker = multitasker,
                    .env = env,
                    .console = console,
                    .heap = heap,
                    .exits = exits}};
    FileUtilities utilities{files, env};
    ListEntryMaker maker{utilities, data.descriptions};
    TextFile output{files};
    TextFileSink sink{output};
    std::unique_ptr<ListFormat> classic = MakeListFormat(ListStyle::Classic, sink);
    std::string filesPath;
    // The benchmark keeps pointers to these elements, so nothing may be added once the constructor
    // has finished.
    std::vector<FileEntry> all;
};

// Argument 0 times all entries, 1 those without an extended description, 2 those with one.
void BM_WriteEntry(benchmark::State& state) {
    static Writer* w = new Writer(2000);  // kept for the whole run: the set-up is slow
    std::vector<const FileEntry*> picked;
    for (const FileEntry& e : w->all) {
        bool extended = e.ExtendedDescription() != 0;
        // With argument 1 the left comparison is true, so an entry passes when extended is false;
        // with argument 2 it is false, so an entry passes when extended is true.
        if (state.range(0) == 0 || (state.range(0) == 1) == !extended) picked.push_back(&e);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        w->classic->AddEntry(w->maker.Make(*picked[i], w->filesPath));
        // Starts over after the last entry, since the iteration count is unrelated to the number
        // picked. At least one entry must have been picked.
        if (++i == picked.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "all" : state.range(0) == 1 ? "no extended description"
                                                                      : "extended description");
}
BENCHMARK(BM_WriteEntry)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

// Defines main for the whole binary and runs each registered benchmark, so only one linked file
// may contain it.
BENCHMARK_MAIN();
