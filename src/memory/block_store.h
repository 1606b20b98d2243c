#pragma once
// The paged block store: variable-size blocks named by 16-bit handles, kept in 16 KB
// pages of expanded memory or, when none is left, of the temporary file TEMPF.$$$ in
// the current directory. A block is a chain of extents, each inside one page; space
// is handed out in 16-byte granules from the front of a free list sorted EMS first,
// then by page and offset. Positions count from 1 and are never checked against a
// block's size: bytes beyond its end are simply not transferred.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/files/dos_files.h"
#include "platform/runtime/memory.h"
#include "platform/runtime/program_exit.h"
#include "memory/ems_store.h"

namespace qbx {

using BlockHandle = uint16_t;

// The working file (TEMPF.$$$) cannot be read or written: its message is told where
// that is met, and the driver ends the run with exit code 1. Raised, not returned: it
// is met inside every transfer of a block.
struct WorkingFileFailure {
    uint16_t code;
};

class BlockStore {
public:
    static constexpr uint16_t PageSize = 16384;
    static constexpr uint16_t Granule = 16;
    static constexpr uint32_t EntriesPerPiece = 256;
    static constexpr uint32_t MaxPieces = 128;
    static constexpr uint32_t PieceBytes = 1024;

    // EMS sorts before the temporary file.
    enum class ExtentKind : uint8_t { Ems = 0, TempFile = 1 };

    struct ExtentView {
        ExtentKind Kind;
        uint16_t Page;    // EMS handle, or temporary-file page from 1
        uint16_t Offset;  // from 1
        uint16_t Length;  // data bytes; the extent owns Length rounded up to 16
        bool operator==(const ExtentView&) const = default;
    };

    // A transfer of TEMPF.$$$ that fails ends the run with a line on `console`.
    BlockStore(EmsStore& ems, DosFiles& files, HeapInfo& heap, Console& console);
    ~BlockStore();
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    void StartUp(ExitStack& exits);   // module start-up, registers the exit action
    // A block of `size` bytes (content undefined); 0 when no handle or no space can be had.
    BlockHandle NewBlock(uint32_t size);
    void FreeBlock(BlockHandle h);
    void ShrinkBlock(BlockHandle h, uint32_t count);
    void WriteBlock(BlockHandle h, const void* buffer, uint32_t position, uint16_t count);
    void ReadBlock(BlockHandle h, void* buffer, uint32_t position, uint16_t count);
    // Never writes more than bufferSize bytes into the buffer.
    void ReadWholeBlock(BlockHandle h, void* buffer, std::size_t bufferSize);
    void PutBlockRecord(BlockHandle h, const void* buffer, uint32_t index, uint16_t size);
    void GetBlockRecord(BlockHandle h, void* buffer, uint32_t index, uint16_t size);

    // Without expanded memory every block lives in TEMPF.$$$: it is made now, so that a
    // run that cannot make it ends before it touches anything (with another run's
    // TEMPF.$$$ in the directory, under the next free name, TEMPF1.$$$ on). With
    // expanded memory, what a killed run left under those names is removed, unless
    // `removeLeftovers` is false. The DOS code, 0 when the file is there or not needed.
    uint16_t PrepareTempFile(bool removeLeftovers = true);

    // The exit action: closes TEMPF.$$$ and deletes it, when it was created.
    void CloseTempFile();

    // The store's state, as tests and diagnostics see it.
    std::vector<ExtentView> Chain(BlockHandle h) const;
    std::vector<ExtentView> FreeList() const;
    uint32_t BlockSize(BlockHandle h) const;
    uint16_t NextHandle() const { return nextHandle_; }
    uint32_t Capacity() const { return static_cast<uint32_t>(table_.size()) * EntriesPerPiece; }
    bool TempOpen() const { return tempOpen_; }

private:
    struct Extent {
        ExtentKind kind = ExtentKind::Ems;
        uint16_t page = 0;
        uint16_t offset = 0;
        uint16_t length = 0;
        uint32_t next = 0;  // node index, 0 = end of chain
    };
    using Piece = std::array<uint32_t, EntriesPerPiece>;  // first node of each chain, 0 = free
    // A free extent: its (kind, page, offset) as one key, and its length.
    struct FreeExtent {
        uint64_t key;
        uint16_t length;
    };

    static uint64_t FreeKey(ExtentKind kind, uint16_t page, uint16_t offset);
    static ExtentView FromKey(uint64_t key, uint16_t length);

    uint32_t& Head(BlockHandle h) { return (*table_[(h - 1u) / EntriesPerPiece])[(h - 1u) % EntriesPerPiece]; }
    uint32_t Head(BlockHandle h) const { return (*table_[(h - 1u) / EntriesPerPiece])[(h - 1u) % EntriesPerPiece]; }
    bool InUse(BlockHandle h) const { return h != 0 && h <= Capacity() && Head(h) != 0; }

    BlockHandle NewHandle();
    void AddTablePage();
    bool EnsureFreeSpace();
    void InsertFree(ExtentKind kind, uint16_t page, uint16_t offset, uint16_t length);
    void ReleaseChain(uint32_t node);
    uint16_t CreateTempFile();
    // The names TEMPF.$$$ may take in the current directory.
    uint16_t TempFileNames(TemporaryNames& names);
    uint16_t AppendTempPage();
    // Reads into `into`, or writes from `from`, `count` bytes from block position
    // `position` on, stopping at the block's end.
    void TransferBlock(BlockHandle h, uint8_t* into, const uint8_t* from, uint64_t position, uint64_t count);
    // The working file cannot be read or written: the run cannot go on (WorkingFileFailure).
    [[noreturn]] void TempFileFailed(uint16_t code, bool reading);

    uint32_t NewNode();
    void ReleaseNode(uint32_t node);

    EmsStore& ems_;
    DosFiles& files_;
    HeapInfo& heap_;
    Console& console_;

    std::vector<std::unique_ptr<Piece>> table_;
    uint16_t nextHandle_ = 1;
    // Extent nodes are reused through a list of spare ones; index 0 stands for none.
    std::vector<Extent> nodes_;
    uint32_t spareNodes_ = 0;
    // The free list sorted by key from the last extent to the first: the front, where
    // space is taken and where the lines of a description go back, is the vector's
    // end, so taking and giving back there moves nothing.
    std::vector<FreeExtent> free_;
    bool tempOpen_ = false;
    FileHandle tempFd_;
    std::string tempPath_;  // its host path
    uint16_t tempPages_ = 0;
};

}  // namespace qbx
