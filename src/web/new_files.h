#pragma once
// new.html: the files of the last days across the areas, newest first, each with its
// area (a link to the page that lists it). Only the newest 1,000 are kept, in a heap
// whose entries are reused as newer files push older ones out, so memory stays the
// same however many files are new; a line says how many more there are.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "web/site.h"

namespace qbx::web {

inline constexpr std::size_t kNewFilesKept = 1000;

class NewFiles {
public:
    // `firstDay`: the packed DOS date (the high half of a packed date and time) of the
    // first day whose files count as new.
    explicit NewFiles(uint16_t firstDay, std::size_t limit = kNewFilesKept);

    // Takes note of an entry of area `area` (an index into the areas given to Render),
    // listed on page `page` of that area; true when it is new.
    bool Offer(const Entry& entry, std::size_t area, uint32_t page);
    uint64_t NewCount() const { return count_; }
    // Takes back an area whose pages are not written: its files kept go, and the
    // `offered` of them that counted as new are no longer counted. The files they had
    // pushed out stay out, so the page may then list fewer than the limit.
    void Withdraw(std::size_t area, uint64_t offered);

    // Writes the page. Sorting the files, it leaves none to offer.
    void Render(Sink& sink, const Site& site, std::span<const Area> areas);

private:
    struct Kept {
        uint32_t time = 0;
        uint64_t order = 0;  // the order of offering: of two files of one time, the first goes first
        std::size_t area = 0;
        uint32_t page = 0;
        int64_t size = 0;
        std::string name, description;
        std::vector<std::string> lines;
        std::size_t lineCount = 0;
    };
    // Whether a goes before b on the page.
    static bool Before(const Kept& a, const Kept& b);

    uint16_t firstDay_;
    std::size_t limit_;
    uint64_t count_ = 0;
    std::vector<Kept> heap_;  // the worst kept file on top
    std::vector<std::string_view> lineViews_;
};

}  // namespace qbx::web
