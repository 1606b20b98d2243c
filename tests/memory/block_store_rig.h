/*
 * Gives the block store tests a complete store with its surroundings, and a check that its space
 * adds up. A test calls Start before using the store and may call End to run the exit actions and
 * look at what they leave behind. The check gathers the extents of the live blocks and of the free
 * list by page, then compares them with the pages held in EMS and in the temporary file. It reads
 * the store without changing it, so it can run after any operation.
 */
#pragma once
// A block store on the expanded-memory pool and real files in a fresh temporary
// directory that is the current directory while the rig lives (TEMPF.$$$ goes there).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <map>
#include <ostream>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/files/dos_files.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/expanded_memory.h"
#include "platform/files/posix/fault_syscalls.h"
#include "platform/files/posix/posix_file_system.h"
#include "platform/runtime/memory.h"
#include "platform/files/output_stream.h"
#include "driver/program_end.h"
#include "memory/block_store.h"
#include "memory/ems_store.h"
#include "support/in_directory.h"
#include "testkit/temp_dir.h"

namespace qbx::test {

struct StoreRig {
    explicit StoreRig(uint16_t emsPages) : pool(emsPages) {}

    // Both calls get the exit stack that End runs, so what they put there takes effect at End.
    void Start() {
        ems.EmsDetect(exits);
        store.StartUp(exits);
    }
    // The end of the program: every exit action, the run-time error they raised.
    const RuntimeError* End() {
        // The exit code is dropped. The pointer returned refers to the member endError, so it is
        // valid while the rig lives, and it is null when no error was raised.
        int code = 0;
        RunExitActions(exits, code, endError);
        return endError ? &*endError : nullptr;
    }
    std::optional<RuntimeError> endError;
    bool TempFileExists() const { return std::filesystem::exists(dir.Path() / "TEMPF.$$$"); }
    // Taken from the size of the real file, not from the store's own records, which makes it an
    // independent count. A missing file counts as 0 and a partial last page is not counted.
    uint16_t TempPages() const {
        struct stat st {};
        if (::stat((dir.Path() / "TEMPF.$$$").c_str(), &st) != 0) return 0;
        return static_cast<uint16_t>(st.st_size / BlockStore::PageSize);
    }

    // The order of these members matters: each is built from the ones above it, and they are
    // destroyed in reverse, so the store goes before the files and the pool it refers to.
    testkit::TempDir dir;
    InDirectory cd{dir.Path()};
    PosixSysCalls real;
    // Sits between the file system and the real calls, so a test can make a chosen call fail
    // through rig.sys.
    FaultSysCalls sys{real};
    PosixFileSystem fs{sys};
    FakeEnvironment env;
    DosPaths paths{fs, env};
    DosFiles files{fs, paths};
    ExpandedMemoryPool pool;
    EmsStore ems{pool};
    HeapInfo heap;
    VideoMemory video;
    // Collects what the console prints, which is where the tests look for error messages.
    StringOutput out;
    Console console{video, out, true};
    ExitStack exits;
    BlockStore store{ems, files, heap, console};
};

using Kind = BlockStore::ExtentKind;
using View = BlockStore::ExtentView;

}  // namespace qbx::test

namespace qbx {
// Must stand in the namespace of BlockStore for GoogleTest to find it by argument lookup. An
// extent reads like "ems 3 @65 +16320".
inline void PrintTo(const BlockStore::ExtentView& v, std::ostream* os) {
    *os << (v.Kind == BlockStore::ExtentKind::Ems ? "ems " : "file ") << v.Page << " @" << v.Offset << " +" << v.Length;
}
}  // namespace qbx

namespace qbx::test {

// Every page the store holds (listed EMS handles, temporary-file pages) is covered
// exactly once by the space the live blocks own and the free list, and the free list
// is sorted, in granules, merged and holds no whole EMS page.
inline ::testing::AssertionResult SpaceIsAccountedFor(const StoreRig& rig, const std::vector<BlockHandle>& live) {
    std::map<std::pair<Kind, uint16_t>, std::vector<std::pair<uint32_t, uint32_t>>> owned;
    for (BlockHandle h : live) {
        for (const View& e : rig.store.Chain(h)) {
            // A chain gives the bytes in use, but space is owned in granules of 16. A length of 20
            // becomes 35 & ~15 = 32, and 0 stays 0, so an empty block owns nothing.
            uint32_t length = (e.Length + 15u) & ~15u;
            if (length > 0) owned[{e.Kind, e.Page}].push_back({e.Offset, length});
        }
    }
    std::vector<View> free = rig.store.FreeList();
    for (std::size_t i = 0; i < free.size(); ++i) {
        const View& f = free[i];
        if (f.Length == 0 || f.Length % 16 != 0) return ::testing::AssertionFailure() << "free length " << f.Length;
        // An EMS page that is wholly free has to go back to the pool. A file page may stay in the
        // list whole.
        if (f.Kind == Kind::Ems && f.Offset == 1 && f.Length == BlockStore::PageSize)
            return ::testing::AssertionFailure() << "whole EMS page " << f.Page << " kept free";
        if (i > 0) {
            const View& p = free[i - 1];
            auto key = [](const View& v) { return std::make_tuple(v.Kind, v.Page, v.Offset); };
            // The comparison is strict, so two entries at the same place fail as well.
            if (!(key(p) < key(f))) return ::testing::AssertionFailure() << "free list out of order at " << i;
            if (p.Kind == f.Kind && p.Page == f.Page && p.Offset + p.Length == f.Offset)
                return ::testing::AssertionFailure() << "free extents not merged at " << i;
        }
        owned[{f.Kind, f.Page}].push_back({f.Offset, f.Length});
    }
    std::vector<std::pair<Kind, uint16_t>> pages;
    // Zero marks an unused slot. The other values are the page numbers that EMS extents carry, so
    // the keys match those in owned.
    for (uint16_t h : rig.ems.EmsHandleList)
        if (h != 0) pages.push_back({Kind::Ems, h});
    for (uint16_t p = 1; p <= rig.TempPages(); ++p) pages.push_back({Kind::TempFile, p});
    if (pages.size() != owned.size())
        return ::testing::AssertionFailure() << pages.size() << " pages held, " << owned.size() << " in use";
    // Equal counts alone do not prove that the pages are the same ones; looking up each held page
    // does.
    for (const auto& page : pages) {
        auto it = owned.find(page);
        if (it == owned.end()) return ::testing::AssertionFailure() << "page " << page.second << " holds nothing";
        auto runs = it->second;
        std::sort(runs.begin(), runs.end());
        // The next offset that must be covered. Runs of 32 at 1, 32 at 33 and 16320 at 65 move it
        // to 33, 65 and 16385, one past the page.
        uint32_t at = 1;
        for (const auto& [offset, length] : runs) {
            if (offset != at) return ::testing::AssertionFailure() << "page " << page.second << ": gap or overlap at " << at;
            at += length;
        }
        if (at != BlockStore::PageSize + 1u)
            return ::testing::AssertionFailure() << "page " << page.second << " covered up to " << at;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qbx::test
