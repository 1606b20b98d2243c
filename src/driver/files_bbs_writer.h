#pragma once
// One file entry of FILES.BBS: the name, size and date of the file on disk with the
// one-line description, then the description lines indented to column 34.
#include <cstdint>

#include "bbsdata/description_text.h"
#include "bbsdata/file_records.h"
#include "driver/driver_state.h"
#include "driver/file_utilities.h"
#include "ui/text_wrapper.h"
#include "platform/console.h"

namespace qbx {

class FilesBbsWriter {
public:
    FilesBbsWriter(DriverState& state, FileUtilities& files, DescriptionTexts& descriptions, TextWrapper& wrapper,
                   Console& console)
        : state_(state), files_(files), descriptions_(descriptions), wrapper_(wrapper), console_(console) {}

    void WriteEntry(const FileEntry& entry);
    // One description text as one or two continuation lines; compares with the
    // one-line description of the entry being written.
    void WriteDescriptionLine(const FileEntry& entry, const CountedString& text, uint8_t width);
    // A failed write of the output file ends the program.
    void CheckOutput();
    // Ends the program for a list that could not be written: what failed is named, and
    // the list is dropped, so the previous one stays.
    [[noreturn]] void OutputFailed(uint16_t code);

    static CountedString PadName(const CountedString& text, uint8_t width);
    static CountedString FileDateText(uint32_t packed);
    static CountedString TwoDigits(uint16_t n);
    // Whether a stored file name may be looked up on disk: one path component only,
    // so that a record cannot reach outside the area's files path.
    static bool IsPlainFileName(const CountedString& name);
    static bool IsPlainFileName(std::string_view name);

private:
    void WriteDescriptionText(const FileEntry& entry, std::string_view text, uint8_t width);
    void WriteContinuation(std::string_view text);

    DriverState& state_;
    FileUtilities& files_;
    DescriptionTexts& descriptions_;
    TextWrapper& wrapper_;
    Console& console_;
    std::string path_;  // reused for the full name of each file
};

}  // namespace qbx
