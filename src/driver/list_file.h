#pragma once
// An area's list while it is written: its file, under a temporary name beside the
// target until it is finished (so every other end leaves the previous list), and the
// format that writes into it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "driver/list_format.h"
#include "driver/list_styles.h"
#include "platform/runtime/counted_string.h"
#include "platform/files/dos_files.h"
#include "platform/files/text_file.h"

namespace qbx {

class ListFile final : private ListSink {
public:
    ListFile(DosFiles& files, ListStyle style) : file_(files), format_(MakeListFormat(style, *this)) {}
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;

    // The DOS code, 0 when the list could be begun. A dry run only compares the list
    // with the one there.
    uint16_t Open(const CountedString& name, std::size_t bufferSize, bool dryRun = false) {
        file_.Assign(name.View());
        file_.SetTextBuf(bufferSize);
        if (dryRun)
            file_.ReplaceDry();
        else
            file_.Replace();
        return file_.IOResult();
    }
    ListFormat& Format() { return *format_; }
    // Writes out the buffer, closes the file and puts it in place (or, when it holds
    // the previous list's very bytes, or in a dry run, leaves that one as it is): the code of a failure
    // of any write to it, else 0. After a failure the list is to be discarded.
    uint16_t Finish() {
        file_.Flush();
        file_.Close();
        return file_.IOResult();
    }
    // Drops the list: the previous one stays.
    void Discard() { file_.Discard(); }
    // Its name, where it went and how (for messages and the per-directory line).
    TextFile& File() { return file_; }

private:
    void Write(std::string_view text) override { file_.Write(text); }

    TextFile file_;
    std::unique_ptr<ListFormat> format_;
};

}  // namespace qbx
