#pragma once
// What the web site's renderers are given: the site, each area and each of its
// entries, and where the bytes go. Texts from the BBS are code page 437, as stored;
// the renderers convert and escape them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/dos_time.h"

namespace qbx::web {

class UrlTemplate;

inline constexpr std::size_t kEntriesPerPage = 500;

// Where a page or files.json goes, in pieces, in order.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

class StringSink final : public Sink {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

struct Site {
    std::string_view generator = "quillbox";  // "quillbox VERSION": the mark on every page
    std::string_view title = "File areas";    // UTF-8
    std::string_view header, footer;           // code page 437 text framing every page
    DosDateTime generated;                     // when the run began (local time)
    const UrlTemplate* links = nullptr;        // the links of the file names, or none
    int newDays = 0;                           // > 0: new.html is written, of these days
};

struct Area {
    std::string_view name;   // as stored
    std::string_view title;
    std::string_view page;   // the base of its page names (PageNames)
};

struct Entry {
    std::string_view name;         // as stored
    bool onDisk = false;
    int64_t size = 0;              // of a file on disk
    uint32_t time = 0;             // of a file on disk: packed DOS date and time
    std::string_view description;  // the one-line description, trimmed
    // The further description lines as the classic list writes them, without their
    // indent; an empty one is an empty line.
    std::span<const std::string_view> lines;
};

}  // namespace qbx::web
