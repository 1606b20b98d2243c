// The block store's cycle for one description line: a new block, the line written into
// it, read back whole and freed; in expanded memory and in TEMPF.$$$.
#include <optional>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/terminal/console.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/expanded_memory.h"
#include "platform/runtime/memory.h"
#include "platform/files/output_stream.h"
#include "driver/program_end.h"
#include "platform/files/posix/posix_file_system.h"
#include "memory/block_store.h"
#include "memory/ems_store.h"
#include "testkit/temp_dir.h"

namespace {

struct Store {
    explicit Store(uint16_t emsPages) : pool(emsPages), ems(pool), blocks(ems, files, heap, console) {
        // TEMPF.$$$ goes to the current directory.
        std::filesystem::current_path(dir.Path());
        ems.EmsDetect(exits);
        blocks.StartUp(exits);
    }
    ~Store() {
        int code = 0;
        std::optional<qbx::RuntimeError> error;
        qbx::RunExitActions(exits, code, error);
        std::filesystem::current_path("/");
    }
    qbx::testkit::TempDir dir;
    qbx::PosixFileSystem sys;
    qbx::FakeEnvironment env;
    qbx::DosPaths paths{sys, env};
    qbx::DosFiles files{sys, paths};
    qbx::HeapInfo heap;
    qbx::VideoMemory video;
    qbx::StringOutput out;
    qbx::Console console{video, out, true};
    qbx::ExitStack exits;
    qbx::ExpandedMemoryPool pool;
    qbx::EmsStore ems;
    qbx::BlockStore blocks;
};

void BM_DescriptionLineCycle(benchmark::State& state) {
    Store store(static_cast<uint16_t>(state.range(0)));
    uint8_t line[256];
    for (int i = 0; i < 256; ++i) line[i] = static_cast<uint8_t>('A' + i % 26);
    line[0] = 70;
    uint8_t back[256];
    for (auto _ : state) {
        // Three lines of a description at a time, as a walk holds them.
        qbx::BlockHandle h[3];
        for (auto& handle : h) {
            handle = store.blocks.NewBlock(78);
            store.blocks.WriteBlock(handle, line, 1, 71);
        }
        for (auto handle : h) {
            store.blocks.ReadWholeBlock(handle, back, sizeof back);
            benchmark::DoNotOptimize(back);
        }
        for (int i = 2; i >= 0; --i) store.blocks.FreeBlock(h[i]);
    }
    state.SetItemsProcessed(state.iterations() * 3);
    state.SetLabel(state.range(0) == 0 ? "TEMPF.$$$" : "expanded memory");
}
BENCHMARK(BM_DescriptionLineCycle)->Arg(2048)->Arg(0);

}  // namespace
