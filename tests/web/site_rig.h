/*
 * Gives the tests what the renderers take and write to, with no disk involved. MemoryPages keeps
 * each opened page with its text and the places passed at its close; OwnEntry holds the strings
 * that an Entry only points to.
 */
#pragma once
// Pages rendered into memory, and entries made from plain strings, for the tests of
// the web renderers.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/dos_time.h"
#include "web/area_pages.h"
#include "web/site.h"

namespace qbx::web::testing {

struct Page {
    std::string name;
    StringSink sink;
    std::vector<uint64_t> countPlaces;
    bool closed = false;
};

class MemoryPages final : public PageFiles {
public:
    // The sink lies inside the vector, so the next Open may move it: finish with one page before
    // opening another.
    Sink& Open(std::string_view name) override {
        pages.emplace_back();
        pages.back().name = name;
        return pages.back().sink;
    }
    // Closes the page opened last, so pages cannot be nested.
    void Close(std::string_view name, std::span<const uint64_t> places) override {
        EXPECT_EQ(name, pages.back().name);
        pages.back().countPlaces.assign(places.begin(), places.end());
        pages.back().closed = true;
    }
    std::vector<Page> pages;
};

// An entry that owns its texts.
struct OwnEntry {
    std::string name;
    bool onDisk = true;
    int64_t size = 0;
    DosDateTime date;
    std::string description;
    std::vector<std::string> lines = {};

    // The Entry borrows this object's strings and views; it must not outlive the object or a
    // change to its texts. A file not on disk gets time 0, whatever its date.
    Entry View() {
        views.assign(lines.begin(), lines.end());
        Entry e;
        e.name = name;
        e.onDisk = onDisk;
        e.size = size;
        e.time = onDisk ? PackDosDateTime(date) : 0;
        e.description = description;
        e.lines = views;
        return e;
    }
    std::vector<std::string_view> views = {};
};

// Moves on by one character after a match, so overlapping matches count too.
inline std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace qbx::web::testing
