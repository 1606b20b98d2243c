#include "memory/block_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/files/dos_errors.h"

namespace qbx {

namespace {

constexpr const char* TempFileName = "TEMPF.$$$";

// What a new temporary-file page is filled with; its content has no meaning.
constexpr std::array<uint8_t, BlockStore::PageSize> BlankPage{};

constexpr uint32_t RoundUp(uint32_t n) { return (n + 15u) & ~15u; }

}  // namespace

BlockStore::BlockStore(EmsStore& ems, DosFiles& files, HeapInfo& heap, Console& console)
    : ems_(ems), files_(files), heap_(heap), console_(console) {
    nodes_.resize(1);
}

BlockStore::~BlockStore() {
    // Only when the exit actions never ran (a store made and dropped by a test).
    if (tempOpen_) files_.Close(tempFd_);
}

uint64_t BlockStore::FreeKey(ExtentKind kind, uint16_t page, uint16_t offset) {
    return static_cast<uint64_t>(kind) << 32 | static_cast<uint64_t>(page) << 16 | offset;
}

BlockStore::ExtentView BlockStore::FromKey(uint64_t key, uint16_t length) {
    return {static_cast<ExtentKind>(key >> 32), static_cast<uint16_t>(key >> 16), static_cast<uint16_t>(key), length};
}

void BlockStore::StartUp(ExitStack& exits) {
    tempOpen_ = false;
    tempFd_ = FileHandle();
    tempPages_ = 0;
    nextHandle_ = 1;
    free_.clear();
    table_.clear();
    nodes_.resize(1);
    spareNodes_ = 0;
    exits.Register("CloseTempFile", [this] { CloseTempFile(); });
}

uint32_t BlockStore::NewNode() {
    if (spareNodes_ != 0) {
        uint32_t node = spareNodes_;
        spareNodes_ = nodes_[node].next;
        nodes_[node] = Extent{};
        return node;
    }
    nodes_.emplace_back();
    return static_cast<uint32_t>(nodes_.size() - 1);
}

void BlockStore::ReleaseNode(uint32_t node) {
    nodes_[node].next = spareNodes_;
    spareNodes_ = node;
}

void BlockStore::AddTablePage() {
    if (table_.size() >= MaxPieces || heap_.LargestFreeBlock() <= PieceBytes) return;
    table_.push_back(std::make_unique<Piece>());  // value-initialised: every handle free
}

BlockHandle BlockStore::NewHandle() {
    // Every handle below NextHandle is in use, so the search starts there.
    while (nextHandle_ <= Capacity()) {
        if (Head(nextHandle_) == 0) {
            BlockHandle h = nextHandle_;
            nextHandle_ = static_cast<uint16_t>(h + 1);
            return h;
        }
        ++nextHandle_;
    }
    uint32_t h = Capacity() + 1;
    nextHandle_ = static_cast<uint16_t>(h + 1);
    AddTablePage();
    return Capacity() < h ? 0 : static_cast<BlockHandle>(h);
}

uint16_t BlockStore::TempFileNames(TemporaryNames& names) {
    std::string path;
    HostKind kind = HostKind::Missing;
    if (uint16_t code = files_.LocateHostFile(TempFileName, path, kind); code != 0) return code;
    // TEMPF.$$$, and for runs at once in the same directory TEMPF1.$$$, TEMPF2.$$$, ...
    std::string dir = path.substr(0, path.rfind('/') + 1);
    names = [path, dir](int n) { return n == 0 ? path : dir + "TEMPF" + std::to_string(n) + ".$$$"; };
    return 0;
}

uint16_t BlockStore::CreateTempFile() {
    if (tempOpen_) return 0;
    TemporaryNames names;
    FileHandle fd;
    uint16_t code = TempFileNames(names);
    // Readable and writable by the owner only; held while the run works from it, so no
    // other run takes it for a killed run's leftover.
    if (code == 0) code = files_.CreateTemporaryInSeries(names, NewFileAccess::OwnerOnly, fd, tempPath_);
    tempOpen_ = code == 0;
    tempFd_ = tempOpen_ ? fd : FileHandle();
    tempPages_ = 0;
    return code;
}

uint16_t BlockStore::PrepareTempFile(bool removeLeftovers) {
    if (ems_.EmsFreePages() == 0) return CreateTempFile();
    // A killed run's file goes whatever this run keeps its data in.
    if (TemporaryNames names; removeLeftovers && TempFileNames(names) == 0) files_.RemoveLeftovers(names, 0);
    return 0;
}

uint16_t BlockStore::AppendTempPage() {
    // Page numbers are 16-bit; a file of 65535 pages takes no more.
    if (!tempOpen_ || tempPages_ == 0xFFFF) return 0;
    if (uint16_t code = files_.WriteAt(tempFd_, BlankPage.data(), static_cast<int64_t>(tempPages_) * PageSize, PageSize);
        code != 0)
        TempFileFailed(code, false);
    return ++tempPages_;
}

void BlockStore::CloseTempFile() {
    if (!tempOpen_) return;
    // Removed while still held, so that only this run's own file goes.
    files_.RemoveOwnTemporary(tempFd_, tempPath_);
    uint16_t code = files_.Close(tempFd_);
    tempOpen_ = false;
    tempFd_ = FileHandle();
    // Nothing is read from the file any more, so a failed close loses nothing and
    // ends nothing.
    (void)code;
}

void BlockStore::TempFileFailed(uint16_t code, bool reading) {
    console_.ErrorMessage(std::string("quillbox: the working file ") + TempFileName +
                          " (in the current directory) could not be " + (reading ? "read: " : "written: ") +
                          DosErrorText(code));
    throw WorkingFileFailure{code};
}

bool BlockStore::EnsureFreeSpace() {
    // Free expanded memory in front needs nothing more; only otherwise does the count
    // of pages still free matter, so only then is the manager asked.
    if (!free_.empty() && FromKey(free_.back().key, 0).Kind == ExtentKind::Ems) return true;
    uint16_t n = ems_.EmsFreePages();
    if (!free_.empty() && n == 0) return true;
    ExtentKind kind = ExtentKind::Ems;
    uint16_t page = 0;
    if (n > 0) page = ems_.EmsAllocatePage();
    if (page == 0 && free_.empty()) {
        CreateTempFile();
        kind = ExtentKind::TempFile;
        page = AppendTempPage();
    }
    // An EMS page comes only when no EMS space is free, a file page only when nothing
    // is: either way the fresh page sorts first.
    if (page != 0) free_.push_back({FreeKey(kind, page, 1), PageSize});
    return !free_.empty();
}

void BlockStore::InsertFree(ExtentKind kind, uint16_t page, uint16_t offset, uint16_t length) {
    // The list is kept merged at every insertion, so it never needs a walk: the new
    // extent joins the free space right before and after it in the same page, and a
    // page of expanded memory that is wholly free again goes back at once.
    uint64_t key = FreeKey(kind, page, offset);
    // The first extent below the key, at `at`; the one above it, if any, just before.
    // Space given back right before the front (the last block taken) needs no search.
    const auto at = !free_.empty() && key < free_.back().key
                        ? free_.size()
                        : static_cast<std::size_t>(std::partition_point(free_.begin(), free_.end(),
                                                                        [key](const FreeExtent& f) {
                                                                            return f.key > key;
                                                                        }) -
                                                   free_.begin());
    FreeExtent* prev = at < free_.size() ? &free_[at] : nullptr;
    FreeExtent* next = at > 0 ? &free_[at - 1] : nullptr;
    bool joinPrev = prev != nullptr && (prev->key >> 16) == (key >> 16) &&
                    static_cast<uint32_t>(FromKey(prev->key, 0).Offset) + prev->length == offset;
    bool joinNext = next != nullptr && (next->key >> 16) == (key >> 16) &&
                    static_cast<uint32_t>(offset) + length == FromKey(next->key, 0).Offset;
    std::size_t merged = 0;
    if (joinPrev) {
        prev->length = static_cast<uint16_t>(prev->length + length);
        if (joinNext) {
            prev->length = static_cast<uint16_t>(prev->length + next->length);
            free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(at - 1));
            merged = at - 1;
        } else {
            merged = at;
        }
    } else if (joinNext) {
        // The extent just above starts earlier now; nothing lies between, so the order stays.
        next->key = key;
        next->length = static_cast<uint16_t>(next->length + length);
        merged = at - 1;
    } else {
        free_.insert(free_.begin() + static_cast<std::ptrdiff_t>(at), FreeExtent{key, length});
        merged = at;
    }
    ExtentView whole = FromKey(free_[merged].key, free_[merged].length);
    if (whole.Kind == ExtentKind::Ems && whole.Offset == 1 && whole.Length == PageSize) {
        free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(merged));
        ems_.EmsFreePage(whole.Page);
    }
}

