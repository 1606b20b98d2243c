#pragma once
// The master list (/ALL): every area a run writes, in the run's style — an optional
// header file, then per area a line with its name and title and a rule line, its
// entries, an empty line; last a totals line ("N files in M areas") and an optional
// footer file. With /NEW it keeps only the files dated within the last days of the
// program's clock, and only the areas that have any. It is written like every list,
// under a temporary name, and takes its place only when complete; "-" sends it to
// standard output, whole, once it is complete.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/options.h"
#include "platform/counted_string.h"
#include "platform/dos_clock.h"
#include "platform/dos_files.h"
#include "platform/output_stream.h"
#include "platform/text_file.h"

namespace qbx {

class MasterList {
public:
    MasterList(DosFiles& files, DosClock& clock, OutputStream& out) : files_(files), clock_(clock), out_(out), list_(files) {}
    ~MasterList();
    MasterList(const MasterList&) = delete;
    MasterList& operator=(const MasterList&) = delete;

    // Opens the list and copies the header: false, with `error` saying why (the file
    // and the cause), when either cannot be done.
    bool Begin(const Options& options, std::string& error);
    bool Active() const { return active_; }

    // An area's section: its heading is written before its first entry (with /NEW,
    // an area without new files has none).
    void BeginArea(const CountedString& name, const CountedString& title);
    // Whether an entry of this file's date belongs in the list.
    bool Keeps(bool onDisk, uint32_t packedTime) const;
    // The text of one entry, as its layout writes it; counted as one file.
    void AddEntry(std::string_view text);
    void EndArea();

    // The totals line and the footer; then the list takes its place (or goes to
    // standard output). The DOS code of a failure, else 0.
    uint16_t Finish(std::string& error);

    // For messages: the list's name as given.
    const std::string& Name() const { return name_; }

private:
    void Heading();
    uint16_t Copy(const std::string& path, std::string& error);
    uint16_t Check(std::string& error);

    DosFiles& files_;
    DosClock& clock_;
    OutputStream& out_;
    TextFile list_;
    bool active_ = false;
    bool toStandardOutput_ = false;
    bool underTemporaryName_ = false;  // a file replaced, not a device written in place
    std::string name_;
    std::optional<std::string> footer_;
    std::optional<int32_t> cutoffDay_;  // the first day kept, with /NEW
    std::string heading_;               // the area's heading, until it is written
    bool headingDue_ = false;
    bool areaHasEntries_ = false;
    uint64_t files_count_ = 0;
    uint32_t areas_ = 0;
};

// Days since 1 January 1970 of a date (the proleptic Gregorian calendar).
int32_t DayNumber(int32_t year, uint32_t month, uint32_t day);

}  // namespace qbx
