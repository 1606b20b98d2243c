#pragma once
// The pages of one area: its entries in the list's order, at most 500 a page, each
// page with "page N of M", links to the previous and the next page and to the index.
//
// A page is held until the entry after its last arrives (or the area ends), so its links
// to the next page are always right; memory holds one page at a time. M is written from the number of entries
// expected (the area's record count) into a field of fixed width, whose places in the
// page are handed over with it: when the area ends with another number of pages, the
// caller writes PageCountField(the real M) over those places before it puts the pages
// in place (PatchPageCount does that for a page held in memory).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/site.h"

namespace qbx::web {

// The width of the page count field: any 32-bit count, right-aligned; the spaces
// before it show as the one space that precedes it anyway.
inline constexpr std::size_t kPageCountWidth = 10;
std::string PageCountField(uint32_t pages);
void PatchPageCount(std::string& page, std::span<const uint64_t> places, uint32_t pages);

// Where the pages go, one after the other.
class PageFiles {
public:
    virtual ~PageFiles() = default;
    // The page of this file name begins; its bytes go to the sink returned, which
    // stays valid until Close.
    virtual Sink& Open(std::string_view fileName) = 0;
    // The page is complete but for its page count, which is at `countPlaces` (byte
    // offsets from its start).
    virtual void Close(std::string_view fileName, std::span<const uint64_t> countPlaces) = 0;
};

// The figures of an area for the index.
struct AreaTally {
    uint64_t files = 0;   // entries listed
    uint64_t bytes = 0;   // the size of those on disk
    uint32_t newest = 0;  // the newest packed date and time of those on disk; 0: none
};

class AreaPages {
public:
    // `expectedEntries`: the number of entries the area is expected to have.
    AreaPages(const Site& site, const Area& area, PageFiles& files, uint64_t expectedEntries);
    AreaPages(const AreaPages&) = delete;
    AreaPages& operator=(const AreaPages&) = delete;

    // The page (from 1) the next entry will be on.
    uint32_t NextEntryPage() const { return static_cast<uint32_t>(tally_.files / kEntriesPerPage) + 1; }
    void Add(const Entry& entry);
    // Ends the last page (an area without entries has one page that says so) and
    // returns the number of pages written. Where it is not PagesShown(), every page
    // needs its count put right.
    uint32_t Finish();
    uint32_t PagesShown() const { return shown_; }
    const AreaTally& Tally() const { return tally_; }

    static uint32_t PagesFor(uint64_t entries);

private:
    void EndPage(bool hasNext);
    void AppendNavigation(std::string& out, std::string_view label, bool hasNext);

    const Site& site_;
    const Area& area_;
    PageFiles& files_;
    uint32_t shown_;
    uint32_t page_ = 1;     // the page the rows are for
    bool finished_ = false;
    AreaTally tally_;
    std::string rows_;      // the table rows of the page, until it ends
    std::string head_, tail_, name_, heading_;
    std::vector<uint64_t> countPlaces_;
};

}  // namespace qbx::web