void BlockStore::ReleaseChain(uint32_t node) {
    while (node != 0) {
        Extent e = nodes_[node];
        if (e.length > 0) InsertFree(e.kind, e.page, e.offset, static_cast<uint16_t>(RoundUp(e.length)));
        ReleaseNode(node);
        node = e.next;
    }
}

BlockHandle BlockStore::NewBlock(uint32_t size) {
    BlockHandle h = NewHandle();
    if (h == 0) return 0;
    // A block that fits into the free expanded memory in front is one extent carved
    // from it: what the steps below come to in that case, without them.
    const uint64_t owned = (uint64_t{size} + 15) & ~uint64_t{15};
    if (size != 0 && !free_.empty() && owned <= free_.back().length &&
        FromKey(free_.back().key, 0).Kind == ExtentKind::Ems) {
        FreeExtent& f = free_.back();
        const ExtentView from = FromKey(f.key, f.length);
        const uint32_t node = NewNode();
        nodes_[node] = Extent{from.Kind, from.Page, from.Offset, static_cast<uint16_t>(size), 0};
        if (owned == from.Length) {
            free_.pop_back();
        } else {
            f.key = FreeKey(from.Kind, from.Page, static_cast<uint16_t>(from.Offset + owned));
            f.length = static_cast<uint16_t>(from.Length - owned);
        }
        Head(h) = node;
        return h;
    }
    uint64_t remaining = (static_cast<uint64_t>(size) + 15) & ~uint64_t{15};
    uint64_t rest = size;
    uint32_t first = 0, last = 0;
    auto append = [&] {
        uint32_t node = NewNode();
        if (last == 0) first = node;
        else nodes_[last].next = node;
        last = node;
    };
    for (;;) {
        uint32_t take = 0, data = 0;
        bool lastChunk = remaining <= PageSize;
        if (lastChunk) {
            take = static_cast<uint32_t>(remaining);
            data = static_cast<uint32_t>(rest);
        } else {
            take = data = PageSize;
            remaining -= PageSize;
            rest -= PageSize;
        }
        append();
        if (take == 0) {
            // An empty block owns no space and needs none; its one extent only marks
            // the handle as taken.
            nodes_[last].offset = 1;
            if (!free_.empty()) {
                ExtentView front = FromKey(free_.back().key, 0);
                nodes_[last].kind = front.Kind;
                nodes_[last].page = front.Page;
                nodes_[last].offset = front.Offset;
            }
            break;
        }
        for (;;) {
            if (!EnsureFreeSpace()) {
                // Neither expanded memory nor the temporary file gives a page: give
                // back what this block took and report no block.
                ReleaseChain(first);
                if (h < nextHandle_) nextHandle_ = h;
                return 0;
            }
            FreeExtent& f = free_.back();
            ExtentView from = FromKey(f.key, f.length);
            uint16_t length = static_cast<uint16_t>(std::min<uint32_t>(take, from.Length));
            Extent& e = nodes_[last];
            e.kind = from.Kind;
            e.page = from.Page;
            e.offset = from.Offset;
            e.length = length;
            if (length == from.Length) {
                free_.pop_back();
            } else {
                // What is left of the front extent stays the front.
                f.key = FreeKey(from.Kind, from.Page, static_cast<uint16_t>(from.Offset + length));
                f.length = static_cast<uint16_t>(from.Length - length);
            }
            if (length == take) {
                e.length = static_cast<uint16_t>(data);
                break;
            }
            take -= length;
            data -= length;
            append();
        }
        if (lastChunk) break;
    }
    Head(h) = first;
    return h;
}

