#pragma once
// One file entry of FILES.BBS: the name, size and date of the file on disk with the
// one-line description, then the description lines indented to column 34. In another
// layout, or with a master list, the entry's lines are gathered first and then written
// in the run's layout to the list and (when it keeps the file) to the master list.
#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/description_text.h"
#include "bbsdata/file_records.h"
#include "driver/driver_state.h"
#include "driver/file_utilities.h"
#include "driver/list_styles.h"
#include "driver/master_list.h"
#include "driver/options.h"
#include "ui/text_wrapper.h"
#include "platform/terminal/console.h"

namespace qbx {

// A file of the list could not be looked up (its directory cannot be searched, an I/O
// error, a stale handle): the list cannot say whether it is on disk, so it is not
// written. Thrown out of the walk to the mode that runs it.
struct LookupFailure {
    std::string file;  // its DOS name
    uint16_t code = 0;
    int error = 0;     // the errno; 0 when no host call failed (a drive that is not mapped)
};

class FilesBbsWriter {
public:
    FilesBbsWriter(DriverState& state, FileUtilities& files, DescriptionTexts& descriptions, TextWrapper& wrapper,
                   Console& console)
        : state_(state), files_(files), descriptions_(descriptions), wrapper_(wrapper), console_(console) {}

    // The layout of every list the run writes, and the master list, if any, with its
    // own.
    void SetLayout(ListStyle style, MasterList* master, ListStyle masterStyle) {
        style_ = style;
        master_ = master;
        masterStyle_ = master != nullptr ? masterStyle : style;
    }
    void WriteEntry(const FileEntry& entry);
    // Entries a DATED list left out since the last call (their file is not on disk).
    uint32_t TakeLeftOut() {
        uint32_t n = leftOut_;
        leftOut_ = 0;
        return n;
    }
    // Entries whose file is not on disk since the last call, whether the layout lists
    // them (size 0, no date) or leaves them out.
    uint32_t TakeMissing() {
        uint32_t n = missing_;
        missing_ = 0;
        return n;
    }
    // One description text as one or two continuation lines; compares with the
    // one-line description of the entry being written.
    void WriteDescriptionLine(const FileEntry& entry, const CountedString& text, uint8_t width);
    // Ends the program for a list that "Save and quit" could not finish: what failed
    // is named, and the list is dropped, so the previous one stays (exit code 3). (A
    // write that fails leaves the output file failed, writing nothing more, until the
    // list is finished and the failure told.)
    [[noreturn]] void OutputFailed(uint16_t code);

    static CountedString PadName(const CountedString& text, uint8_t width);
    static CountedString FileDateText(uint32_t packed);
    static CountedString TwoDigits(uint16_t n);
    // Whether a stored file name may be looked up on disk: one path component only,
    // so that a record cannot reach outside the area's files path.
    static bool IsPlainFileName(const CountedString& name);
    static bool IsPlainFileName(std::string_view name);

private:
    void Lines(const FileEntry& entry);
    void WriteDescriptionText(const FileEntry& entry, std::string_view text, uint8_t width);
    void WriteContinuation(std::string_view text);
    void EndOfExtended();
    // Writes a gathered entry in the run's layout.
    void Emit(const FileEntry& entry);
    // A gathered entry's text in a layout; false when the layout leaves it out.
    bool Format(ListStyle style, const FileEntry& entry, std::string& text);
    [[noreturn]] [[gnu::cold]] [[gnu::noinline]] void LookupFailed(const FileFacts& facts);

    DriverState& state_;
    FileUtilities& files_;
    DescriptionTexts& descriptions_;
    TextWrapper& wrapper_;
    Console& console_;
    std::string path_;  // reused for the full name of each file
    ListStyle style_ = ListStyle::Classic;
    MasterList* master_ = nullptr;
    ListStyle masterStyle_ = ListStyle::Classic;
    bool gathering_ = false;
    // The entry being gathered: its first line (classic), what is known of its file,
    // its further lines (reused from entry to entry) and whether an extended
    // description ended it.
    std::string first_;
    FileFacts facts_;
    std::vector<std::string> more_;
    std::size_t moreCount_ = 0;
    bool extended_ = false;
    std::string text_, masterText_;
    StyledEntries styled_;
    uint32_t leftOut_ = 0;
    uint32_t missing_ = 0;
};

}  // namespace qbx
