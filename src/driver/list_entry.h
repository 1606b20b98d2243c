#pragma once
// One entry of a list as every format is given it: what the file list says of the
// file and what the disk says. Its fields are those of the web site's entry, so the
// pages are fed the same facts as the text lists.
#include <cstdint>
#include <span>
#include <string_view>

namespace qbx {

struct ListEntry {
    std::string_view name;         // as stored (a NUL is a NUL; the formats show it)
    bool onDisk = false;
    int64_t size = 0;              // of a file on disk; 0 otherwise
    uint32_t time = 0;             // packed DOS date and time of a file on disk; 0 otherwise
    std::string_view description;  // the one-line description, trimmed
    // The further description lines as the classic list writes them, without their
    // indent; an empty one is an empty line.
    std::span<const std::string_view> lines;
    // The lines came from an extended description, which the classic list follows
    // with an empty line.
    bool extended = false;
};

}  // namespace qbx