void BlockStore::FreeBlock(BlockHandle h) {
    if (!InUse(h)) return;
    ReleaseChain(Head(h));
    Head(h) = 0;
    if (h < nextHandle_) nextHandle_ = h;
}

void BlockStore::ShrinkBlock(BlockHandle h, uint32_t count) {
    if (!InUse(h) || count == 0) return;
    uint64_t total = BlockSize(h);
    uint64_t keep = total > count ? total - count : 0;
    // The extent that holds the new end keeps what lies before that end; everything
    // after it goes. A block cut to nothing keeps its first extent with no bytes, so
    // the handle stays taken until the block is freed.
    uint32_t node = Head(h);
    uint64_t start = 0;
    while (start + nodes_[node].length < keep) {
        start += nodes_[node].length;
        node = nodes_[node].next;
    }
    Extent& e = nodes_[node];
    uint32_t owned = RoundUp(e.length);
    e.length = static_cast<uint16_t>(keep - start);
    uint32_t kept = RoundUp(e.length);
    uint32_t after = e.next;
    e.next = 0;
    if (owned > kept) {
        InsertFree(e.kind, e.page, static_cast<uint16_t>(e.offset + kept), static_cast<uint16_t>(owned - kept));
    }
    ReleaseChain(after);
}

void BlockStore::TransferBlock(BlockHandle h, uint8_t* into, const uint8_t* from, uint64_t position,
                               uint64_t count) {
    // Positions count from 1; there is no byte 0 to start at.
    if (h == 0 || h > Capacity() || position == 0) return;
    uint64_t start = 1;
    std::size_t at = 0;
    for (uint32_t node = Head(h); node != 0 && count > 0; node = nodes_[node].next) {
        const Extent& e = nodes_[node];
        if (start + e.length > position) {
            uint32_t skip = static_cast<uint32_t>(position - start);
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, e.length - skip));
            uint32_t inPage = e.offset - 1u + skip;
            if (e.kind == ExtentKind::Ems) {
                ems_.EmsMapPage(e.page);
                if (uint8_t* frame = ems_.EmsFrame(); frame != nullptr) {
                    if (into != nullptr) std::memcpy(into + at, frame + inPage, n);
                    else std::memcpy(frame + inPage, from + at, n);
                }
            } else {
                int64_t offset = static_cast<int64_t>(e.page - 1) * PageSize + inPage;
                if (uint16_t code = into != nullptr ? files_.ReadAt(tempFd_, into + at, offset, n)
                                                    : files_.WriteAt(tempFd_, from + at, offset, n);
                    code != 0)
                    TempFileFailed(code, into != nullptr);
            }
            at += n;
            count -= n;
            position = start + e.length;
        }
        start += e.length;
    }
}

