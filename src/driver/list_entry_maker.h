#pragma once
// Makes a file list record into the entry every format is given: the file looked up
// on disk (one lookup gives its size and date), the one-line description, and the
// further lines as the classic list writes them — the extended description's lines
// (each wrapped once at 44 characters) or the two description lines (at 55), a line
// that only repeats the one-line description left out. Nothing is allocated per
// entry once the first few have been made.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/description_text.h"
#include "bbsdata/file_records.h"
#include "driver/file_utilities.h"
#include "driver/list_entry.h"

namespace qbx {

// A file of the list could not be looked up (its directory cannot be searched, an I/O
// error, a stale handle): the list cannot say whether it is on disk, so it is not
// written. Thrown out of the walk to the mode that runs it.
struct LookupFailure {
    std::string file;  // its DOS name
    uint16_t code = 0;
    int error = 0;     // the errno; 0 when no host call failed (a drive that is not mapped)
};

class ListEntryMaker {
public:
    ListEntryMaker(FileUtilities& files, DescriptionTexts& descriptions) : files_(files), descriptions_(descriptions) {}

    // The entry of `record`, whose file lies in `filesPath` (a DOS path ending in a
    // separator). Valid until the next call; it refers to `record`'s bytes.
    const ListEntry& Make(const FileEntry& record, std::string_view filesPath);

    // Whether a stored file name may be looked up on disk: one path component only,
    // so that a record cannot reach outside the area's files path.
    static bool IsPlainFileName(std::string_view name);

private:
    void AddText(const FileEntry& record, std::string_view text, uint8_t width);
    // A further line, at most 255 characters of it; control bytes as spaces when
    // `shown`.
    void AddLine(std::string_view text, bool shown = false);
    [[noreturn]] [[gnu::cold]] [[gnu::noinline]] void LookupFailed(const FileFacts& facts);

    FileUtilities& files_;
    DescriptionTexts& descriptions_;
    ListEntry entry_;
    std::string path_;                // reused for the full name of each file
    // The further lines one after the other, and where each ends; reused from entry to
    // entry.
    std::vector<char> text_;
    std::size_t used_ = 0;
    std::vector<std::size_t> ends_;
    std::vector<std::string_view> views_;
};

}  // namespace qbx
