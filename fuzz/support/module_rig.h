#pragma once
// The platform services and lower modules that a module-level harness builds on, as
// the program object builds them: file calls confined to the harness's tree, a fake
// environment (drive C: is that tree), the console into a string, a waiter that only
// counts, and the record files, configuration, EMS and block store above them.
#include <string>

#include "bbsconfig/bbs_config.h"
#include "bbsconfig/multitasker.h"
#include "platform/console.h"
#include "platform/dos_clock.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/dos_system.h"
#include "platform/environment.h"
#include "platform/expanded_memory.h"
#include "platform/memory.h"
#include "platform/output_stream.h"
#include "platform/program_exit.h"
#include "platform/tick_waiter.h"
#include "platform/time_source.h"
#include "platform/video_memory.h"
#include "memory/block_store.h"
#include "memory/ems_store.h"
#include "records/io_error_reports.h"
#include "records/record_file.h"
#include "support/confined_syscalls.h"
#include "support/program_run.h"

namespace qbx::fuzz {

// Retries wait for nothing; the count shows how long they would have taken.
class CountingWaiter final : public TickWaiter {
public:
    void WaitTicks(int16_t n) override { ticks += n; }
    long long ticks = 0;
};

struct ModuleRig {
    // `root` stands for drive C:; `emsPages` sizes the expanded memory (0: none).
    ModuleRig(const std::string& root, uint16_t emsPages)
        : sys(root), env(MakeEnvironment(root)), expanded(emsPages) {}

    static FakeEnvironment MakeEnvironment(const std::string& root) {
        FakeEnvironment e;
        e.variables["QUILLBOX_DRIVE_C"] = root;
        e.programDirectory = root + "/";
        return e;
    }

    // The start-up steps of these modules, in the program's order.
    void StartUp() {
        multitasker.DetectMultitasker();
        config.InitBbsConfig();
        records.StartUp(exits);
        ems.EmsDetect(exits);
        blocks.StartUp(exits);
    }

    // Runs `body`; an orderly end of the program is a normal outcome. The exit actions
    // run in every case, as at the end of the program.
    template <typename Body>
    int RunToEnd(Body body) {
        int code = 0;
        RuntimeError error;
        RuntimeError* failed = nullptr;
        try {
            body();
        } catch (const ProgramExit& e) {
            code = e.code;
        } catch (const RuntimeError& e) {
            error = e;
            failed = &error;
            code = e.number;
        }
        exits.RunAll(code, failed);
        if (failed != nullptr) console.Message("Runtime error " + std::to_string(failed->number) + " at " + failed->place);
        console.FinishMessages();
        ShowWhenAsked(code, out.text);
        return code;
    }

    ConfinedSysCalls sys;
    FakeEnvironment env;
    DosPaths paths{sys, env};
    DosFiles files{sys, paths};
    FakeTimeSource time{FakeTimeSource::At(2024, 5, 6, 10, 30, 0)};
    DosClock clock{time};
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    CountingWaiter waiter;
    FakeDosSystem dos;
    Multitasker multitasker{dos, clock};
    IoErrorReports reports{console, waiter};
    RecordFiles records{files, dos, waiter, reports};
    BbsConfig config{files, records, multitasker, env, console};
    ExpandedMemoryPool expanded;
    EmsStore ems{expanded};
    HeapInfo heap;
    BlockStore blocks{ems, files, heap};
    ExitStack exits;
};

}  // namespace qbx::fuzz