void BlockStore::WriteBlock(BlockHandle h, const void* buffer, uint32_t position, uint16_t count) {
    TransferBlock(h, nullptr, static_cast<const uint8_t*>(buffer), position, count);
}

void BlockStore::ReadBlock(BlockHandle h, void* buffer, uint32_t position, uint16_t count) {
    TransferBlock(h, static_cast<uint8_t*>(buffer), nullptr, position, count);
}

void BlockStore::ReadWholeBlock(BlockHandle h, void* buffer, std::size_t bufferSize) {
    TransferBlock(h, static_cast<uint8_t*>(buffer), nullptr, 1, bufferSize);
}

void BlockStore::PutBlockRecord(BlockHandle h, const void* buffer, uint32_t index, uint16_t size) {
    if (index == 0) return;
    TransferBlock(h, nullptr, static_cast<const uint8_t*>(buffer), (uint64_t{index} - 1) * size + 1, size);
}

void BlockStore::GetBlockRecord(BlockHandle h, void* buffer, uint32_t index, uint16_t size) {
    if (index == 0) return;
    TransferBlock(h, static_cast<uint8_t*>(buffer), nullptr, (uint64_t{index} - 1) * size + 1, size);
}

std::vector<BlockStore::ExtentView> BlockStore::Chain(BlockHandle h) const {
    std::vector<ExtentView> chain;
    if (!InUse(h)) return chain;
    for (uint32_t node = Head(h); node != 0; node = nodes_[node].next) {
        const Extent& e = nodes_[node];
        chain.push_back({e.kind, e.page, e.offset, e.length});
    }
    return chain;
}

std::vector<BlockStore::ExtentView> BlockStore::FreeList() const {
    std::vector<ExtentView> list;
    for (auto f = free_.rbegin(); f != free_.rend(); ++f) list.push_back(FromKey(f->key, f->length));
    return list;
}

uint32_t BlockStore::BlockSize(BlockHandle h) const {
    uint64_t total = 0;
    if (!InUse(h)) return 0;
    for (uint32_t node = Head(h); node != 0; node = nodes_[node].next) total += nodes_[node].length;
    return static_cast<uint32_t>(total);
}

}  // namespace qbx
