#pragma once
// The platform services that a module-level harness builds on, and the program's data
// layer on them as the program object builds it: file calls confined to the
// harness's tree, a fake environment (drive C: is that tree), the console into a
// string, a waiter that only counts.
#include <optional>
#include <string>

#include "bbsconfig/multitasker.h"
#include "bbsdata/data_layer.h"
#include "platform/terminal/console.h"
#include "platform/runtime/dos_clock.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_paths.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/memory.h"
#include "platform/files/output_stream.h"
#include "driver/program_end.h"
#include "platform/runtime/tick_waiter.h"
#include "platform/runtime/time_source.h"
#include "platform/terminal/video_memory.h"
#include "platform/files/posix/posix_file_system.h"
#include "support/confined_syscalls.h"
#include "support/program_run.h"

namespace qbx::fuzz {

// Retries wait for nothing; the count shows how long they would have taken.
class CountingWaiter final : public TickWaiter {
public:
    void WaitTicks(int16_t n) override { ticks += n; }
    long long ticks = 0;
};

// What the data layer stands on, built before it.
struct ModuleGround {
    ModuleGround(const std::string& root, uint16_t emsPages) : sys(root), env(MakeEnvironment(root, emsPages)) {}

    static FakeEnvironment MakeEnvironment(const std::string& root, uint16_t emsPages) {
        FakeEnvironment e;
        e.variables["QUILLBOX_DRIVE_C"] = root;
        e.variables["QUILLBOX_EMS_PAGES"] = std::to_string(emsPages);
        e.programDirectory = root + "/";
        return e;
    }
    DataServices Services() {
        return {.files = files,
                .dos = dos,
                .waiter = waiter,
                .multitasker = multitasker,
                .env = env,
                .console = console,
                .heap = heap,
                .exits = exits};
    }

    ConfinedSysCalls sys;
    PosixFileSystem fs{sys};
    FakeEnvironment env;
    DosPaths paths{fs, env};
    DosFiles files{fs, paths};
    FakeTimeSource time{FakeTimeSource::At(2024, 5, 6, 10, 30, 0)};
    DosClock clock{time};
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    CountingWaiter waiter;
    FakeDosSystem dos;
    Multitasker multitasker{dos, clock};
    HeapInfo heap;
    ExitStack exits;
};

struct ModuleRig : ModuleGround, DataLayer {
    // `root` stands for drive C:; `emsPages` sizes the expanded memory (0: none).
    ModuleRig(const std::string& root, uint16_t emsPages) : ModuleGround(root, emsPages), DataLayer(Services()) {}

    // The start-up steps of these modules, in the program's order.
    void StartUp() {
        multitasker.DetectMultitasker();
        DataLayer::StartUp();
    }

    // Runs `body`; an orderly end of the program is a normal outcome. The exit actions
    // run in every case, as at the end of the program.
    template <typename Body>
    int RunToEnd(Body body) {
        int code = 0;
        std::optional<RuntimeError> failed;
        try {
            EndingAsDecided([&] { body(); });
        } catch (const ProgramExit& e) {
            code = e.code;
        } catch (const RuntimeError& e) {
            failed = e;
            code = e.number;
        }
        RunExitActions(exits, code, failed);
        if (failed) console.Message("Runtime error " + std::to_string(failed->number) + " at " + failed->place);
        console.FinishMessages();
        ShowWhenAsked(code, out.text);
        return code;
    }
};

}  // namespace qbx::fuzz
