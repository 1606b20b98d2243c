#pragma once
// The BBS's data as the program holds it: the record files and their error reports,
// the configuration, the expanded-memory pool with the EMS and block stores on it, the
// area lists, the file directory and the description texts, each built on those
// before it. The program, the module tests and the fuzz harnesses build it here alone.
#include "bbsconfig/bbs_config.h"
#include "bbsconfig/multitasker.h"
#include "bbsdata/area_lists.h"
#include "bbsdata/description_text.h"
#include "bbsdata/file_directory.h"
#include "memory/block_store.h"
#include "memory/ems_store.h"
#include "platform/terminal/console.h"
#include "platform/files/dos_files.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/expanded_memory.h"
#include "platform/runtime/memory.h"
#include "platform/runtime/program_exit.h"
#include "platform/runtime/tick_waiter.h"
#include "records/io_error_reports.h"
#include "records/record_file.h"

namespace qbx {

// What the data layer stands on; all of it outlives the layer.
struct DataServices {
    DosFiles& files;
    DosSystem& dos;
    // A record file that is locked or fails is tried again after waits on this.
    TickWaiter& waiter;
    // The configuration sets its wait method.
    Multitasker& multitasker;
    // Also sizes the expanded memory (QUILLBOX_EMS_PAGES).
    const Environment& env;
    Console& console;
    HeapInfo& heap;
    ExitStack& exits;
};

struct DataLayer {
    explicit DataLayer(const DataServices& services);
    DataLayer(const DataLayer&) = delete;
    DataLayer& operator=(const DataLayer&) = delete;

    // The modules' start-ups in their fixed order, each complete before the next;
    // the multitasker has been detected before. Each module that holds a file or
    // memory until the end registers its exit action here. A run-time error of one
    // stops the start-up there and is given back.
    RuntimeError StartUp();

    IoErrorReports reports;
    RecordFiles records;
    BbsConfig config;
    ExpandedMemoryPool expanded;
    EmsStore ems;
    BlockStore blocks;
    AreaLists areas;
    FileDirectory directory;
    DescriptionTexts descriptions;

private:
    ExitStack& exits_;
};

}  // namespace qbx
